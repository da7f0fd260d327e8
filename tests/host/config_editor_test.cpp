/*
 * Tests the functions that build, read, append, rewrite, flag and list the 80-byte records of a
 * configuration file, by comparing whole files byte for byte. Expected bytes come from literals
 * and the mail_records helpers, so an error in the tested builders cannot hide in both sides of a
 * comparison. The fixtures hold a path in a temporary directory, where no file exists until a test
 * or the edit under test writes one. Two tables drive the successful edits through one test body.
 * A third repeats some edits in a child process with a file size limit and checks from the parent
 * that the file is unchanged.
 */
#include "host/config_editor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "support/case_names.h"
#include "support/mail_records.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using drex_host::HostError;
using mail_records::Joined;
using test_support::PrintTo;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// Whole records written from the layout, for the files the tests start from and expect.
const std::string kAnn = std::string("A") + "ANN" + std::string(76, ' ');
const std::string kKim = std::string("A") + "KIM" + std::string(76, ' ');
// A player record has a flag byte between its kind and its name, N while in use, so the padding is
// one shorter than in the local-user records: 1 + 1 + 3 + 75 = 80.
const std::string kBob = std::string("R") + "N" + "BOB" + std::string(75, ' ');
const std::string kCid = mail_records::PlayerRecord("CID");

// Reduces records to their raw strings, so that a reading can be compared with literals, NUL
// padding included.
std::vector<std::string> Bytes(const std::vector<ConfigRecord>& records) {
  std::vector<std::string> bytes;
  for (const ConfigRecord& record : records) bytes.push_back(record.bytes());
  return bytes;
}

class ConfigEditorTest : public testing::Test {
 protected:
  // Must stay declared before file_: members are initialized in declaration order, and file_ is
  // built from this directory's path.
  test_support::TempDir dir_;
  const fs::path file_ = dir_.path() / "DREX-CFG.DAT";
};

// The full-width cases fill a field to its last byte, which shows where the next field starts. In
// the mail system case the widths add up to 2 + 8 + 10 + 3 + 8 + 8 + 20 = 59, leaving 21 spaces to
// reach 80.
TEST(ConfigRecordBuildersTest, WriteWholeRecordsFieldByField) {
  // 25 letters, the longest name accepted; the refusal test below uses 26.
  const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  // 3 + 75 + 1 = 79 characters, so with the kind byte in front the record is full and has no
  // padding. The colon after the drive letter is accepted here, while the names and descriptions
  // below are refused for one.
  const std::string directory79 = "C:\\" + std::string(75, 'D') + "\\";
  struct Case {
    const char* what;
    ConfigRecord built;
    std::string expected;
  };
  const Case cases[] = {
      {"local user", drex_host::LocalUserRecord("ANN"), kAnn},
      {"local user at full width", drex_host::LocalUserRecord(name25),
       "A" + name25 + std::string(54, ' ')},
      {"music", drex_host::MusicRecord("OFF"), std::string("O") + "OFF" + std::string(76, ' ')},
      {"face directory at full width, with a drive", drex_host::FaceDirectoryRecord(directory79),
       "P" + directory79},
      {"face", drex_host::FaceRecord(name25, "CAT"),
       "CN" + name25 + "CAT     " + std::string(45, ' ')},
      {"player", drex_host::PlayerRecord("BOB"), kBob},
      {"player with a code page 437 letter", drex_host::PlayerRecord("J\x8ERG"),
       mail_records::PlayerRecord("J\x8ERG")},
      {"mail system at full width",
       drex_host::MailSystemRecord(
           {'E', "ABCDEFGH", "QWK4567890", "123", "PACKER12", "UNPACK12", "TWENTYCHARDESCRIPTIO"}),
       std::string("EN") + "ABCDEFGH" + "QWK4567890" + "123" + "PACKER12" + "UNPACK12" +
           "TWENTYCHARDESCRIPTIO" + std::string(21, ' ')},
      {"mail system of kind T",
       drex_host::MailSystemRecord(
           {'T', "MYBBS", "BLUEWAVE", "001", "PKZIP", "PKUNZIP", "My board"}),
       mail_records::MailSystemRecord('T', "MYBBS", "BLUEWAVE", "001", "PKZIP", "PKUNZIP",
                                      "My board")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.built.bytes(), c.expected);
  }
}

