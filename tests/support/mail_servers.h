#pragma once

// Real mail servers for tests, on 127.0.0.1 with certificates of a test CA, everything they
// write in a temporary directory:
//
//   test_support::MailServers servers({"ann", "bob", "carl"});
//   ASSERT_EQ(servers.Start(), "");
//   // imaps://ann@127.0.0.1:<servers.imaps_port()>/INBOX with servers.Password("ann"),
//   // TLS verified against servers.ca_file(); mail submitted to
//   // smtps://ann@127.0.0.1:<servers.smtps_port()> for bob@dropline.test lands in
//   // servers.Maildir("bob")
//
// - Dovecot (its own configuration, passed with -c, in the foreground; no file of the system's
//   is read or touched) with one account per user in a passwd-file of its own, mail in Maildirs
//   under the temporary directory: a port of implicit TLS and one of STARTTLS (which, from
//   127.0.0.1, also takes a login without TLS, as Dovecot trusts the loopback).
// - An SMTP submission server (tests/support/smtp_server.py, aiosmtpd): implicit TLS, STARTTLS
//   (required before AUTH), and a plain port that has no STARTTLS. AUTH PLAIN or LOGIN against
//   the same accounts; MAIL FROM only the account that logged in, RCPT TO only accounts of the
//   domain. It hands each message to Dovecot's LDA, so a delivery is stored, indexed and
//   announced to an IDLE session the way Dovecot stores every message, and it writes the
//   Return-Path line of the envelope sender as a final delivery does.
// - Fault proxies (tests/support/fault_proxy.py), each taking TLS with the right certificate
//   and passing on in the clear: one drops the connection half way through the first FETCH
//   literal from Dovecot, one 100 bytes into the DATA of a submission; one that passes all
//   but shows a certificate for another name; and one that passes all but takes "\\*" out of
//   Dovecot's PERMANENTFLAGS, as a server does that keeps no keywords of a client's own.
//
// Dovecot delivers and reads as the system user "mail" (it never gives mail access to root),
// so the temporary directory lets that user through (0711) and the Maildirs are its own. The
// tests run as root and read whatever it wrote.
//
// Start waits until every port answers; a server that does not is the error Start returns, with
// its log. The destructor stops every server (SIGTERM, SIGKILL after 5 s) and reaps it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace test_support {

class MailServers {
 public:
  static constexpr const char* kDovecot = "/usr/sbin/dovecot";
  static constexpr const char* kLda = "/usr/lib/dovecot/dovecot-lda";
  static constexpr const char* kPython = "/usr/bin/python3";
  static constexpr const char* kOpenssl = "/usr/bin/openssl";

  // "" when everything the servers need is installed, else what is missing and which of
  // Debian's packages brings it (make test installs them all).
  static std::string Missing() {
    struct Needed {
      const char* path;
      const char* package;
    };
    for (const Needed& needed :
         {Needed{kDovecot, "dovecot-core"}, Needed{kLda, "dovecot-core"},
          Needed{"/usr/lib/dovecot/imap", "dovecot-imapd"}, Needed{kPython, "python3"},
          Needed{kOpenssl, "openssl"},
          Needed{"/usr/lib/python3/dist-packages/aiosmtpd/smtp.py", "python3-aiosmtpd"}}) {
      if (::access(needed.path, F_OK) != 0) {
        return std::string(needed.path) + " is not installed (Debian's package " + needed.package +
               "; make test installs it)";
      }
    }
    if (::getpwnam("mail") == nullptr) return "there is no system user mail";
    return "";
  }

  explicit MailServers(std::vector<std::string> users, std::string domain = "dropline.test")
      : users_(std::move(users)), domain_(std::move(domain)) {
    if (const passwd* mail = ::getpwnam("mail")) {
      uid_ = mail->pw_uid;
      gid_ = mail->pw_gid;
    }
  }
  // Dovecot as a server without IDLE: the capability left out of what it announces once a
  // client logged in (a client that looks, as it should, never asks for it). Before Start.
  void WithoutIdle() { without_idle_ = true; }

  MailServers(const MailServers&) = delete;
  MailServers& operator=(const MailServers&) = delete;
  ~MailServers() { Stop(); }

