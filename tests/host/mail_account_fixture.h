#pragma once

// A fixture for the tests of a mail account against the real servers of support/mail_servers.h:
// the servers for ann, bob and carl at dropline.test, started for each test (so that no test
// sees another's mail or another's lines in a server's log), and each
// account's address and password as the host would get them (the password from a command that
// reads it from a file, so it is on no command line).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/mail_account.h"
#include "mail_tools.h"
#include "support/mail_servers.h"
#include "support/temp_drive.h"

namespace mail_account_test {

class RealServers : public testing::Test {
 public:
  static test_support::MailServers& servers() { return *servers_; }

 protected:
  void SetUp() override {
    if (const std::string missing = test_support::MailServers::Missing(); !missing.empty()) {
      if (host_test::InCi()) FAIL() << missing << ", and CI installs it";
      GTEST_SKIP() << missing;
    }
    servers_ =
        std::make_unique<test_support::MailServers>(std::vector<std::string>{"ann", "bob", "carl"});
    if (!ServerHasIdle()) servers_->WithoutIdle();
    ASSERT_EQ(servers_->Start(), "");
  }
  void TearDown() override { servers_.reset(); }
  // A fixture of a server without IDLE says so here.
  virtual bool ServerHasIdle() const { return true; }

  static drex_host::ServerAddress Imap(const std::string& scheme, const std::string& user, int port,
                                       const std::string& folder = "") {
    const std::string text =
        scheme + "://" + user + "@127.0.0.1:" + std::to_string(port) + "/" + folder;
    const std::optional<drex_host::ServerAddress> address = drex_host::ParseImapAddress(text);
    if (!address) throw std::runtime_error("no IMAP address: " + text);
    return *address;
  }
  static drex_host::ServerAddress Smtp(const std::string& scheme, const std::string& user,
                                       int port) {
    const std::string text = scheme + "://" + user + "@127.0.0.1:" + std::to_string(port);
    const std::optional<drex_host::ServerAddress> address = drex_host::ParseSmtpAddress(text);
    if (!address) throw std::runtime_error("no SMTP address: " + text);
    return *address;
  }

  // The password of `user` (or the text given) through a password command.
  static drex_host::Password PasswordOf(const drex_host::ServerAddress& server,
                                        const std::string& user, const std::string& text = "") {
    const std::filesystem::path file = servers().dir() / ("password-" + user);
    test_support::WriteWholeFile(file, (text.empty() ? servers().Password(user) : text) + "\n");
    return drex_host::Password::Obtain({"cat '" + file.string() + "'", false}, server);
  }

  static drex_host::TlsOptions Tls() { return {servers().ca_file()}; }

  static std::unique_ptr<test_support::MailServers> servers_;
};

inline std::unique_ptr<test_support::MailServers> RealServers::servers_;

}  // namespace mail_account_test
