// The test mail servers themselves (support/mail_servers.h), checked with Python's smtplib, so
// that a fault of theirs is not taken for one of the host's mail account.

#include "support/mail_servers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mail_tools.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace {

using test_support::CommandRun;
using test_support::MailServers;

class MailServersTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    servers_ = new MailServers({"ann", "bob"});
    start_error_ = servers_->Start();
  }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
  }
  void SetUp() override {
    if (const std::string missing = MailServers::Missing(); !missing.empty()) {
      if (host_test::InCi()) FAIL() << missing << ", and CI installs it";
      GTEST_SKIP() << missing;
    }
    ASSERT_EQ(start_error_, "");
  }

  // Submits `message` from ann to `to` with the password given; the probe's run.
  static CommandRun Probe(const std::string& password, const std::string& to,
                          const std::string& message) {
    const std::filesystem::path file = servers_->dir() / "probe-message";
    test_support::WriteWholeFile(file, message);
    return test_support::RunCommand(
        {MailServers::kPython, std::string(DROPLINE_SOURCE_DIR) + "/tests/support/mail_probe.py",
         std::to_string(servers_->smtps_port()), servers_->ca_file().string(), "ann",
         servers_->Address("ann"), to, file.string()},
        {{"PATH", "/usr/bin:/bin"}, {"MAIL_PROBE_PASSWORD", password}}, servers_->dir(),
        {0, 60, 0});
  }

  static MailServers* servers_;
  static std::string start_error_;
};

MailServers* MailServersTest::servers_ = nullptr;
std::string MailServersTest::start_error_;

// A message submitted for bob lands in bob's Maildir whole, the envelope sender's Return-Path
// line before it; a wrong password or an unknown recipient delivers nothing.
TEST_F(MailServersTest, SubmissionDeliversIntoTheRecipientsMaildirOnly) {
  const std::string message =
      "From: ann@dropline.test\r\nTo: bob@dropline.test\r\nSubject: probe\r\n\r\n"
      "first line\r\n.a line that starts with a dot\r\n\r\nlast line\r\n";
  const CommandRun wrong = Probe("not-the-password", servers_->Address("bob"), message);
  EXPECT_EQ(wrong.status, 1) << wrong.stderr_text;
  const CommandRun stranger = Probe(servers_->Password("ann"), "dan@dropline.test", message);
  EXPECT_EQ(stranger.status, 1) << stranger.stderr_text;
  EXPECT_TRUE(servers_->Messages("bob").empty());

  const CommandRun run = Probe(servers_->Password("ann"), servers_->Address("bob"), message);
  ASSERT_EQ(run.status, 0) << run.stderr_text << servers_->SmtpLog();
  const std::map<std::string, std::string> delivered = servers_->Messages("bob");
  ASSERT_EQ(delivered.size(), 1u) << servers_->SmtpLog();
  EXPECT_EQ(delivered.begin()->second, "Return-Path: <ann@dropline.test>\r\n" + message);
  EXPECT_TRUE(servers_->Messages("ann").empty());
}

}  // namespace
