/*
 * Tests a Maildir on disk by calling its methods and then looking at the folders and file bytes
 * directly, so a wrong return value and a wrong file are caught separately. A message starts in
 * new/ through Deliver, is found by List, and moves to cur/ under a name with a flags part through
 * AddFlag; tmp/ must be empty again after a delivery, whether it worked or failed. Several tests
 * write files straight into the folders to play a mail client or a killed run. The last test hands
 * the mailbox to a Python script and compares its whole output with the expected text.
 */
#include "host/maildir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "example_turn.h"
#include "host/host_error.h"
#include "host/mail_message.h"
#include "support/run_game.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {
namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// mailbox and may rename, remove or damage its folders without affecting the others.
class MaildirTest : public testing::Test {
 protected:
  void SetUp() override { box.Create(); }

  // The names in one of the three folders, sorted.
  std::vector<std::string> Names(const char* folder) const {
    // Directory iteration has no defined order, so the names are sorted before a test compares
    // them with a fixed list. Subfolders and dot files would be listed too, which makes a stray
    // leftover visible.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(box.root() / folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before box: members are initialised in declaration order, and box takes its
  // path from temp. Destruction runs the other way, so box goes first.
  test_support::TempDir temp;
  Maildir box{temp.path() / "inbox"};
};

using NameList = std::vector<std::string>;

TEST_F(MaildirTest, CreateMakesTheThreeFolders) {
  EXPECT_TRUE(box.Exists());
  // Create has to accept a mailbox that is already there, as a second call must neither throw nor
  // spoil it.
  box.Create();  // again: nothing to do
  EXPECT_TRUE(box.Exists());

  Maildir partial(temp.path() / "partial");
  EXPECT_FALSE(partial.Exists());
  fs::create_directories(partial.root() / "new");
  fs::create_directories(partial.root() / "tmp");
  // Two of the three folders are not enough: with cur missing, the mailbox does not count as
  // existing.
  EXPECT_FALSE(partial.Exists());
  // A plain file takes the place of the folder cur, so Create cannot make it and must throw
  // HostError. The mailbox must still not count as existing afterwards, though something named cur
  // is there.
  WriteWholeFile(partial.root() / "cur", "not a folder");
  EXPECT_THROW(partial.Create(), HostError);
  EXPECT_FALSE(partial.Exists());
}

TEST_F(MaildirTest, DeliverPutsTheMessageInNew) {
  // True means that this call delivered the message. The empty tmp and cur folders below show that
  // exactly one file results, and the read shows that the CRLF line end is kept byte for byte.
  EXPECT_TRUE(box.Deliver("1.M2P3R4.host", "the message\r\n"));
  EXPECT_EQ(Names("new"), NameList{"1.M2P3R4.host"});
  EXPECT_EQ(Names("tmp"), NameList{});
  EXPECT_EQ(Names("cur"), NameList{});
  EXPECT_EQ(ReadWholeFile(box.root() / "new" / "1.M2P3R4.host"), "the message\r\n");
}

TEST_F(MaildirTest, RepeatedDeliveryWritesNothing) {
  ASSERT_TRUE(box.Deliver("u1", "first"));
  // The unique name alone decides what is a repeat, not the content: "second" differs from
  // "first", yet false comes back and the first text stays.
  EXPECT_FALSE(box.Deliver("u1", "second"));
  EXPECT_EQ(ReadWholeFile(box.root() / "new" / "u1"), "first");

  // Looked at by a mail client meanwhile: still the same message.
  box.AddFlag(box.List().at(0), 'S');
  // The message is now cur/u1:2,S, so looking for new/u1 alone would miss it and deliver a second
  // copy. Deliver has to recognise the unique name in cur as well, with a flags part behind it.
  EXPECT_FALSE(box.Deliver("u1", "third"));
  EXPECT_EQ(Names("new"), NameList{});
  EXPECT_EQ(Names("cur"), NameList{"u1:2,S"});
  EXPECT_EQ(ReadWholeFile(box.root() / "cur" / "u1:2,S"), "first");

  // In cur/ without any flags part.
  WriteWholeFile(box.root() / "cur" / "u2", "bare");
  EXPECT_FALSE(box.Deliver("u2", "again"));

  // A longer name that starts with the unique name is another message.
  WriteWholeFile(box.root() / "cur" / "u30:2,S", "other");
  // A bare prefix comparison would take u30:2,S for u3 and lose this message. The match has to end
  // where the unique name ends, at the colon or at the end of the file name.
  EXPECT_TRUE(box.Deliver("u3", "new one"));
  EXPECT_EQ(Names("new"), NameList{"u3"});
  EXPECT_EQ(Names("tmp"), NameList{});
}

TEST_F(MaildirTest, StaleTmpFileIsWrittenAnew) {
  // A file left in tmp under the same name does not count as delivered and must not block the
  // delivery. Its old text is longer than "whole", so the exact comparison would also show a
  // leftover tail if the file were not truncated.
  WriteWholeFile(box.root() / "tmp" / "u1", "half a message from a killed run");
  EXPECT_TRUE(box.Deliver("u1", "whole"));
  EXPECT_EQ(ReadWholeFile(box.root() / "new" / "u1"), "whole");
  EXPECT_EQ(Names("tmp"), NameList{});
}

TEST_F(MaildirTest, ListsOldestFirstThenByName) {
  for (const char* unique : {"a", "b", "c", "d"}) ASSERT_TRUE(box.Deliver(unique, unique));
  ASSERT_TRUE(fs::exists(box.root() / "new" / "d"));
  // Puts d into cur with flags, so that the listing has to merge both folders.
  fs::rename(box.root() / "new" / "d", box.root() / "cur" / "d:2,RS");
  // These three entries must not be listed: a dot file, a subfolder of cur and a file in tmp.
  WriteWholeFile(box.root() / "new" / ".hidden", "skipped");
  fs::create_directories(box.root() / "cur" / "folder");
  WriteWholeFile(box.root() / "tmp" / "e", "being written");

  // The times are set by hand because deliveries this close together give no dependable order.
  // With a's time as base, c is 20 seconds older and d 10 seconds older, while a and b are equal.
  // The order is therefore c, d, a, b: d from cur falls between files of new, and the tie of a and
  // b is settled by name.
  const auto base = fs::last_write_time(box.root() / "new" / "a");
  fs::last_write_time(box.root() / "new" / "c", base - std::chrono::seconds(20));
  fs::last_write_time(box.root() / "cur" / "d:2,RS", base - std::chrono::seconds(10));
  fs::last_write_time(box.root() / "new" / "a", base);
  fs::last_write_time(box.root() / "new" / "b", base);

  std::string listed;
  // Each message becomes one line of path, unique name, flags and folder, so a single comparison
  // checks the order and the fields together.
  for (const Maildir::Message& m : box.List()) {
    listed += fs::relative(m.path, box.root()).string() + " " + m.unique + " [" + m.flags + "] " +
              (m.inNew ? "new" : "cur") + "\n";
  }
  EXPECT_EQ(listed,
            "new/c c [] new\n"
            "cur/d:2,RS d [RS] cur\n"
            "new/a a [] new\n"
            "new/b b [] new\n");
}

// A flag is added as a mail client adds one: the flags the message has stay, in ASCII order,
// and a file that is in the way is never replaced.
TEST_F(MaildirTest, AddFlagKeepsTheFlagsAndNeverReplaces) {
  ASSERT_TRUE(box.Deliver("u1", "body"));
  // The returned message describes the file after the move, from new/u1 to cur/u1:2,S. Callers
  // need it to go on, since the path they passed in no longer exists.
  std::optional<Maildir::Message> m = box.AddFlag(box.List().at(0), 'S');
  ASSERT_TRUE(m);
  EXPECT_EQ(m->path, box.root() / "cur" / "u1:2,S");
  EXPECT_EQ(m->unique, "u1");
  EXPECT_EQ(m->flags, "S");
  EXPECT_FALSE(m->inNew);
  EXPECT_EQ(ReadWholeFile(m->path), "body");
  // Already there: nothing changes.
  EXPECT_EQ(box.AddFlag(*m, 'S')->path, m->path);

  WriteWholeFile(box.root() / "cur" / "u2:2,FT", "flagged and trashed by a client");
  // S goes between the flags that are there: F, S, T is ASCII order, so FT becomes FST and not
  // FTS.
  m = box.AddFlag({box.root() / "cur" / "u2:2,FT", "u2", "FT", false}, 'S');
  ASSERT_TRUE(m);
  EXPECT_EQ(m->path, box.root() / "cur" / "u2:2,FST");

  // Another file under the new name stays as it is, and so does the message.
  WriteWholeFile(box.root() / "new" / "u3", "the message");
  WriteWholeFile(box.root() / "cur" / "u3:2,S", "another file");
  // The wanted name cur/u3:2,S is taken, so the result is empty and both files keep their names
  // and contents. A plain rename would silently replace the other file on POSIX.
  EXPECT_FALSE(box.AddFlag({box.root() / "new" / "u3", "u3", "", true}, 'S'));
  EXPECT_EQ(ReadWholeFile(box.root() / "new" / "u3"), "the message");
  EXPECT_EQ(ReadWholeFile(box.root() / "cur" / "u3:2,S"), "another file");

  // Moved away by a mail client meanwhile.
  EXPECT_FALSE(box.AddFlag({box.root() / "new" / "gone", "gone", "", true}, 'S'));
  // A slash is no flag and would act as a path separator in the file name, so it throws instead of
  // giving an empty result. Here m is still the u2 message, and the lists below show that its name
  // did not change.
  EXPECT_THROW(box.AddFlag(*m, '/'), HostError);
  EXPECT_EQ(Names("cur"), (NameList{"u1:2,S", "u2:2,FST", "u3:2,S"}));
  EXPECT_EQ(Names("new"), NameList{"u3"});
}

// Two names that share the unique part before ":" want the same flagged name: the first gets
// it, the second is left where it is, and neither is lost.
TEST_F(MaildirTest, AddFlagOfTwoNamesOfOneUniqueKeepsBoth) {
  WriteWholeFile(box.root() / "new" / "J:a", "message a");
  WriteWholeFile(box.root() / "new" / "J:b", "message b");
  // Both names have the unique part J, so adding F leads to cur/J:2,F for either of them. Message
  // a gets there first, and the second call finds the name taken.
  const std::optional<Maildir::Message> a =
      box.AddFlag({box.root() / "new" / "J:a", "J", "", true}, 'F');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->path, box.root() / "cur" / "J:2,F");
  EXPECT_FALSE(box.AddFlag({box.root() / "new" / "J:b", "J", "", true}, 'F'));
  EXPECT_EQ(ReadWholeFile(box.root() / "cur" / "J:2,F"), "message a");
  EXPECT_EQ(ReadWholeFile(box.root() / "new" / "J:b"), "message b");
  EXPECT_EQ(Names("new"), NameList{"J:b"});
}