// Nothing refused reaches the file: it stays as it was, and the message starts with the field.
TEST_F(ConfigEditorTest, RefusesTextsTheGameWouldNotReadBackAsGiven) {
  const std::string before = Joined({kAnn, kBob});
  WriteWholeFile(file_, before);
  // One character over the 25 that fit.
  const std::string name26(26, 'N');
  struct Case {
    const char* what;
    // A function rather than a finished record: the builder then throws inside the loop's try
    // block, not while the table is being set up.
    std::function<ConfigRecord()> make;
    const char* field;  // the message starts with it
  };
  const Case cases[] = {
      {"player name too long", [&] { return drex_host::PlayerRecord(name26); }, "player name"},
      {"local user too long", [&] { return drex_host::LocalUserRecord(name26); },
       "local user name"},
      {"face name too long", [&] { return drex_host::FaceRecord(name26, "CAT"); }, "face name"},
      {"face base name too long", [] { return drex_host::FaceRecord("CAT", "CATERPIL.FCE"); },
       "face base name"},
      {"music too long", [&] { return drex_host::MusicRecord(name26); }, "music setting"},
      {"face directory too long",
       [] { return drex_host::FaceDirectoryRecord(std::string(80, 'D')); }, "face directory"},
      {"packet name too long",
       [] {
         // Nine characters for a field of eight. The other texts fit, so the message can only be
         // about the packet name; the remaining mail system cases likewise spoil one field each.
         return drex_host::MailSystemRecord({'E', "ABCDEFGHI", "QWK", "001", "", "", ""});
       },
       "packet name"},
      {"packet format too long",
       [] {
         return drex_host::MailSystemRecord({'E', "MYBBS", "QWK45678901", "001", "", "", ""});
       },
       "packet format"},
      {"mail code too long",
       [] {
         return drex_host::MailSystemRecord({'E', "MYBBS", "QWK", "0001", "", "", ""});
       },
       "mail code"},
      {"packer too long",
       [] {
         return drex_host::MailSystemRecord({'E', "MYBBS", "QWK", "001", "PKZIP2500", "", ""});
       },
       "packer program"},
      {"unpacker too long",
       [] {
         return drex_host::MailSystemRecord({'E', "MYBBS", "QWK", "001", "", "PKUNZIP25", ""});
       },
       "unpacker program"},
      {"description too long",
       [] {
         // The description has 21 characters, one more than the field holds.
         return drex_host::MailSystemRecord(
             {'E', "MYBBS", "QWK", "001", "", "", "TWENTY-ONE CHARACTERS"});
       },
       "description"},
      {"colon in a player name", [] { return drex_host::PlayerRecord("BOB:X"); }, "player name"},
      {"colon in the local user", [] { return drex_host::LocalUserRecord("A:NN"); },
       "local user name"},
      {"colon in a face name", [] { return drex_host::FaceRecord("C:AT", "CAT"); }, "face name"},
      {"colon in a face base name", [] { return drex_host::FaceRecord("CAT", "C:AT"); },
       "face base name"},
      {"colon in a packet name",
       [] {
         // Six characters fit the width of eight, so it is the colon that gets this refused.
         return drex_host::MailSystemRecord({'E', "MY:BBS", "QWK", "001", "", "", ""});
       },
       "packet name"},
      {"colon in a description",
       [] {
         return drex_host::MailSystemRecord({'E', "MYBBS", "QWK", "001", "", "", "At: home"});
       },
       "description"},
      {"NUL in a player name", [] { return drex_host::PlayerRecord(std::string("BOB") + '\0'); },
       "player name"},
      {"unit separator in the music", [] { return drex_host::MusicRecord("ON\x1F"); },
       "music setting"},
      {"DEL in the face directory", [] { return drex_host::FaceDirectoryRecord("\\FA\x7F"); },
       "face directory"},
      {"newline in a mail code",
       [] {
         // The newline makes this exactly three characters, the full width of the code, so length
         // is not the reason for the refusal.
         return drex_host::MailSystemRecord({'T', "MYBBS", "QWK", "0\n1", "", "", ""});
       },
       "mail code"},
      {"mail system of kind X",
       [] {
         return drex_host::MailSystemRecord({'X', "MYBBS", "QWK", "001", "", "", ""});
       },
       "mail system kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The record is made before the append is entered, so a builder that throws leaves the file
      // unopened. The append is still part of the step, so that a text wrongly let through would
      // also show up as a changed file.
      drex_host::AppendConfigRecord(file_, c.make());
      ADD_FAILURE() << "not refused";
    } catch (const HostError& error) {
      // rfind with start position 0 can only match at the very beginning, which makes this a
      // starts-with check. A field name further inside the message would not pass.
      EXPECT_EQ(std::string(error.what()).rfind(c.field, 0), 0u) << error.what();
    }
    // Outside the try block, so the file is compared whether or not the case threw.
    EXPECT_EQ(ReadWholeFile(file_), before);
  }
}

