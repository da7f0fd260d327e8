// Where the password of a mail account comes from: the output of the player's command, or the
// desktop's secret service. The host keeps it in memory only, and wipes it there.

#include <errno.h>
#include <fcntl.h>
#include <libsecret/secret.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "host/host_error.h"
#include "host/mail_account.h"
#include "platform/shown_text.h"

namespace drex_host {
namespace {

// More than any password; what a command prints beyond it is not read.
constexpr std::size_t kMostOutput = 64 * 1024;

void Wipe(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

std::string CommandFailure(const ServerAddress& server, const std::string& what) {
  return "the password command for " + server.text + " " + what;
}

// Runs the command with /bin/sh -c, its standard output read through a pipe (never a file),
// its standard input and error the host's own, so that a command that asks for a passphrase
// can. Gives the first line of what it printed; says nothing of the output in an error.
std::string FromCommand(const std::string& command, const ServerAddress& server) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    throw HostError(
        CommandFailure(server, std::string("could not be run: pipe: ") + std::strerror(errno)));
  }
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    throw HostError(
        CommandFailure(server, std::string("could not be run: fork: ") + std::strerror(error)));
  }
  if (child == 0) {
    if (::dup2(pipe_ends[1], STDOUT_FILENO) < 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // Read into room made beforehand, so that no growing copy leaves the password behind.
  std::string output;
  output.reserve(kMostOutput);
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t room = kMostOutput - output.size();
    output.append(chunk, std::min(room, static_cast<std::size_t>(got)));
  }
  explicit_bzero(chunk, sizeof chunk);
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Wipe(output);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      throw HostError(CommandFailure(server, "could not be run (exit status 127)"));
    }
    throw HostError(CommandFailure(
        server, WIFEXITED(status)
                    ? "failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                    : "was killed by signal " + std::to_string(WTERMSIG(status))));
  }
  std::size_t end = output.find('\n');
  if (end == std::string::npos) end = output.size();
  if (end > 0 && output[end - 1] == '\r') --end;
  std::string password;
  password.reserve(end);
  password.assign(output, 0, end);
  Wipe(output);
  if (password.empty()) throw HostError(CommandFailure(server, "printed no password"));
  return password;
}

// The secret-tool convention: a generic secret with the attributes user, server and protocol.
std::string FromSecretService(const ServerAddress& server) {
  static const SecretSchema kSchema = {"org.freedesktop.Secret.Generic",
                                       SECRET_SCHEMA_DONT_MATCH_NAME,
                                       {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  // An IMAP address always has its folder; a submission server none.
  const char* protocol = server.folder.empty() ? "smtp" : "imap";
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(&kSchema, nullptr, &error, "user", server.user.c_str(), "server",
                                  server.host.c_str(), "protocol", protocol, nullptr);
  if (error != nullptr) {
    const std::string why = platform::ShownInMessage(error->message);
    g_error_free(error);
    throw HostError("the secret service could not be asked for the password of " + server.text +
                    ": " + why);
  }
  const std::string where =
      "user " + server.user + ", server " + server.host + ", protocol " + protocol;
  if (secret == nullptr) {
    throw HostError("the secret service holds no password for " + server.text + " (" + where + ")");
  }
  std::string password(secret);
  secret_password_free(secret);
  if (password.empty()) {
    throw HostError("the secret service holds an empty password for " + server.text + " (" + where +
                    ")");
  }
  return password;
}

}  // namespace

Password Password::Obtain(const PasswordSource& source, const ServerAddress& server) {
  if (!source.command.empty()) return Password(FromCommand(source.command, server));
  if (source.secretService) return Password(FromSecretService(server));
  throw HostError("no password source for " + server.text +
                  ": give a password command or the secret service");
}

Password::~Password() {
  Wipe(text_);
}

// A short text lives inside the string itself, where moving it copies the bytes: the old ones
// are wiped.
Password::Password(Password&& other) noexcept : text_(other.text_) {
  Wipe(other.text_);
}

Password& Password::operator=(Password&& other) noexcept {
  if (this != &other) {
    Wipe(text_);
    text_ = other.text_;
    Wipe(other.text_);
  }
  return *this;
}

}  // namespace drex_host