TEST_F(MaildirTest, FailedDeliveryNamesTheFileAndLeavesTmpClean) {
  const fs::path target = box.root() / "new" / "u1";
  // fs::remove deletes a folder only when it is empty, which new is here as nothing has been
  // delivered yet.
  fs::remove(box.root() / "new");
  try {
    box.Deliver("u1", "message");
    ADD_FAILURE() << "delivered without new/";
  } catch (const HostError& error) {
    // The error names the final path in new, not the temporary one, and ends with the system's
    // reason.
    EXPECT_EQ(std::string(error.what()),
              "cannot deliver the message to " + target.string() + ": No such file or directory");
  }
  EXPECT_EQ(Names("tmp"), NameList{});

  // With a plain file at new, the same path fails for another reason, "Not a directory", so the
  // message must carry the actual error and not a fixed text.
  WriteWholeFile(box.root() / "new", "a file where new/ belongs");
  try {
    box.Deliver("u1", "message");
    ADD_FAILURE() << "delivered into a file";
  } catch (const HostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot deliver the message to " + target.string() + ": Not a directory");
  }
  EXPECT_EQ(Names("tmp"), NameList{});
}

TEST_F(MaildirTest, RefusesInvalidUniqueNames) {
  // Refused are an empty name, a leading dot, a slash, a colon (which starts the flags part), a
  // space, a control character, a NUL byte and a name of 201 characters. The NUL case passes its
  // length of 3, since a string built from the bare literal would stop at "a".
  for (const std::string& unique :
       std::vector<std::string>{"", ".hidden", "..", "a/b", "a:2,S", "a b", "x\n",
                                std::string("a\0b", 3), std::string(201, 'a')}) {
    EXPECT_THROW(box.Deliver(unique, "message"), HostError) << unique;
  }
  // The refusal has to come before anything is written, so no folder may hold a trace of the names
  // tried.
  EXPECT_EQ(Names("tmp"), NameList{});
  EXPECT_EQ(Names("new"), NameList{});
  EXPECT_EQ(Names("cur"), NameList{});
}