TEST_F(ConfigEditorTest, ReadsRecordsAsTheGameCountsThem) {
  // A missing file reads as no records rather than as an error, and the next check shows that
  // reading does not create it.
  EXPECT_TRUE(drex_host::ReadConfigRecords(file_).empty()) << "a missing file";
  EXPECT_FALSE(fs::exists(file_));

  // 130 bytes: the last 50 count as a record, padded with NUL.
  WriteWholeFile(file_, kAnn + kCid.substr(0, 50));
  // 130 / 80 = 1.625 rounds to 2 records. The second has 50 bytes from the file and 30 NULs, not
  // the spaces that pad a written record.
  EXPECT_EQ(Bytes(drex_host::ReadConfigRecords(file_)),
            (std::vector<std::string>{kAnn, kCid.substr(0, 50) + std::string(30, '\0')}));
  // 100 bytes: the last 20 do not.
  WriteWholeFile(file_, kAnn + kCid.substr(0, 20));
  // 100 / 80 = 1.25 rounds to 1, so the 20 bytes after the first record are dropped.
  EXPECT_EQ(Bytes(drex_host::ReadConfigRecords(file_)), std::vector<std::string>{kAnn});

  // Unlike a missing file, a path that exists but cannot be read as a file is an error, and its
  // message has to contain the path.
  try {
    drex_host::ReadConfigRecords(dir_.path());
    ADD_FAILURE() << "a directory read as a file";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find(dir_.path().string()), std::string::npos)
        << error.what();
  }
}

// The configuration file is its user's alone, whatever the umask.
TEST_F(ConfigEditorTest, AppendCreatesAMissingFileForItsUserAlone) {
  // With no bits masked, the mode found below is the one the append itself asked for. A stricter
  // mask could hide a mode that is too wide. The mask belongs to the whole process, so it is put
  // back before the checks.
  const mode_t old_mask = ::umask(0);
  drex_host::AppendConfigRecord(file_, drex_host::PlayerRecord("BOB"));
  ::umask(old_mask);
  EXPECT_EQ(ReadWholeFile(file_), kBob);
  struct stat status {};
  ASSERT_EQ(::stat(file_.c_str(), &status), 0);
  // The mask 07777 drops the file type bits from st_mode and keeps the permissions along with the
  // set-id and sticky bits, so none of those may be set either.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(ConfigEditorTest, AppendToAFileThatCannotGrowNamesTheFile) {
  // On Linux this device accepts an open but fails writes with ENOSPC, which gives a full disk
  // without filling one. Systems without it skip the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    drex_host::AppendConfigRecord("/dev/full", drex_host::PlayerRecord("BOB"));
    ADD_FAILURE() << "the write to a full device went through";
  } catch (const HostError& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("cannot write /dev/full: ") + std::strerror(ENOSPC));
  }
}

// The file before an edit (nullopt: missing), the edit, and the whole file after it.
struct EditCase {
  const char* what;
  // nullopt and an empty string are different starts: the first leaves no file at all, the second
  // creates one of zero bytes.
  std::optional<std::string> before;
  std::function<void(const fs::path&)> edit;
  std::string after;
};

class ConfigEditTest : public testing::TestWithParam<EditCase> {
 protected:
  test_support::TempDir dir_;
  const fs::path file_ = dir_.path() / "DREX-CFG.DAT";
};

// Runs for both tables below. Comparing the whole file also catches a neighbouring record that was
// disturbed, or leftover bytes after the last one.
TEST_P(ConfigEditTest, WritesWholeRecordsInTheirPlaces) {
  const EditCase& c = GetParam();
  if (c.before) WriteWholeFile(file_, *c.before);
  c.edit(file_);
  EXPECT_EQ(ReadWholeFile(file_), c.after);
}

void AppendBob(const fs::path& file) {
  drex_host::AppendConfigRecord(file, drex_host::PlayerRecord("BOB"));
}
// The replacement is a record of kind A, and the kind looked for is taken from it: there is no
// separate argument for it.
void SetFirstKim(const fs::path& file) {
  drex_host::SetFirstRecordOfKind(file, drex_host::LocalUserRecord("KIM"));
}

