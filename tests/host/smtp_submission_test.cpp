// Submission of a message to a real SMTP server (mail_account_fixture.h), which delivers into
// Dovecot's Maildirs: the bytes delivered whole, the envelope sender the player's, TLS as the
// scheme says, and the faults, each a clear error after which nothing was delivered.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "host/host_error.h"
#include "host/mail_account.h"
#include "mail_account_fixture.h"

namespace {

using drex_host::HostError;
using drex_host::ServerAddress;
using drex_host::SubmitMessage;
using mail_account_test::RealServers;

// A turn as the host writes it: lines ending in LF, a line that is one dot and one that starts
// with one, and enough of them that a cut in the middle of DATA falls inside the message.
std::string TurnWithLf() {
  std::string turn =
      "From: ann@dropline.test\nTo: bob@dropline.test\nSubject: Dropline turn\n"
      "X-Dropline-Game: 4f2a9c01\n\n.\n.starts with a dot\nends without a dot.\n";
  for (int line = 0; line < 40; ++line) turn += "0123456789abcdef record line\n";
  return turn;
}

std::string WithCrlf(const std::string& lf) {
  std::string crlf;
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// The message of the HostError `action` throws, "" when it throws none.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& error) {
    return error.what();
  }
  return "";
}

class SmtpSubmissionTest : public RealServers {
 protected:
  // Submits TurnWithLf() from ann's account; the error, or "" when the server took it.
  static std::string Submit(const ServerAddress& server, const std::string& from = "ann",
                            const std::string& password = "") {
    return ErrorOf([&] {
      SubmitMessage(server, PasswordOf(server, "ann", password), Tls(), servers().Address(from),
                    "bob@dropline.test", TurnWithLf());
    });
  }
};

// Implicit TLS, STARTTLS and, named so, plain: each delivers the message to bob, the CRLF of
// SMTP its only change, the Return-Path of the envelope before it.
TEST_F(SmtpSubmissionTest, DeliversTheBytesWholeWithThePlayersEnvelopeSender) {
  struct Case {
    const char* scheme;
    int port;
  };
  for (const Case& c :
       {Case{"smtps", servers().smtps_port()}, Case{"submission", servers().submission_port()},
        Case{"smtp+plain", servers().smtp_plain_port()}}) {
    SCOPED_TRACE(c.scheme);
    for (const auto& [name, bytes] : servers().Messages("bob")) {
      std::filesystem::remove(servers().Maildir("bob") / name);
    }
    ASSERT_EQ(Submit(Smtp(c.scheme, "ann", c.port)), "") << servers().SmtpLog();
    const std::map<std::string, std::string> delivered = servers().Messages("bob");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered.begin()->second,
              "Return-Path: <ann@dropline.test>\r\n"
              "From: ann@dropline.test\r\nTo: bob@dropline.test\r\nSubject: Dropline turn\r\n"
              "X-Dropline-Game: 4f2a9c01\r\n\r\n.\r\n.starts with a dot\r\n"
              "ends without a dot.\r\n" +
                  WithCrlf(TurnWithLf().substr(TurnWithLf().find("ends without a dot.\n") + 20)));
  }
}

TEST_F(SmtpSubmissionTest, RefusalsAreClearAndDeliverNothing) {
  const ServerAddress smtps = Smtp("smtps", "ann", servers().smtps_port());
  const std::string wrong = Submit(smtps, "ann", "Wrong-Secret-93");
  EXPECT_EQ(wrong.find("Wrong-Secret-93"), std::string::npos);
  EXPECT_EQ(wrong, "SMTP server " + smtps.text +
                       ": submitting the message from ann@dropline.test to bob@dropline.test "
                       "failed: Login denied; the server said: 535 5.7.8 Authentication "
                       "credentials invalid");

  // The envelope sender is checked at the server: only the account that logged in.
  EXPECT_EQ(Submit(smtps, "carl"),
            "SMTP server " + smtps.text +
                ": submitting the message from carl@dropline.test to bob@dropline.test failed: "
                "MAIL failed: 553; the server said: 553 5.7.1 sender is not the account that "
                "logged in");

  // STARTTLS asked of a server that does not offer it: refused before the login.
  const ServerAddress no_starttls = Smtp("submission", "ann", servers().smtp_plain_port());
  EXPECT_EQ(Submit(no_starttls),
            "SMTP server " + no_starttls.text +
                ": submitting the message from ann@dropline.test to bob@dropline.test failed: "
                "STARTTLS not supported.");

  // An address that would be a command of its own.
  EXPECT_EQ(ErrorOf([&] {
              SubmitMessage(smtps, PasswordOf(smtps, "ann"), Tls(), "ann@dropline.test",
                            "bob@dropline.test>\r\nRCPT TO:<carl@dropline.test", "x\n");
            }),
            "SMTP server " + smtps.text +
                ": submitting a message failed: the address \"bob@dropline.test>\\x0D\\x0ARCPT "
                "TO:<carl@dropline.test\" is no plain mail address");

  // The connection dropped in the middle of DATA.
  const ServerAddress cut = Smtp("smtps", "ann", servers().smtp_cut_data_port());
  const std::string dropped = Submit(cut);
  EXPECT_EQ(dropped.rfind("SMTP server " + cut.text +
                              ": submitting the message from ann@dropline.test to "
                              "bob@dropline.test failed: the connection broke (",
                          0),
            0u)
      << dropped;
  EXPECT_NE(servers().ProxyLog("smtp-cut-data").find("cut to server"), std::string::npos);

  EXPECT_TRUE(servers().Messages("bob").empty()) << servers().SmtpLog();
  EXPECT_TRUE(servers().Messages("carl").empty());
}

}  // namespace