// The refusal quotes the name as a terminal shows it: control bytes escaped, a long name as its
// head and tail.
TEST_F(MaildirTest, RefusalQuotesTheNameReadably) {
  struct Case {
    std::string unique;
    std::string shown;
  };
  // In the first case the newline and the NUL are shown as \x0A and \x00. In the second, 201
  // characters shrink to the first 56, three dots and the last 61, 120 in all.
  const std::vector<Case> cases = {
      {std::string("x\n\0", 3), "x\\x0A\\x00"},
      {std::string(201, 'a'), std::string(56, 'a') + "..." + std::string(61, 'a')},
  };
  for (const Case& c : cases) {
    try {
      box.Deliver(c.unique, "message");
      ADD_FAILURE() << "delivered " << c.shown;
    } catch (const HostError& error) {
      EXPECT_EQ(std::string(error.what()), "not a unique name for a message in " +
                                               box.root().string() + ": \"" + c.shown + "\"");
    }
  }
}

TEST_F(MaildirTest, NewUniqueNamesCanBeDelivered) {
  const std::string first = NewUniqueName();
  const std::string second = NewUniqueName();
  EXPECT_NE(first, second);
  // regex_match has to cover the whole name, so nothing may stand before or after this pattern.
  // The six digits after M and the 16 hex digits after R are fixed widths, so a change of the
  // format has to be made here too.
  const std::regex shape("[0-9]+\\.M[0-9]{6}P[0-9]+R[0-9a-f]{16}\\.[A-Za-z0-9._-]+");
  EXPECT_TRUE(std::regex_match(first, shape)) << first;
  // Ties the generator to the check in Deliver: a name it makes must pass the rules that
  // RefusesInvalidUniqueNames tests.
  EXPECT_TRUE(box.Deliver(first, "message"));
}