const std::string kOldFaces = mail_records::ConfigRecord('P', "\\OLD\\");
const std::string kFaces = mail_records::ConfigRecord('P', "\\FACES\\");
const std::string kPics = mail_records::ConfigRecord('P', "D:\\PICS\\");
const std::string kZed = mail_records::LocalUserRecord("ZED");
const std::string kMusicOff = mail_records::OptionRecord("OFF");
const std::string kMusicOn = mail_records::OptionRecord("ON");
// Two P records and two A records, so that rewriting the first or the last of a kind gives
// different files. The other records show that nothing else moves.
const std::string kSettings = Joined({kOldFaces, kAnn, kMusicOff, kFaces, kZed, kBob});

// A new record starts at the rounded count times 80. For the short tail that is byte 80, so a
// 100-byte file ends at 160; for the long tail it is byte 160, so bytes 130 to 159 become the gap.
const EditCase kAppendCases[] = {
    {"missing file", std::nullopt, AppendBob, kBob},
    {"empty file", "", AppendBob, kBob},
    {"after whole records", kAnn + kCid, AppendBob, kAnn + kCid + kBob},
    // 100 bytes count 1 record: the 20-byte tail is overwritten.
    {"over a short tail", kAnn + kCid.substr(0, 20), AppendBob, kAnn + kBob},
    // 130 bytes count 2: the 50-byte tail stays and the gap up to record 3 reads as NUL.
    {"after a long tail", kAnn + kCid.substr(0, 50), AppendBob,
     kAnn + kCid.substr(0, 50) + std::string(30, '\0') + kBob},
    // A half record rounds to the even count: 120 bytes count 2, 200 count 2, 40 count 0.
    {"after a half tail rounded up", kAnn + kCid.substr(0, 40), AppendBob,
     kAnn + kCid.substr(0, 40) + std::string(40, '\0') + kBob},
    {"over a half tail rounded down", kAnn + kZed + kCid.substr(0, 40), AppendBob,
     kAnn + kZed + kBob},
    {"over a lone half record", kCid.substr(0, 40), AppendBob, kBob},
};

// A set replaces a record where it stands, or appends when the counted records hold none of that
// kind. The uncounted and the counted partial A both end as 160 bytes, but the first gets there by
// appending at byte 80 and the second by rewriting record 2.
const EditCase kSetCases[] = {
    {"first A rewritten", kSettings, SetFirstKim,
     Joined({kOldFaces, kKim, kMusicOff, kFaces, kZed, kBob})},
    {"first O rewritten", kSettings,
     [](const fs::path& file) {
       drex_host::SetFirstRecordOfKind(file, drex_host::MusicRecord("ON"));
     },
     Joined({kOldFaces, kAnn, kMusicOn, kFaces, kZed, kBob})},
    {"last P rewritten", kSettings,
     [](const fs::path& file) {
       // The P to change is record 4, at byte 240; the one in record 1 must keep its old
       // directory.
       drex_host::SetLastRecordOfKind(file, drex_host::FaceDirectoryRecord("D:\\PICS\\"));
     },
     Joined({kOldFaces, kAnn, kMusicOff, kPics, kZed, kBob})},
    {"missing file", std::nullopt, SetFirstKim, kKim},
    // An A in a tail the count rounds away is not seen: the new record is appended over it.
    {"appended over an uncounted A", kBob + kAnn.substr(0, 20), SetFirstKim, kBob + kKim},
    // A counted partial A is rewritten as a whole record.
    {"counted partial A rewritten", kBob + kAnn.substr(0, 50), SetFirstKim, kBob + kKim},
    {"no P appended", kAnn + kBob,
     [](const fs::path& file) {
       // Neither record is a P, so the new one goes after them at byte 160.
       drex_host::SetLastRecordOfKind(file, drex_host::FaceDirectoryRecord("D:\\PICS\\"));
     },
     kAnn + kBob + kPics},
};

INSTANTIATE_TEST_SUITE_P(ConfigAppend, ConfigEditTest, testing::ValuesIn(kAppendCases),
                         test_support::NameFromWhat());
INSTANTIATE_TEST_SUITE_P(ConfigSetKind, ConfigEditTest, testing::ValuesIn(kSetCases),
                         test_support::NameFromWhat());

