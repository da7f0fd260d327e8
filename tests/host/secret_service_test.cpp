// The password from the desktop's secret service: a private session bus and GNOME's keyring
// daemon on it, for this test alone (its keyring under a temporary HOME), the secrets stored
// with secret-tool as a player stores them, and looked up by user, server and protocol.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host/mail_account.h"
#include "mail_tools.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

using drex_host::HostError;
using drex_host::Password;

// A program run as a child with the environment given, standard input the text given and
// standard output a pipe the test reads; killed and reaped at the end.
class Child {
 public:
  Child(std::vector<std::string> args, const std::vector<std::string>& env,
        const std::string& input) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[1]);
      ::close(out[0]);
      test_support::ExecStrings argv(std::move(args));
      test_support::ExecStrings envp(env);
      ::execve(argv.data()[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
      throw std::runtime_error("write");
    }
    ::close(in[1]);
    out_ = out[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
  }
  // The first line the child printed.
  std::string FirstLine() {
    std::string line;
    char c = 0;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(SecretService, ThePasswordIsLookedUpByUserServerAndProtocol) {
  SKIP_UNLESS_INSTALLED("/usr/bin/dbus-daemon", "dbus-daemon");
  SKIP_UNLESS_INSTALLED("/usr/bin/gnome-keyring-daemon", "gnome-keyring");
  SKIP_UNLESS_INSTALLED("/usr/bin/secret-tool", "libsecret-tools");
  test_support::TempDir home;
  const std::string home_env = "HOME=" + home.path().string();
  // A session bus that starts no service of its own: the keyring daemon below is the only
  // secret service on it.
  test_support::WriteWholeFile(
      home.path() / "bus.conf",
      "<busconfig><type>session</type><listen>unix:dir=" + home.path().string() +
          "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
          "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
          "own=\"*\"/></policy></busconfig>\n");
  Child bus({"/usr/bin/dbus-daemon", "--config-file=" + (home.path() / "bus.conf").string(),
             "--nofork", "--print-address=1"},
            {"PATH=/usr/bin:/bin", home_env}, "");
  const std::string address = bus.FirstLine();
  ASSERT_FALSE(address.empty());
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", home_env,
                                        "DBUS_SESSION_BUS_ADDRESS=" + address};
  // Unlocked by the password on its standard input, which makes the login keyring.
  Child keyring(
      {"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env,
      "keyring-unlock-pw");
  struct Stored {
    const char* user;
    const char* protocol;
    const char* secret;
  };
  for (const Stored& stored :
       {Stored{"ann", "imap", "ann-imap-secret"}, Stored{"ann", "smtp", "ann-smtp-secret"},
        Stored{"bob", "smtp", "bob-smtp-secret"}}) {
    const std::string script = std::string("printf %s '") + stored.secret +
                               "' | /usr/bin/secret-tool store --label=test user " + stored.user +
                               " server mail.example.org protocol " + stored.protocol;
    // The keyring daemon takes a moment to come on the bus.
    test_support::CommandRun run;
    for (int tries = 0; tries < 50; ++tries) {
      run = test_support::RunCommand({"/bin/sh", "-c", script},
                                     {{"PATH", "/usr/bin:/bin"},
                                      {"HOME", home.path().string()},
                                      {"DBUS_SESSION_BUS_ADDRESS", address}},
                                     home.path(), {0, 30, 0});
      if (run.status == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(run.status, 0) << run.stderr_text;
  }

  test_support::ScopedEnv bus_env("DBUS_SESSION_BUS_ADDRESS", address);
  EXPECT_EQ(Password::Obtain({"", true},
                             *drex_host::ParseImapAddress("imaps://ann@mail.example.org/Games"))
                .text(),
            "ann-imap-secret");
  EXPECT_EQ(
      Password::Obtain({"", true}, *drex_host::ParseSmtpAddress("smtps://ann@mail.example.org"))
          .text(),
      "ann-smtp-secret");
  try {
    Password::Obtain({"", true}, *drex_host::ParseImapAddress("imaps://bob@mail.example.org"));
    ADD_FAILURE() << "a password the keyring does not hold";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(),
                 "the secret service holds no password for imaps://bob@mail.example.org (user "
                 "bob, server mail.example.org, protocol imap)");
  }
}

}  // namespace
