// An account's IMAP folder against a real Dovecot (mail_account_fixture.h): the turns found by
// the host's header and read without a flag changed, the host's keyword, the ways of securing
// the connection, and the faults: a wrong password, a certificate for another name, a
// connection dropped in the middle of a message, a folder of thousands of other messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host/mail_account.h"
#include "mail_account_fixture.h"
#include "support/temp_drive.h"

namespace {

using drex_host::HostError;
using drex_host::ImapFolder;
using drex_host::Password;
using drex_host::ServerAddress;
using mail_account_test::RealServers;

std::string Turn(int number) {
  return "Return-Path: <bob@dropline.test>\r\n"
         "From: bob@dropline.test\r\n"
         "To: ann@dropline.test\r\n"
         "Subject: Dropline turn " +
         std::to_string(number) +
         "\r\n"
         "X-Dropline-Game: 4f2a9c01\r\n"
         "\r\n"
         "the turn's record " +
         std::to_string(number) + "\r\n.\r\n..two dots\r\n";
}

std::string Letter(int number) {
  return "From: carl@dropline.test\r\nTo: ann@dropline.test\r\nSubject: letter " +
         std::to_string(number) +
         "\r\nX-Dropline-Gamer: not the header\r\n\r\nX-Dropline-Game: only in the body\r\n";
}

// The names of the folder's files: Maildir keeps a message's flags in its name, so these are
// the flags of every message, whole.
std::set<std::string> FileNames(const std::string& user) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : RealServers::servers().Messages(user)) names.insert(name);
  return names;
}

// The names that went from a folder's listing and those that came: a file renamed for its flags
// is one of each.
std::pair<std::vector<std::string>, std::vector<std::string>> Renamed(
    const std::set<std::string>& before, const std::set<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  return {gone, added};
}

// The folder's UIDVALIDITY as Dovecot keeps it: "3 V<validity> N<next> ...".
std::uint32_t UidValidityOnDisk(const std::string& user) {
  const std::string list =
      test_support::ReadWholeFile(RealServers::servers().Maildir(user) / "dovecot-uidlist");
  const std::size_t at = list.find(" V");
  return at == std::string::npos ? 0 : static_cast<std::uint32_t>(std::stoul(list.substr(at + 2)));
}

// The line of Dovecot's log that matches `line` and its groups, waited for up to 10 s (its log
// process writes a moment after the event); empty when none came.
// Dovecot writes a session's last line after the client has gone; on a loaded machine, after
// a session over 10,000 messages, that can take many seconds, so the wait is long (it ends as
// soon as the line is there).
std::vector<std::string> DovecotLogLine(const std::regex& line) {
  for (int tries = 0; tries < 1200; ++tries) {
    const std::string log = RealServers::servers().DovecotLog();
    std::smatch found;
    if (std::regex_search(log, found, line)) {
      return std::vector<std::string>(found.begin(), found.end());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& error) {
    return error.what();
  }
  return "(no error)";
}

class ImapFolderTest : public RealServers {};

TEST_F(ImapFolderTest, FindsAndReadsTurnsLeavingEveryFlagButItsKeyword) {
  servers().AddMessage("ann", Letter(1), "S");
  servers().AddMessage("ann", Turn(1), "");
  servers().AddMessage("ann", Letter(2), "F");
  servers().AddMessage("ann", Turn(2), "S");
  const std::set<std::string> before = FileNames("ann");

  const ServerAddress server = Imap("imaps", "ann", servers().imaps_port());
  const Password password = PasswordOf(server, "ann");
  ImapFolder folder = ImapFolder::Open(server, password, Tls());
  EXPECT_EQ(folder.uidValidity(), UidValidityOnDisk("ann"));
  EXPECT_NE(folder.uidValidity(), 0u);

  const std::vector<std::uint32_t> turns = folder.SearchTurns();
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_LT(turns[0], turns[1]);
  std::set<std::string> read;
  for (const std::uint32_t uid : turns) {
    const std::optional<std::string> message = folder.Fetch(uid, 1 << 20);
    ASSERT_TRUE(message.has_value());
    read.insert(*message);
  }
  EXPECT_EQ(read, (std::set<std::string>{Turn(1), Turn(2)}));
  EXPECT_EQ(folder.Fetch(turns[1] + 1000, 1 << 20), std::nullopt);
  EXPECT_EQ(folder.SearchDone(), std::vector<std::uint32_t>{});
  // Nothing read set \Seen or anything else.
  EXPECT_EQ(FileNames("ann"), before);

  // A message over the limit is refused, whole, with the limit named.
  const std::string error = ErrorOf([&] { folder.Fetch(turns[0], 16); });
  EXPECT_EQ(error, "IMAP server " + server.text + ": reading the message of UID " +
                       std::to_string(turns[0]) + " failed: the message is larger than 16 bytes");

  folder.AddKeyword(turns[0]);
  EXPECT_EQ(folder.SearchDone(), std::vector<std::uint32_t>{turns[0]});
  // One file renamed, by the keyword's letter alone; the keyword is the host's.
  const auto [gone, added] = Renamed(before, FileNames("ann"));
  ASSERT_EQ(gone.size(), 1u);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], gone[0] + "a");
  EXPECT_NE(test_support::ReadWholeFile(servers().Maildir("ann") / "dovecot-keywords")
                .find("0 $DroplineDone\n"),
            std::string::npos);
}