// A record is flagged only if its kind, its whole name and its in-use flag N all match. The
// returned number counts the records changed by this call, not those that carry the name.
TEST_F(ConfigEditorTest, MarksOnlyMatchingRecordsInUseOfThatKind) {
  // A player whose record holds bytes after the name: flagging leaves them.
  const std::string bob_with_rest =
      mail_records::ConfigRecord('R', "N" + mail_records::Padded("BOB", 25) + "KEEP");
  // Already flagged Y, so it is not counted again.
  const std::string bob_deleted = mail_records::PlayerRecord("BOB", 'Y');
  // A flag that is neither N nor Y does not count as in use: the record is left with its X.
  const std::string bob_odd_flag = mail_records::PlayerRecord("BOB", 'X');
  const std::string bob_face = mail_records::FaceRecord("BOB", "BOB");
  // Starts with the name looked for, which is not enough: the comparison covers the whole field.
  const std::string bobby = mail_records::PlayerRecord("BOBBY");
  // Upper and lower case are different names here.
  const std::string bob_lower = mail_records::PlayerRecord("bob");
  const std::string board_e = mail_records::MailSystemRecord('E', "MYBBS", "QWK", "001");
  const std::string board_t = mail_records::MailSystemRecord('T', "MYBBS", "QWK", "001");
  // Byte 0 is the kind and byte 1 the flag. The record is taken by value, so the original stays
  // available for the file's starting content.
  auto flagged = [](std::string record) { return record.replace(1, 1, "Y"); };

  WriteWholeFile(file_, Joined({bob_with_rest, bob_deleted, bob_face, bobby, bob_lower,
                                bob_odd_flag, kBob, board_e, board_t}));
  // The two are the first record and kBob, at opposite ends of the players, so the search does not
  // stop at its first match.
  EXPECT_EQ(drex_host::MarkRecordsDeleted(file_, 'R', kRecordName, "BOB"), 2);
  EXPECT_EQ(ReadWholeFile(file_),
            Joined({flagged(bob_with_rest), bob_deleted, bob_face, bobby, bob_lower, bob_odd_flag,
                    flagged(kBob), board_e, board_t}));

  // Both boards share the packet name; only the one of kind E may change.
  EXPECT_EQ(drex_host::MarkRecordsDeleted(file_, 'E', kPacketName, "MYBBS"), 1);
  // The first call turned both flags to Y, so no matching record is left in use and the file stays
  // the same.
  EXPECT_EQ(drex_host::MarkRecordsDeleted(file_, 'R', kRecordName, "BOB"), 0) << "again";
  EXPECT_EQ(ReadWholeFile(file_),
            Joined({flagged(bob_with_rest), bob_deleted, bob_face, bobby, bob_lower, bob_odd_flag,
                    flagged(kBob), flagged(board_e), board_t}));

  // Text position 1 of a local-user record is its name's first letter, not a flag.
  WriteWholeFile(file_, mail_records::LocalUserRecord("NED"));
  // The record begins with ANED, so its byte 1 happens to be N, like an in-use flag. Flagging it
  // would turn the name into YED; the call has to throw and leave the file alone.
  EXPECT_THROW(drex_host::MarkRecordsDeleted(file_, 'A', kFirstMatchText, "NED"), HostError);
  EXPECT_EQ(ReadWholeFile(file_), mail_records::LocalUserRecord("NED"));

  fs::remove(file_);
  EXPECT_EQ(drex_host::MarkRecordsDeleted(file_, 'R', kRecordName, "BOB"), 0);
  EXPECT_FALSE(fs::exists(file_)) << "a missing file is left missing";
}