// Python's own mail modules read the messages as this host writes them.
TEST_F(MaildirTest, PythonReadsTheDeliveredTurns) {
  // One turn object is changed step by step for the three messages, so a field not set again
  // carries over: the second message keeps the date of the first, and all three keep the game and
  // the addresses.
  TurnMessage turn = ExampleTurn();
  ASSERT_TRUE(box.Deliver("1000.M1P1R01.test", FormatTurnMessage(turn)));

  turn.messageId = "second@drex-host";
  turn.kind = TurnKind::kMove;
  turn.player = "J\x94RG";
  // The leading space belongs to the name and has to survive the header, which is why the expected
  // line has two spaces after "X-Dropline-Next:".
  turn.next = " BOB";
  // 80 bytes of 0xdb and the 8 characters of ":=: end " make the 88 expected as X-Dropline-Length
  // and as body-bytes. The trailing space counts and must not be trimmed.
  turn.text = std::string(80, '\xdb') + ":=: end ";
  ASSERT_TRUE(box.Deliver("1001.M1P1R02.test", FormatTurnMessage(turn)));

  turn.messageId = "third@drex-host";
  turn.date = "Thu, 01 Jan 1970 00:00:00 +0000";
  turn.move = 12;
  turn.kind = TurnKind::kResult;
  turn.player = std::string(25, '\xdb');
  // An empty next player leaves the header out altogether, which the script prints as <absent>.
  turn.next = "";
  // A tab, a control byte and 0xff have to come through unchanged: with "R:" they make 5 bytes.
  turn.text = "R:\t\x01\xff";
  ASSERT_TRUE(box.Deliver("1002.M1P1R03.test", FormatTurnMessage(turn)));
  // Moves the third message to cur, so that the script also reads a file with a flags part. The
  // result is not checked here; the line "file cur/1002.M1P1R03.test:2,S" in the expected output
  // does that.
  box.AddFlag({box.root() / "new" / "1002.M1P1R03.test", "1002.M1P1R03.test", "", true}, 'S');

  const fs::path script = fs::path(DROPLINE_SOURCE_DIR) / "tests" / "host" / "read-maildir.py";
  const test_support::CommandRun run =
      test_support::RunCommand({"/usr/bin/python3", script.string(), box.root().string()},
                               {{"PATH", "/usr/bin:/bin"}}, temp.path());
  // Checked before the status with an EXPECT, so that a failing script shows its error text before
  // the ASSERT ends the test.
  EXPECT_EQ(run.stderr_text, "");
  ASSERT_EQ(run.status, 0);
  // Bytes outside printable ASCII appear as \x and two hex digits. For each message
  // X-Dropline-Length must equal body-bytes, the size Python finds. The third has kind R, so its
  // subject says "result" while X-Dropline-Move still gives 12.
  EXPECT_EQ(run.stdout_text,
            "file new/1000.M1P1R01.test\n"
            "From: ann@example.org\n"
            "To: bob@example.org\n"
            "Date: Mon, 21 Dec 2026 05:38:05 +0000\n"
            "Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>\n"
            "Subject: Dropline 14.03.07.88412 move 1\n"
            "X-Dropline-Game: 14.03.07.88412\n"
            "X-Dropline-Move: 1\n"
            "X-Dropline-Kind: P\n"
            "X-Dropline-Player: ANN\n"
            "X-Dropline-Next: BOB\n"
            "X-Dropline-Length: 17\n"
            "body-bytes: 17\n"
            "body: 2:ANN:BOB:\\x81ber=1 \n"
            "\n"
            "file new/1001.M1P1R02.test\n"
            "From: ann@example.org\n"
            "To: bob@example.org\n"
            "Date: Mon, 21 Dec 2026 05:38:05 +0000\n"
            "Message-ID: <second@drex-host>\n"
            "Subject: Dropline 14.03.07.88412 move 1\n"
            "X-Dropline-Game: 14.03.07.88412\n"
            "X-Dropline-Move: 1\n"
            "X-Dropline-Kind: M\n"
            "X-Dropline-Player: J\\x94RG\n"
            "X-Dropline-Next:  BOB\n"
            "X-Dropline-Length: 88\n"
            "body-bytes: 88\n"
            "body: "
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            ":=: end \n"
            "\n"
            "file cur/1002.M1P1R03.test:2,S\n"
            "From: ann@example.org\n"
            "To: bob@example.org\n"
            "Date: Thu, 01 Jan 1970 00:00:00 +0000\n"
            "Message-ID: <third@drex-host>\n"
            "Subject: Dropline 14.03.07.88412 result\n"
            "X-Dropline-Game: 14.03.07.88412\n"
            "X-Dropline-Move: 12\n"
            "X-Dropline-Kind: R\n"
            "X-Dropline-Player: "
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb"
            "\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\\xdb\n"
            "X-Dropline-Next: <absent>\n"
            "X-Dropline-Length: 5\n"
            "body-bytes: 5\n"
            "body: R:\\x09\\x01\\xff\n"
            "\n");
}

}  // namespace
}  // namespace drex_host
