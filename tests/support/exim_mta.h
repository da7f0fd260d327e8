#pragma once

// A real mail system for tests: Debian's exim4 with a configuration of its own, everything it
// writes (spool, logs, the users' Maildirs) in a temporary directory, its daemon running queue
// runs while the test lasts.
//
//   test_support::EximMta mta("dropline.test", {"ann", "bob", "carl"});
//   ASSERT_EQ(mta.Start(), "");
//   // a program run with mta.bin() first on its PATH hands mail to this exim as `sendmail`;
//   // mail for bob@dropline.test lands in mta.Maildir("bob") (new/, as exim names files)
//
// exim delivers mail for the listed local parts of the domain into their Maildirs, and fails
// every other address with a bounce to the envelope sender, written by exim itself (RFC 3464,
// multipart/report). Nothing leaves the machine: there is no router for other domains, and the
// daemon listens only on a loopback port.
//
// Who exim runs as. Given -C, Debian's exim drops its root privilege unless the caller is root
// already, and it never delivers as root (its fixed never_users). So:
// - run by root (as in CI), exim keeps root and delivers as the system user "mail" (else
//   "nobody"): the Maildirs, the spool and the logs belong to that user, the temporary
//   directory lets it through (0711), and the programs under test, root as well, read and
//   rename its files;
// - run by anyone else, exim runs as the caller and delivers as the caller, who owns all of it.
// Either way the configuration names that user and group by number, so exim looks up no name.

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace test_support {

class EximMta {
 public:
  static std::filesystem::path Binary() { return "/usr/sbin/exim4"; }
  static bool Installed() { return ::access(Binary().c_str(), X_OK) == 0; }

  EximMta(std::string domain, std::vector<std::string> users)
      : domain_(std::move(domain)), users_(std::move(users)) {
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("mail");
      if (user == nullptr) user = ::getpwnam("nobody");
      if (user != nullptr) {
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
      }
    } else {
      uid_ = ::geteuid();
      gid_ = ::getegid();
    }
  }
  EximMta(const EximMta&) = delete;
  EximMta& operator=(const EximMta&) = delete;
  ~EximMta() { Stop(); }

  const std::string& domain() const { return domain_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // The folder whose `sendmail` hands a message to this exim.
  std::filesystem::path bin() const { return dir() / "bin"; }
  std::filesystem::path config() const { return dir() / "exim.conf"; }
  std::filesystem::path Maildir(const std::string& user) const { return dir() / "mail" / user; }
  // The user exim delivers as.
  uid_t delivery_uid() const { return uid_; }

  // Writes the configuration, the Maildirs and the sendmail wrapper, checks the configuration
  // and starts the daemon. "" when it runs, else what went wrong.
  std::string Start() {
    if (::geteuid() == 0 && uid_ == 0) return "no user mail or nobody to deliver as";
    namespace fs = std::filesystem;
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"spool", "log", "mail"}) MakeOwnedDir(dir() / sub);
    for (const std::string& user : users_) {
      MakeOwnedDir(Maildir(user));
      for (const char* sub : {"tmp", "new", "cur"}) MakeOwnedDir(Maildir(user) / sub);
    }
    WriteWholeFile(config(), Configuration());
    fs::create_directories(bin());
    // exim, having given up its privilege for -C, writes its log lines to standard error as
    // well: they go to a file, and to the caller only when exim fails.
    WriteWholeFile(bin() / "sendmail",
                   "#!/bin/sh\n"
                   "'" +
                       Binary().string() + "' -C '" + config().string() + "' \"$@\" 2>>'" +
                       (dir() / "log" / "sendmail-stderr").string() +
                       "'\n"
                       "status=$?\n"
                       "[ $status = 0 ] || tail -n 5 '" +
                       (dir() / "log" / "sendmail-stderr").string() +
                       "' >&2\n"
                       "exit $status\n");
    fs::permissions(bin() / "sendmail", fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);

    const CommandRun check = Exim({"-bV"});
    if (check.status != 0) return "exim refuses its configuration: " + check.stderr_text;
    const int port = FreeLoopbackPort();
    if (port <= 0) return "no free loopback port";
    // The daemon in the foreground (-bdf), as this process's child: a queue run every two
    // seconds, SMTP only on the loopback port.
    daemon_ = ::fork();
    if (daemon_ == 0) {
      const std::string out = (dir() / "log" / "daemon-output").string();
      if (std::freopen("/dev/null", "r", stdin) == nullptr) ::_exit(126);
      if (std::freopen(out.c_str(), "a", stdout) == nullptr) ::_exit(126);
      if (std::freopen(out.c_str(), "a", stderr) == nullptr) ::_exit(126);
      const std::string listen = "127.0.0.1." + std::to_string(port);
      const std::string conf = config().string();
      const std::string exim = Binary().string();
      char path[] = "PATH=/usr/bin:/bin";
      char* envp[] = {path, nullptr};
      ::execle(exim.c_str(), exim.c_str(), "-C", conf.c_str(), "-bdf", "-q2s", "-oX",
               listen.c_str(), static_cast<char*>(nullptr), envp);
      ::_exit(127);
    }
    if (daemon_ < 0) return "fork failed";
    // The daemon logs its start once it listens.
    for (int tries = 0; tries < 200; ++tries) {
      if (ReadWholeFile(dir() / "log" / "mainlog").find("daemon started") != std::string::npos ||
          ReadWholeFile(dir() / "log" / "daemon-output").find("daemon started") !=
              std::string::npos) {
        return "";
      }
      int wstatus = 0;
      if (::waitpid(daemon_, &wstatus, WNOHANG) == daemon_) {
        daemon_ = -1;
        return "the exim daemon ended: " + ReadWholeFile(dir() / "log" / "daemon-output") +
               ReadWholeFile(dir() / "log" / "paniclog");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "the exim daemon did not start within 10 s";
  }

  // Waits until exim has no message left on its queue (each delivered or bounced and the
  // bounce delivered); false when some is still there after the seconds.
  bool WaitUntilQueueIsEmpty(int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const CommandRun count = Exim({"-bpc"});
      if (count.status == 0 && count.stdout_text == "0\n") return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // What exim logged: its main log, and its log lines on standard error when it ran without
  // privilege.
  std::string Log() const {
    return ReadWholeFile(dir() / "log" / "mainlog") + ReadWholeFile(dir() / "log" / "paniclog") +
           ReadWholeFile(dir() / "log" / "sendmail-stderr") +
           ReadWholeFile(dir() / "log" / "daemon-output");
  }

  // Stops the daemon (SIGTERM, then SIGKILL after 5 s), after the queue emptied or 10 s.
  void Stop() {
    if (daemon_ <= 0) return;
    WaitUntilQueueIsEmpty(10);
    ::kill(daemon_, SIGTERM);
    for (int tries = 0; tries < 100; ++tries) {
      int wstatus = 0;
      if (::waitpid(daemon_, &wstatus, WNOHANG) == daemon_) {
        daemon_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
    daemon_ = -1;
  }

 private:
  CommandRun Exim(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {Binary().string(), "-C", config().string()};
    command.insert(command.end(), args.begin(), args.end());
    RunLimits limits;
    limits.timeout_seconds = 30;
    return RunCommand(command, {{"PATH", "/usr/bin:/bin"}}, dir(), limits);
  }

  void MakeOwnedDir(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    if (::geteuid() == 0 && ::chown(path.c_str(), uid_, gid_) != 0) {
      std::perror(path.c_str());
    }
  }

  std::string Configuration() const {
    const std::string uid = std::to_string(uid_);
    const std::string gid = std::to_string(gid_);
    std::string players;
    for (const std::string& user : users_) players += (players.empty() ? "" : " : ") + user;
    const std::string root = dir().string();
    return "# The test's own mail system: local delivery into Maildirs, nothing else.\n"
           "primary_hostname = " +
           domain_ + "\nqualify_domain = " + domain_ +
           "\n"
           "domainlist local_domains = " +
           domain_ + "\nspool_directory = " + root + "/spool\nlog_file_path = " + root +
           "/log/%slog\npid_file_path = " + root + "/exim.pid\nexim_user = " + uid +
           "\nexim_group = " + gid +
           "\n"
           // No lookups of any kind, no TLS, no environment for the transports.
           "host_lookup =\nrfc1413_hosts =\ntls_advertise_hosts =\nkeep_environment =\n"
           // The sender named by -f stands, and no Sender: header is added, whoever calls.
           "untrusted_set_sender = *\nlocal_from_check = false\n"
           // Hand-written bounces and messages on the queue leave quickly.
           "timeout_frozen_after = 1m\nignore_bounce_errors_after = 1m\n"
           "\nbegin routers\n\n"
           "players:\n  driver = accept\n  domains = +local_domains\n  local_parts = " +
           players +
           "\n  transport = maildir\n\n"
           "nobody_else:\n  driver = redirect\n  allow_fail\n"
           "  data = :fail: no such user here\n"
           "\nbegin transports\n\n"
           "maildir:\n  driver = appendfile\n  directory = " +
           root +
           "/mail/$local_part_data\n  maildir_format\n  delivery_date_add\n"
           "  envelope_to_add\n  return_path_add\n  user = " +
           uid + "\n  group = " + gid +
           "\n  mode = 0600\n"
           "\nbegin retry\n\n* * F,1m,2s\n";
  }

  std::string domain_;
  std::vector<std::string> users_;
  TempDir dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t daemon_ = -1;
};

}  // namespace test_support