// An edit run where files cannot grow past `limit` bytes (a full disk); the process's exit
// status: 0 after a HostError, 1 when the edit went through, 2 after any other exception.
int ExitOfEditUnderSizeLimit(rlim_t limit, const std::function<void()>& edit) {
  // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot be
  // raised again without privilege. A child keeps both away from the tests that follow.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const rlimit size_limit{limit, limit};
    // Status 3 keeps a limit that could not be set apart from the three outcomes of the edit. The
    // child leaves through _exit throughout, so it neither returns into the test runner nor runs
    // the parent's destructors and exit handlers.
    if (::setrlimit(RLIMIT_FSIZE, &size_limit) != 0) ::_exit(3);
    try {
      edit();
      ::_exit(1);
    } catch (const HostError&) {
      ::_exit(0);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  // The result is -1 when the fork or the wait fails, or when the child was ended by a signal.
  // None of these can be mistaken for the 0 that the test expects.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct FullDiskCase {
  const char* what;
  std::optional<std::string> before;  // nullopt: missing
  // Counts from the start of the file, not from the start of the write. With 120, an append at
  // byte 80 has room for 40 of its 80 bytes; with 140, a rewrite at byte 80 has room for 60.
  rlim_t limit;
  std::function<void(const fs::path&)> edit;
};

class ConfigFullDiskTest : public testing::TestWithParam<FullDiskCase> {
 protected:
  test_support::TempDir dir_;
  const fs::path file_ = dir_.path() / "DREX-CFG.DAT";
};

// The starting file is written by the parent, before the limit exists, and is read back by the
// parent after the child has ended.
TEST_P(ConfigFullDiskTest, LeavesTheFileAsItWas) {
  const FullDiskCase& c = GetParam();
  if (c.before) WriteWholeFile(file_, *c.before);
  // Only 0 passes: the edit has to report the failure as a HostError, not succeed or throw
  // something else.
  EXPECT_EQ(ExitOfEditUnderSizeLimit(c.limit, [&] { c.edit(file_); }), 0);
  if (c.before) {
    // The old length counts as well as the content: a short tail that was partly overwritten has
    // to be back, with nothing after it.
    EXPECT_EQ(ReadWholeFile(file_), *c.before);
  } else {
    // A file created by the failed append must be gone again, not left empty or partly written.
    EXPECT_FALSE(fs::exists(file_));
  }
}

// Each edit writes part of its record before the limit stops it.
const FullDiskCase kFullDiskCases[] = {
    {"append to a missing file", std::nullopt, 40, AppendBob},
    {"append over a short tail", kAnn + kCid.substr(0, 20), 120, AppendBob},
    {"append after a long tail", kAnn + kCid.substr(0, 50), 200, AppendBob},
    {"rewrite of a counted partial record", kBob + kAnn.substr(0, 50), 140, SetFirstKim},
};

INSTANTIATE_TEST_SUITE_P(Config, ConfigFullDiskTest, testing::ValuesIn(kFullDiskCases),
                         test_support::NameFromWhat());

TEST_F(ConfigEditorTest, DescribesEveryRecordGroupedByKind) {
  EXPECT_EQ(drex_host::DescribeConfigRecords({}), "no records\n");

  // The kinds are mixed on purpose, so that grouping changes the order. The NUL in the last but
  // one record is added as a separate character, because a literal converted to a string would end
  // there.
  const std::vector<std::string> records = {
      kBob,
      mail_records::MailSystemRecord('E', "MYBBS", "QWK", "001", "PKZIP", "PKUNZIP", "My board"),
      kAnn,
      mail_records::ConfigRecord('X', "some text"),
      mail_records::ConfigRecord('C', "Y" + mail_records::Padded("CAT", 25) + "CAT"),
      mail_records::MailSystemRecord('T', "FIDO", "BLUEWAVE", "002", "ARJ", "UNARJ"),
      kMusicOn,
      kFaces,
      mail_records::FaceRecord("J\x8ERG", "JORG"),
      mail_records::PlayerRecord("EVE", '\x1B'),
      mail_records::ConfigRecord('\xE9', std::string("caf\xE9\x1B[2J a") + '\0' + "b"),
      kPics,
  };
  WriteWholeFile(file_, Joined(records));

  // Groups follow a fixed order with unknown kinds last, and records keep their file order inside
  // a group. The number is the position in the file counted from 1, so kBob is record 1 although
  // it is listed near the end. Flag N adds nothing, Y adds "(deleted)" and another value is shown
  // as it is. Control bytes and bytes above ASCII appear as \x and two hex digits, so the escape
  // sequence in record 11 cannot act on a terminal.
  EXPECT_EQ(drex_host::DescribeConfigRecords(drex_host::ReadConfigRecords(file_)),
            "local user      A  record  3: ANN\n"
            "music           O  record  7: ON\n"
            "face directory  P  record  8: \\FACES\\\n"
            "face directory  P  record 12: D:\\PICS\\\n"
            "face            C  record  5: CAT = CAT.FCE (deleted)\n"
            "face            C  record  9: J\\x8ERG = JORG.FCE\n"
            "mail system     E  record  2: MYBBS    QWK        001 PKZIP    PKUNZIP  My board\n"
            "mail system     T  record  6: FIDO     BLUEWAVE   002 ARJ      UNARJ\n"
            "player          R  record  1: BOB\n"
            "player          R  record 10: EVE (flag '\\x1B')\n"
            "unknown kind    X  record  4: some text\n"
            "unknown kind    \\xE9  record 11: caf\\xE9\\x1B[2J a\\x00b\n");
}

}  // namespace