// A server that keeps no keywords of a client's own (PERMANENTFLAGS without \*, here Dovecot
// behind a proxy that says so): a played turn gets \Seen instead, that one file gains "S" and
// nothing else changes.
TEST_F(ImapFolderTest, AFolderWithoutKeywordsGetsSeenOnAPlayedTurn) {
  servers().AddMessage("bob", Letter(1), "");
  servers().AddMessage("bob", Turn(1), "");
  const std::set<std::string> before = FileNames("bob");

  const ServerAddress server = Imap("imaps", "bob", servers().imap_no_keywords_port());
  ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "bob"), Tls());
  const std::vector<std::uint32_t> turns = folder.SearchTurns();
  ASSERT_EQ(turns.size(), 1u);
  folder.AddKeyword(turns[0]);
  EXPECT_EQ(folder.SearchDone(), turns);

  const auto [gone, added] = Renamed(before, FileNames("bob"));
  ASSERT_EQ(gone.size(), 1u);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], gone[0] + "S");
}

// STARTTLS and implicit TLS both, and no TLS only where the scheme says so: Dovecot's log of
// each login tells.
TEST_F(ImapFolderTest, SecuresTheConnectionAsTheSchemeSays) {
  struct Case {
    const char* scheme;
    const char* user;
    int port;
    bool tls;
  };
  for (const Case& c : {Case{"imaps", "ann", servers().imaps_port(), true},
                        Case{"imap", "bob", servers().imap_port(), true},
                        Case{"imap+plain", "carl", servers().imap_port(), false}}) {
    SCOPED_TRACE(c.scheme);
    const ServerAddress server = Imap(c.scheme, c.user, c.port);
    {
      ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, c.user), Tls());
      EXPECT_EQ(folder.SearchTurns(), std::vector<std::uint32_t>{});
    }
    const std::regex login(std::string("imap-login: Info: Login: user=<") + c.user +
                           ">, method=PLAIN, [^\n]*\n");
    const std::vector<std::string> found = DovecotLogLine(login);
    ASSERT_FALSE(found.empty()) << servers().DovecotLog();
    EXPECT_EQ(found[0].find(", TLS") != std::string::npos, c.tls) << found[0];
  }
}