  const std::string& domain() const { return domain_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path ca_file() const { return dir() / "tls" / "ca.pem"; }
  std::filesystem::path dovecot_config() const { return dir() / "dovecot.conf"; }
  std::string Password(const std::string& user) const { return user + "-pw-7Hq2"; }
  std::string Address(const std::string& user) const { return user + "@" + domain_; }
  // The Maildir of a user's INBOX.
  std::filesystem::path Maildir(const std::string& user) const { return dir() / "mail" / user; }

  int imaps_port() const { return ports_.at("imaps"); }
  int imap_port() const { return ports_.at("imap"); }  // STARTTLS, or plain from 127.0.0.1
  int smtps_port() const { return ports_.at("smtps"); }
  int submission_port() const { return ports_.at("submission"); }  // STARTTLS
  int smtp_plain_port() const { return ports_.at("smtp-plain"); }  // no STARTTLS offered
  int imap_cut_fetch_port() const { return ports_.at("imap-cut-fetch"); }
  int smtp_cut_data_port() const { return ports_.at("smtp-cut-data"); }
  int imap_wrong_name_port() const { return ports_.at("imap-wrong-name"); }
  int imap_no_keywords_port() const { return ports_.at("imap-no-keywords"); }

  std::string DovecotLog() const { return ReadWholeFile(dir() / "log" / "dovecot.log"); }
  std::string SmtpLog() const { return ReadWholeFile(dir() / "log" / "smtp.log"); }
  // A proxy's log ("imap-cut-fetch", ...): "cut to client after N bytes" when it dropped one.
  std::string ProxyLog(const std::string& name) const {
    return ReadWholeFile(dir() / "log" / (name + ".log"));
  }

  // The whole files of a user's INBOX (new/ and cur/), by name.
  std::map<std::string, std::string> Messages(const std::string& user) const {
    std::map<std::string, std::string> messages;
    for (const char* sub : {"new", "cur"}) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(Maildir(user) / sub, error)) {
        messages[std::string(sub) + "/" + entry.path().filename().string()] =
            ReadWholeFile(entry.path());
      }
    }
    return messages;
  }

  // Puts a message straight into a user's INBOX, as a Maildir file in cur/ with the flags given
  // ("S" for \Seen, "" for none), written in tmp/ and linked in (no file is replaced). Dovecot
  // takes it in at its next look at the folder. Fast enough for folders of thousands.
  void AddMessage(const std::string& user, const std::string& bytes, const std::string& flags) {
    const std::string name = std::to_string(::time(nullptr)) + ".T" + std::to_string(++added_) +
                             "P" + std::to_string(::getpid()) + ".dropline-test";
    const std::filesystem::path tmp = Maildir(user) / "tmp" / name;
    WriteWholeFile(tmp, bytes);
    if (::chown(tmp.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown " + tmp.string());
    const std::filesystem::path cur = Maildir(user) / "cur" / (name + ":2," + flags);
    if (::link(tmp.c_str(), cur.c_str()) != 0) throw std::runtime_error("link " + cur.string());
    ::unlink(tmp.c_str());
  }

  // Makes the certificates and the configurations, starts every server and waits until each
  // listens. "" when all run, else what went wrong, with the log of the server that did not.
  // A port found free may be taken by another test before its server binds it: then everything
  // is stopped and started again on other ports.
  std::string Start() {
    std::string error;
    for (int tries = 0; tries < 5; ++tries) {
      error = StartOnce();
      if (error.find("already in use") == std::string::npos) return error;
      Stop();
    }
    return error;
  }

  void Stop() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) ::kill(it->pid, SIGTERM);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      bool ended = false;
      for (int tries = 0; tries < 100 && !ended; ++tries) {
        ended = ::waitpid(it->pid, nullptr, WNOHANG) == it->pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ended) {
        ::kill(it->pid, SIGKILL);
        ::waitpid(it->pid, nullptr, 0);
      }
    }
    children_.clear();
  }

 private:
  std::string StartOnce() {
    if (std::string missing = Missing(); !missing.empty()) return missing;
    namespace fs = std::filesystem;
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* sub : {"tls", "log", "run", "state"}) fs::create_directories(dir() / sub);
    if (std::string error = MakeCertificates(); !error.empty()) return error;
    for (const char* name : {"imaps", "imap", "smtps", "submission", "smtp-plain", "imap-cut-fetch",
                             "smtp-cut-data", "imap-wrong-name", "imap-no-keywords"}) {
      const int port = FreeLoopbackPort();
      if (port <= 0) return "no free loopback port";
      ports_[name] = port;
    }

    fs::create_directories(dir() / "mail");
    Own(dir() / "mail");
    std::string passwd;
    for (const std::string& user : users_) {
      for (const char* sub : {"", "/tmp", "/new", "/cur"}) {
        fs::create_directories(Maildir(user).string() + sub);
        Own(Maildir(user).string() + sub);
      }
      passwd += user + ":{PLAIN}" + Password(user) + ":" + std::to_string(uid_) + ":" +
                std::to_string(gid_) + "::" + Maildir(user).string() + "::\n";
    }
    WriteWholeFile(dir() / "passwd", passwd);
    WriteWholeFile(dovecot_config(), DovecotConfig());

    const CommandRun check = RunCommand({kDovecot, "-c", dovecot_config().string(), "-n"},
                                        {{"PATH", "/usr/bin:/bin"}}, dir(), {0, 30, 0});
    if (check.status != 0) return "dovecot refuses its configuration: " + check.stderr_text;
    if (std::string error = Launch("dovecot", {kDovecot, "-F", "-c", dovecot_config().string()},
                                   {"imaps", "imap"}, dir() / "log" / "dovecot.log");
        !error.empty()) {
      return error;
    }

    const std::string tls = (dir() / "tls").string();
    const std::string support = std::string(DROPLINE_SOURCE_DIR) + "/tests/support/";
    if (std::string error =
            Launch("the SMTP server", {kPython,           support + "smtp_server.py",
                                       "--passwd",        (dir() / "passwd").string(),
                                       "--lda-config",    dovecot_config().string(),
                                       "--domain",        domain_,
                                       "--cert",          tls + "/server.pem",
                                       "--key",           tls + "/server.key",
                                       "--tls-port",      std::to_string(smtps_port()),
                                       "--starttls-port", std::to_string(submission_port()),
                                       "--plain-port",    std::to_string(smtp_plain_port()),
                                       "--log",           (dir() / "log" / "smtp.log").string()},
                   {"smtps", "submission", "smtp-plain"}, dir() / "log" / "smtp.log");
        !error.empty()) {
      return error;
    }
    struct Proxy {
      const char* name;
      const char* mode;
      int server_port;
      const char* cert;
    };
    for (const Proxy& proxy : {Proxy{"imap-cut-fetch", "fetch", imap_port(), "server"},
                               Proxy{"smtp-cut-data", "data", smtp_plain_port(), "server"},
                               Proxy{"imap-wrong-name", "pass", imap_port(), "other"},
                               Proxy{"imap-no-keywords", "no-keywords", imap_port(), "server"}}) {
      const fs::path log = dir() / "log" / (std::string(proxy.name) + ".log");
      if (std::string error =
              Launch(std::string("the proxy ") + proxy.name,
                     {kPython, support + "fault_proxy.py", "--mode", proxy.mode, "--listen-port",
                      std::to_string(ports_.at(proxy.name)), "--server-port",
                      std::to_string(proxy.server_port), "--cert", tls + "/" + proxy.cert + ".pem",
                      "--key", tls + "/" + proxy.cert + ".key", "--log", log.string()},
                     {proxy.name}, log);
          !error.empty()) {
        return error;
      }
    }
    return "";
  }

  struct Child {
    std::string name;
    pid_t pid;
  };

  void Own(const std::filesystem::path& path) const {
    if (::chown(path.c_str(), uid_, gid_) != 0) throw std::runtime_error("chown " + path.string());
  }

  std::string Openssl(const std::vector<std::string>& args) const {
    std::vector<std::string> command = {kOpenssl};
    command.insert(command.end(), args.begin(), args.end());
    const CommandRun run =
        RunCommand(command, {{"PATH", "/usr/bin:/bin"}}, dir() / "tls", {0, 60, 0});
    if (run.status == 0) return "";
    return "openssl " + args.front() + " failed: " + run.stderr_text;
  }

  // The CA, a certificate for 127.0.0.1 and localhost, and one for another name.
  std::string MakeCertificates() const {
    if (std::string error =
            Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                     "ca.pem", "-days", "2", "-subj", "/CN=Dropline test CA"});
        !error.empty()) {
      return error;
    }
    struct Certificate {
      const char* name;
      const char* common_name;
      const char* alt_names;
    };
    for (const Certificate& certificate :
         {Certificate{"server", "localhost", "IP:127.0.0.1,DNS:localhost"},
          Certificate{"other", "mail.elsewhere.test", "DNS:mail.elsewhere.test"}}) {
      const std::string name = certificate.name;
      WriteWholeFile(dir() / "tls" / (name + ".ext"),
                     std::string("subjectAltName=") + certificate.alt_names +
                         "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
      if (std::string error =
              Openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                       name + ".csr", "-subj", std::string("/CN=") + certificate.common_name});
          !error.empty()) {
        return error;
      }
      if (std::string error = Openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem",
                                       "-CAkey", "ca.key", "-CAcreateserial", "-out", name + ".pem",
                                       "-days", "2", "-extfile", name + ".ext"});
          !error.empty()) {
        return error;
      }
    }
    return "";
  }

  std::string DovecotConfig() const {
    const std::string d = dir().string();
    return "protocols = imap\n"
           "listen = 127.0.0.1\n"
           "base_dir = " +
           d +
           "/run\n"
           "state_dir = " +
           d +
           "/state\n"
           "log_path = " +
           d +
           "/log/dovecot.log\n"
           "instance_name = dropline-test-" +
           dir().filename().string() +
           "\n"
           "ssl = yes\n"
           "ssl_cert = <" +
           d +
           "/tls/server.pem\n"
           "ssl_key = <" +
           d +
           "/tls/server.key\n"
           "disable_plaintext_auth = yes\n"
           "auth_mechanisms = plain login\n"
           "first_valid_uid = " +
           std::to_string(uid_) +
           "\n"
           "mail_location = maildir:" +
           d +
           "/mail/%u\n"
           // The files keep the lines of a message as they came (CRLF), so a test compares
           // what was submitted with what was stored byte for byte.
           "mail_save_crlf = yes\n"
           "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " +
           d +
           "/passwd\n}\n"
           "userdb {\n  driver = passwd-file\n  args = " +
           d +
           "/passwd\n}\n"
           "service imap-login {\n"
           "  chroot =\n"
           "  inet_listener imap {\n    address = 127.0.0.1\n    port = " +
           std::to_string(imap_port()) +
           "\n  }\n"
           "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " +
           std::to_string(imaps_port()) +
           "\n    ssl = yes\n  }\n"
           "}\n"
           "service anvil {\n  chroot =\n}\n" +
           (without_idle_ ? "imap_capability = IMAP4rev1 LITERAL+ SASL-IR UIDPLUS\n" : "");
  }

  // Starts a server as a child, its output into `log`, and waits until every port of `ports`
  // answers.
  std::string Launch(const std::string& name, const std::vector<std::string>& args,
                     const std::vector<std::string>& ports, const std::filesystem::path& log) {
    ExecStrings argv(args);
    const std::string out = (dir() / "log" / "output").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A session of its own, so that a terminal's signals reach the test alone.
      ::setsid();
      if (std::freopen("/dev/null", "r", stdin) == nullptr) ::_exit(126);
      if (std::freopen(out.c_str(), "a", stdout) == nullptr) ::_exit(126);
      if (std::freopen(out.c_str(), "a", stderr) == nullptr) ::_exit(126);
      char path[] = "PATH=/usr/bin:/bin";
      char* envp[] = {path, nullptr};
      ::execve(argv.data()[0], argv.data(), envp);
      ::_exit(127);
    }
    if (pid < 0) return "fork failed for " + name;
    children_.push_back({name, pid});
    for (int tries = 0; tries < 300; ++tries) {
      bool all = true;
      for (const std::string& port : ports) all = all && PortAnswers(ports_.at(port));
      if (all) return "";
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        children_.pop_back();
        return name + " ended at its start: " + ReadWholeFile(log) + ReadWholeFile(out);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return name + " did not listen within 15 s: " + ReadWholeFile(log) + ReadWholeFile(out);
  }

  TempDir dir_;
  std::vector<std::string> users_;
  std::string domain_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::map<std::string, int> ports_;
  std::vector<Child> children_;
  int added_ = 0;
  bool without_idle_ = false;
};

}  // namespace test_support
