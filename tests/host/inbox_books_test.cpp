// The books of the inbox: what a message was comes back for its place and inode, whatever
// bytes its name holds, and for nothing else; books cut short by a crash, or another user's,
// count as empty and are written whole again.

#include "host/inbox_books.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

struct Booked {
  const char* folder;
  std::string name;
  ino_t inode;
  SeenMessage seen;
};

// Names a sender may choose: a space, a line end, "%" and escapes would break a line of the
// books if they stood there as they are.
const std::vector<Booked> kBooked = {
    {"new", "1797832685.M1P2.example.org", 11, {SeenKind::kMail, ""}},
    {"new", "with space", 12, {SeenKind::kReport, ""}},
    {"cur", "two\nlines:2,S", 13, {SeenKind::kDone, ""}},
    {"new", "100%41", 14, {SeenKind::kRefused, "the move is BOB's, not ANN's"}},
    {"new", "\x1b]0;owned\x07", 15, {SeenKind::kSpecial, "a named pipe"}},
};

class InboxBooksTest : public testing::Test {
 protected:
  void Book() const {
    InboxBooks books(file_, "ANN");
    for (const Booked& b : kBooked) books.Add(b.folder, b.name, b.inode, b.seen);
    books.Save();
  }

  test_support::TempDir temp_;
  const fs::path file_ = temp_.path() / "books" / "inbox";
};

TEST_F(InboxBooksTest, WhatWasBookedComesBackForItsPlaceAndInodeOnly) {
  Book();
  InboxBooks books(file_, "ANN");
  for (const Booked& b : kBooked) {
    SCOPED_TRACE(b.name);
    const std::optional<SeenMessage> found = books.Find(b.folder, b.name, b.inode);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, b.seen.kind);
    EXPECT_EQ(found->reason, b.seen.reason);
    // Put in its place (another inode), moved to the other folder, or renamed: new to the books.
    EXPECT_FALSE(books.FindAmongTheRest(b.folder, b.name, b.inode + 100));
    EXPECT_FALSE(
        books.FindAmongTheRest(std::string(b.folder) == "new" ? "cur" : "new", b.name, b.inode));
    EXPECT_FALSE(books.FindAmongTheRest(b.folder, b.name + "x", b.inode));
  }
  // Every line of the books after the key, as written.
  const std::string text = ReadWholeFile(file_);
  std::string lines;
  for (std::size_t pos = text.find("\n", text.find("\n") + 1) + 1; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    lines += text.substr(pos + 17, end + 1 - pos - 17);
    pos = end + 1;
  }
  EXPECT_EQ(text.substr(0, text.find("\n", text.find("\n") + 1) + 1),
            "drex-host inbox 2\nuser 414e4e\n");
  EXPECT_EQ(lines,
            "mail 11 new/1797832685.M1P2.example.org\n"
            "report 12 new/with%20space\n"
            "done 13 cur/two%0alines:2,S\n"
            "refused 14 new/100%2541 the move is BOB's, not ANN's\n"
            "special 15 new/%1b]0;owned%07 a named pipe\n");
}

// The books are read in the order they were written, the folders' order; messages gone, new
// ones among them and another order altogether must not hide one the books know.
TEST_F(InboxBooksTest, EveryBookedMessageIsFoundInAnyOrder) {
  {
    InboxBooks books(file_, "ANN");
    for (int i = 0; i < 200; ++i) {
      books.Add("new", "m" + std::to_string(i), 1000 + i, {SeenKind::kMail, ""});
    }
    books.Save();
  }
  struct Case {
    const char* what;
    std::vector<int> order;  // -1: a message new to the books
  };
  std::vector<int> gaps, with_new, reversed;
  for (int i = 0; i < 200; ++i) {
    if (i < 50 || i >= 80) gaps.push_back(i);  // 30 gone in a row
    if (i % 7 == 0) with_new.push_back(-1);    // 29 new ones among them
    with_new.push_back(i);
    reversed.insert(reversed.begin(), i);
  }
  for (const Case& c : {Case{"thirty gone in a row", gaps}, Case{"new ones among them", with_new},
                        Case{"in the other order", reversed}}) {
    SCOPED_TRACE(c.what);
    InboxBooks books(file_, "ANN");
    // As a scan asks: each message in the listing's order, then again those not found.
    std::vector<std::pair<std::string, ino_t>> not_found;
    int new_ones = 0;
    for (const int i : c.order) {
      const std::string name = i < 0 ? "n" + std::to_string(++new_ones) : "m" + std::to_string(i);
      const ino_t inode = i < 0 ? 5000 + new_ones : 1000 + i;
      if (!books.Find("new", name, inode)) not_found.emplace_back(name, inode);
    }
    int found_later = 0;
    for (const auto& [name, inode] : not_found) {
      const bool known = books.FindAmongTheRest("new", name, inode).has_value();
      EXPECT_EQ(known, name[0] == 'm') << name;
      found_later += known ? 1 : 0;
    }
    EXPECT_EQ(not_found.size() - found_later, static_cast<std::size_t>(new_ones));
    // Found once: a second message of the same place and inode is none the books know.
    EXPECT_FALSE(books.FindAmongTheRest("new", "m199", 1199));
  }
}

TEST_F(InboxBooksTest, CutOrForeignBooksCountAsEmptyAndAreWrittenWhole) {
  Book();
  const std::string whole = ReadWholeFile(file_);
  struct Case {
    const char* what;
    std::string text;
    const char* user;
  };
  const Case cases[] = {
      {"a last line cut short", whole.substr(0, whole.size() - 3), "ANN"},
      {"another user's", whole, "BOB"},
      {"not these books", "something else\n", "ANN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(file_, c.text);
    InboxBooks books(file_, c.user);
    EXPECT_FALSE(books.Find("new", kBooked[0].name, kBooked[0].inode));
    books.Add("new", "late", 99, {SeenKind::kMail, ""});
    books.Save();
    const std::string text = ReadWholeFile(file_);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "drex-host inbox 2\n");
    EXPECT_EQ(text.substr(text.size() - 17), "mail 99 new/late\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  }
}

}  // namespace
}  // namespace drex_host