TEST_F(ImapFolderTest, RefusalsAreClearAndNameTheServer) {
  const ServerAddress server = Imap("imaps", "ann", servers().imaps_port());
  const std::string wrong_password = ErrorOf(
      [&] { ImapFolder::Open(server, PasswordOf(server, "ann", "Wrong-Secret-93"), Tls()); });
  EXPECT_EQ(wrong_password.find("Wrong-Secret-93"), std::string::npos);
  EXPECT_EQ(wrong_password, "IMAP server " + server.text +
                                ": logging in failed: Login denied; the server said: A002 NO "
                                "[AUTHENTICATIONFAILED] Authentication failed.");

  const ServerAddress elsewhere = Imap("imaps", "ann", servers().imap_wrong_name_port());
  EXPECT_EQ(ErrorOf([&] { ImapFolder::Open(elsewhere, PasswordOf(elsewhere, "ann"), Tls()); }),
            "IMAP server " + elsewhere.text +
                ": logging in failed: SSL: no alternative certificate subject name matches "
                "target host name '127.0.0.1'");

  // Without the test CA the server's certificate is one of no authority the system knows.
  const std::string unknown_ca =
      ErrorOf([&] { ImapFolder::Open(server, PasswordOf(server, "ann"), {}); });
  EXPECT_EQ(unknown_ca.rfind("IMAP server " + server.text + ": logging in failed: SSL ", 0), 0u)
      << unknown_ca;

  // A folder's name that would end the command and begin another is never sent.
  ServerAddress injected = server;
  injected.folder = "INBOX\r\nD3 DELETE INBOX";
  EXPECT_EQ(ErrorOf([&] { ImapFolder::Open(injected, PasswordOf(injected, "ann"), Tls()); }),
            "IMAP server " + server.text +
                ": opening the folder failed: its name holds a byte outside printable ASCII");

  const ServerAddress no_folder = Imap("imaps", "ann", servers().imaps_port(), "Nowhere");
  // Dovecot ends its reply with the time it took.
  const std::string no_such_folder =
      ErrorOf([&] { ImapFolder::Open(no_folder, PasswordOf(no_folder, "ann"), Tls()); });
  EXPECT_EQ(no_such_folder.rfind("IMAP server " + no_folder.text +
                                     ": opening the folder Nowhere failed: the server refused; "
                                     "the server said: D2 NO Mailbox doesn't exist: Nowhere (",
                                 0),
            0u)
      << no_such_folder;
}

// The connection dropped half way through a message: an error naming the server and the
// message, and the message still there, its flags as they were.
TEST_F(ImapFolderTest, ADropInTheMiddleOfAMessageIsAnErrorAndLosesNothing) {
  std::string long_turn = Turn(7);
  for (int line = 0; line < 2000; ++line) long_turn += "a line of the turn's record\r\n";
  servers().AddMessage("bob", long_turn, "");
  const std::set<std::string> before = FileNames("bob");

  const ServerAddress server = Imap("imaps", "bob", servers().imap_cut_fetch_port());
  ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "bob"), Tls());
  const std::vector<std::uint32_t> turns = folder.SearchTurns();
  ASSERT_EQ(turns.size(), 1u);
  const std::string error = ErrorOf([&] { folder.Fetch(turns[0], 1 << 20); });
  EXPECT_EQ(error, "IMAP server " + server.text + ": reading the message of UID " +
                       std::to_string(turns[0]) + " failed: the server closed the connection");
  // The session is over; it says so rather than trying on.
  EXPECT_EQ(ErrorOf([&] { folder.SearchTurns(); }),
            "IMAP server " + server.text +
                ": searching the folder for turns failed: the connection was lost before");
  EXPECT_NE(servers().ProxyLog("imap-cut-fetch").find("cut to client"), std::string::npos);
  EXPECT_EQ(FileNames("bob"), before);

  const ServerAddress direct = Imap("imaps", "bob", servers().imaps_port());
  ImapFolder again = ImapFolder::Open(direct, PasswordOf(direct, "bob"), Tls());
  EXPECT_EQ(again.Fetch(turns[0], 1 << 20), long_turn);
}

// Thousands of other messages: the server finds the turns, and only they are read (Dovecot
// counts the bodies a session fetched when it logs out).
TEST_F(ImapFolderTest, FindsTheTurnsAmongTenThousandLetters) {
  constexpr int kLetters = 10000;
  for (int i = 0; i < kLetters; ++i) {
    servers().AddMessage("carl", Letter(i), i % 3 == 0 ? "S" : "");
    if (i % 4000 == 1999) servers().AddMessage("carl", Turn(i), "");
  }
  const ServerAddress server = Imap("imaps", "carl", servers().imaps_port());
  std::size_t bytes = 0;
  {
    ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "carl"), Tls());
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::uint32_t> turns = folder.SearchTurns();
    const auto took = std::chrono::steady_clock::now() - start;
    std::cout << "searching " << kLetters + 3 << " messages for turns took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    ASSERT_EQ(turns.size(), 3u);
    std::set<std::string> read;
    for (const std::uint32_t uid : turns) {
      const std::optional<std::string> message = folder.Fetch(uid, 1 << 20);
      ASSERT_TRUE(message.has_value());
      bytes += message->size();
      read.insert(*message);
    }
    EXPECT_EQ(read, (std::set<std::string>{Turn(1999), Turn(5999), Turn(9999)}));
  }
  const std::regex logout(
      "imap\\(carl\\)[^\n]*Logged out [^\n]* body_count=(\\d+) "
      "body_bytes=(\\d+)");
  const std::vector<std::string> found = DovecotLogLine(logout);
  ASSERT_FALSE(found.empty()) << servers().DovecotLog();
  EXPECT_EQ(found[1], "3");
  EXPECT_EQ(found[2], std::to_string(bytes));
}

// IDLE: a delivery ends the wait well before its limit; with nothing delivered the wait ends
// at the limit, false.
TEST_F(ImapFolderTest, WaitForChangeReturnsOnADeliveryAndAtItsLimit) {
  const ServerAddress server = Imap("imaps", "ann", servers().imaps_port());
  ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "ann"), Tls());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(folder.WaitForChange(std::chrono::seconds(2)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  std::thread delivery([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ServerAddress smtp = Smtp("smtps", "bob", servers().smtps_port());
    drex_host::SubmitMessage(smtp, PasswordOf(smtp, "bob"), Tls(), "bob@dropline.test",
                             "ann@dropline.test", Turn(3));
  });
  EXPECT_TRUE(folder.WaitForChange(std::chrono::seconds(120)));
  delivery.join();
  EXPECT_EQ(folder.SearchTurns().size(), 1u);
}

class ImapFolderWithoutIdleTest : public RealServers {
 protected:
  bool ServerHasIdle() const override { return false; }
};

// Without IDLE the wait only waits, then asks the server (NOOP) whether the folder changed.
TEST_F(ImapFolderWithoutIdleTest, WaitForChangeWaitsItsTimeThenAsks) {
  const ServerAddress server = Imap("imaps", "ann", servers().imaps_port());
  ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "ann"), Tls());
  EXPECT_FALSE(folder.WaitForChange(std::chrono::seconds(1)));

  const ServerAddress smtp = Smtp("smtps", "bob", servers().smtps_port());
  drex_host::SubmitMessage(smtp, PasswordOf(smtp, "bob"), Tls(), "bob@dropline.test",
                           "ann@dropline.test", Turn(4));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(folder.WaitForChange(std::chrono::seconds(2)));
  // An IDLE would have ended at once on the delivery that waited: this waited its time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(folder.SearchTurns().size(), 1u);
}

// While a session runs the password is on no process's command line.
TEST_F(ImapFolderTest, ThePasswordIsOnNoCommandLine) {
  const ServerAddress server = Imap("imap", "bob", servers().imap_port());
  ImapFolder folder = ImapFolder::Open(server, PasswordOf(server, "bob"), Tls());
  folder.SearchTurns();
  std::size_t looked = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command_line = test_support::ReadWholeFile(entry.path() / "cmdline");
    EXPECT_EQ(command_line.find(servers().Password("bob")), std::string::npos) << name;
    ++looked;
  }
  EXPECT_GT(looked, 3u);
}

}  // namespace
