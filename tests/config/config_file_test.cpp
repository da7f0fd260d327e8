/*
 * Checks the code that reads and edits the configuration file by running it on a real file in a
 * temporary drive. A test builds the file as raw 80-byte records, calls a loader or an editing
 * function, then compares the shared lists or the file's bytes with values written out by hand.
 * The loaders share ConfigList, ConfigListRecNo, ConfigListKind and ConfigListCount, so one load
 * must be checked before the next replaces it. Record numbers found by a load are what the rewrite
 * and delete calls take, so those tests load first and load again afterwards to see the effect.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/game_test.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;

// One record as the file holds it: kind, then the text space-padded to 79.
std::string Rec(char kind, std::string_view text) {
  std::string bytes(1, kind);
  bytes += text;
  // Cuts as well as pads: a text over 79 characters loses its end, so the records behind it stay
  // on 80-byte boundaries.
  bytes.resize(kConfigRecordLength, ' ');
  return bytes;
}

// The flag is the first byte of the text, so the name starts at the third byte of the record. 'N'
// marks a player the loader lists; 'Y' marks a deleted one.
std::string Player(char flag, std::string_view name) {
  std::string text(1, flag);
  text += name;
  return Rec('R', text);
}

// Longer text is cut to the width, so a field built here cannot push the next one out of place.
std::string Pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// Loaded names keep their trailing blanks, so expected values need the full 25 characters to
// compare equal.
std::string Name(std::string_view name) {
  return Pad(name, 25);
}

// The file cut into 80-byte records, so that a failed comparison shows which record differs.
std::vector<std::string> Records(const std::string& bytes) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes.size(); at += kConfigRecordLength) {
    // At the end of the data substr returns what is left, so a file with a partial last record
    // gives a short last element and the comparison fails.
    records.push_back(bytes.substr(at, kConfigRecordLength));
  }
  return records;
}

// A fresh DOS drive with an empty \DREX directory, and fresh shared state.
class ConfigFileTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Just the directory is made; a test that writes no file starts with DREX-CFG.DAT missing.
    fs::create_directory(drive_ / "DREX");
  }

  fs::path ConfigPath() const { return drive_ / "DREX" / "DREX-CFG.DAT"; }
  void WriteConfig(const std::string& bytes) const {
    // Each call replaces the whole file. The temporary stream closes at the end of the statement,
    // so the bytes are in place before the code under test opens the file; binary mode keeps them
    // unchanged.
    std::ofstream(ConfigPath(), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string ConfigBytes() const {
    std::ifstream in(ConfigPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Members are initialised in the order declared: the directory must exist before its path is
  // taken, and the path before the environment variable is set from it.
  test_support::TempDir drive_dir_;
  const fs::path drive_ = drive_dir_.path();
  test_support::ScopedEnv drive_env_{"DROPLINE_DRIVE", drive_.string()};
};

// The exact halves show the rule: 40 bytes are 0.5 records and give 0, 120 are 1.5 and give 2, 200
// are 2.5 and give 2, 280 are 3.5 and give 4. One byte past a half, as with 41 or 201, rounds up.
TEST(ConfigRecordCount, RoundsToNearestWithHalvesToEven) {
  struct Case {
    long bytes;
    long records;
  };
  const Case cases[] = {{0, 0},   {39, 0},  {40, 0},  {41, 1},  {80, 1},  {119, 1},
                        {120, 2}, {160, 2}, {200, 2}, {201, 3}, {280, 4}, {8000, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(ConfigRecordCount(c.bytes), c.records) << c.bytes << " bytes";
  }
}

TEST_F(ConfigFileTest, MissingFileIsCreatedEmptyAndEveryReaderYieldsBlanks) {
  // Set beforehand so that the check after LoadFaceDirectory can tell "left alone" from "blanked".
  FaceDirectory = "FACES\\";
  LoadPlayerList();
  EXPECT_TRUE(fs::exists(ConfigPath()));
  EXPECT_EQ(fs::file_size(ConfigPath()), 0u);
  EXPECT_EQ(ConfigListCount, 0);
  // Index 0 is unused, so a list of 100 entries has 101 elements and the face list of 110 has 111.
  ASSERT_EQ(ConfigList.size(), 101u);
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(ConfigList[i], std::string(25, ' ')) << i;
    EXPECT_EQ(ConfigListRecNo[i], 0) << i;
  }

  LoadFaceList();
  EXPECT_EQ(ConfigListCount, 0);
  ASSERT_EQ(ConfigList.size(), 111u);
  ASSERT_EQ(ConfigListRecNo.size(), 111u);
  // 34 is 25 for the name, a dot and 8 for the file's base name; an unused entry is blank even
  // where the dot would stand.
  EXPECT_EQ(ConfigList[110], std::string(34, ' '));

  LoadMailSystemList();
  EXPECT_EQ(ConfigListCount, 0);
  ASSERT_EQ(ConfigList.size(), 101u);
  EXPECT_EQ(ConfigList[1], std::string(62, ' '));
  EXPECT_EQ(ConfigListKind[100], " ");

  EXPECT_EQ(ReadFirstRecordText('A'), std::string(25, ' '));
  ReadMusicSetting();
  EXPECT_EQ(MusicSetting, std::string(25, ' '));
  LoadFaceDirectory();
  EXPECT_EQ(FaceDirectory, "FACES\\");
  EXPECT_EQ(fs::file_size(ConfigPath()), 0u);
}

TEST_F(ConfigFileTest, DeletedPlayerStaysAndTheNewOneIsAppended) {
  // Bytes after the name in the deleted record must not survive the delete.
  WriteConfig(Rec('A', "SYSOP") + Player('N', Name("ALICE") + "JUNK") + Player('N', "BOB"));
  LoadPlayerList();
  ASSERT_EQ(ConfigListCount, 2);
  // The list index and the record number differ: ALICE is entry 1 but record 2, because the SYSOP
  // record comes first.
  DeletePlayerRecord(ConfigListRecNo[1]);
  AppendPlayerRecord("CAROL");

  EXPECT_EQ(Records(ConfigBytes()), Records(Rec('A', "SYSOP") + Player('Y', "ALICE") +
                                            Player('N', "BOB") + Player('N', "CAROL")));
  LoadPlayerList();
  EXPECT_EQ(ConfigListCount, 2);
  EXPECT_EQ(ConfigList[1], Name("BOB"));
  EXPECT_EQ(ConfigListRecNo[1], 3);
  EXPECT_EQ(ConfigList[2], Name("CAROL"));
  EXPECT_EQ(ConfigListRecNo[2], 4);
  EXPECT_EQ(ConfigList[3], Name(""));
}

TEST_F(ConfigFileTest, RenameKeepsRecordNumberAndPlaceAndCutsTheName) {
  WriteConfig(Player('N', "ANN") + Player('Y', "GONE") + Player('N', "BEN") + Player('N', "CY"));
  LoadPlayerList();
  // The deleted GONE keeps its record but gets no list entry, so BEN is entry 2 and record 3.
  ASSERT_EQ(ConfigListRecNo[2], 3);
  // 30 characters: only the first 25 may reach the record.
  RewritePlayerRecord(ConfigListRecNo[2], "BENJAMIN BARTHOLOMEW SMITH");

  EXPECT_EQ(Records(ConfigBytes()),
            Records(Player('N', "ANN") + Player('Y', "GONE") +
                    Player('N', "BENJAMIN BARTHOLOMEW SMIT") + Player('N', "CY")));
  LoadPlayerList();
  EXPECT_EQ(ConfigListCount, 3);
  EXPECT_EQ(ConfigList[2], "BENJAMIN BARTHOLOMEW SMIT");
  EXPECT_EQ(ConfigListRecNo[2], 3);
  EXPECT_EQ(ConfigList[3], Name("CY"));
}

TEST_F(ConfigFileTest, ListsStopAtTheirLimitsAndSkipDeletedRecords) {
  std::string players;
  for (int i = 1; i <= 101; ++i) {
    players += Player('N', std::string("P") + std::to_string(i));
    // These two take records 51 and 52 without being listed, so P51 is entry 51 but record 53, and
    // P100 is record 102. P101 is one past the limit and must be dropped.
    if (i == 50) players += Player('Y', "DELETED") + Player(' ', "BLANKFLAG");
  }
  WriteConfig(players);
  LoadPlayerList();
  EXPECT_EQ(ConfigListCount, 100);
  EXPECT_EQ(ConfigList[51], Name("P51"));
  EXPECT_EQ(ConfigListRecNo[51], 53);
  EXPECT_EQ(ConfigList[100], Name("P100"));
  EXPECT_EQ(ConfigListRecNo[100], 102);
  EXPECT_EQ(ConfigList.size(), 101u);

  std::string faces;
  for (int i = 1; i <= 111; ++i) {
    faces += Rec('C', std::string("N") + Name(std::string("F") + std::to_string(i)) + "PIC");
  }
  WriteConfig(faces);
  LoadFaceList();
  EXPECT_EQ(ConfigListCount, 110);
  EXPECT_EQ(ConfigList[110], Name("F110") + ".PIC     ");
  EXPECT_EQ(ConfigListRecNo[110], 110);

  // Loading the player list again shrinks the lists back to 0..100.
  LoadPlayerList();
  EXPECT_EQ(ConfigList.size(), 101u);
  EXPECT_EQ(ConfigListRecNo.size(), 101u);
  // The file now holds face records alone, so no player is found and the earlier face entries must
  // not be counted.
  EXPECT_EQ(ConfigListCount, 0);
}

// The read system calls this process has made so far, from /proc/self/io; -1 where the kernel
// does not tell.
long ReadCallsSoFar() {
  // The count covers the whole process, so it has meaning only as a difference between two calls.
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// A registry of many thousand records is read in large blocks, not with a read per record (a
// 1 GiB file took 24 s before the panel appeared).
TEST_F(ConfigFileTest, ALargeFileIsReadInLargeBlocks) {
  constexpr int kRecords = 40000;
  std::string bytes;
  bytes.reserve(kRecords * kConfigRecordLength);
  // The loop makes 39998 fillers and the two records sought come last, making 40000, so neither
  // reader can finish early.
  for (int i = 1; i < kRecords - 1; ++i) bytes += Rec('X', "FILLER " + std::to_string(i));
  bytes += Rec('P', "FACES\\") + Rec('A', "LAST ONE");
  WriteConfig(bytes);
  const long before = ReadCallsSoFar();
  if (before < 0) GTEST_SKIP() << "/proc/self/io does not count read calls here";
  LoadFaceDirectory();
  const std::string user = ReadFirstRecordText('A');
  const long reads = ReadCallsSoFar() - before;
  EXPECT_EQ(FaceDirectory, "FACES\\");
  EXPECT_EQ(user, Name("LAST ONE"));
  // Two passes over 40000 records: a few dozen block reads at most, not 80000.
  EXPECT_LT(reads, 200) << reads << " read calls";
}

TEST_F(ConfigFileTest, FaceEntryIsNameDotBaseName) {
  WriteConfig(Player('N', "JO") + Rec('C', "N" + Name("JO SMITH") + "JOFACE12EXTRA") +
              Rec('C', "Y" + Name("OLD") + "OLDFACE"));
  LoadFaceList();
  ASSERT_EQ(ConfigListCount, 1);
  // The base name is cut to 8 characters, so EXTRA is lost. It starts at offset 26, behind the
  // 25-character name and the dot.
  EXPECT_EQ(ConfigList[1], "JO SMITH                 .JOFACE12");
  EXPECT_EQ(ConfigList[1].size(), 34u);
  EXPECT_EQ(ConfigList[1].substr(26, 8), "JOFACE12");
  EXPECT_EQ(ConfigListRecNo[1], 2);
}

TEST_F(ConfigFileTest, LastFaceDirectoryRecordWinsAndFirstMatchesWin) {
  WriteConfig(Rec('O', "MUSIC ON") + Rec('P', "C:\\FIRST\\") + Rec('A', "FIRST USER") +
              Rec('P', "C:\\DREX\\FACES\\   ") + Rec('A', "SECOND USER") + Rec('O', "OFF") +
              Rec('Z', "C:\\NOT\\"));
  LoadFaceDirectory();
  // The later "P" record replaces the earlier one, and the blanks behind its last backslash are
  // trimmed.
  EXPECT_EQ(FaceDirectory, "C:\\DREX\\FACES\\");
  EXPECT_EQ(ReadFirstRecordText('A'), Name("FIRST USER"));
  ReadMusicSetting();
  EXPECT_EQ(MusicSetting, Name("MUSIC ON"));

  // Only positions 1..25 count, and a file without a "P" record leaves the directory alone.
  WriteConfig(Rec('A', "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
  EXPECT_EQ(ReadFirstRecordText('A'), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  LoadFaceDirectory();
  EXPECT_EQ(FaceDirectory, "C:\\DREX\\FACES\\");
}

// Kind, flag, packet name, format, mail code, packer, unpacker, description.
std::string MailRecord(char kind, char flag, std::string_view description) {
  // Kind, flag and the fixed fields fill 2 + 8 + 10 + 3 + 8 + 8 = 39 bytes, so the description
  // starts at offset 39.
  return Rec(kind, std::string(1, flag) + Pad("HOMEPKT", 8) + Pad("QWK", 10) + "HB1" +
                       Pad("PKZIP", 8) + Pad("PKUNZIP", 8) + std::string(description));
}

TEST_F(ConfigFileTest, MailSystemLineAndKinds) {
  WriteConfig(MailRecord('E', 'N', "HOME BBS") + MailRecord('T', 'Y', "DELETED") +
              MailRecord('T', 'N', "wORLD NET") + Player('N', "SOMEBODY"));
  LoadMailSystemList();
  ASSERT_EQ(ConfigListCount, 2);
  // Fields are parted by one blank and the description is put in lower case after its first
  // letter. It starts at offset 42 and takes the last 20 of the 62 characters.
  EXPECT_EQ(ConfigList[1], "HOMEPKT  QWK        HB1 PKZIP    PKUNZIP  Home bbs            ");
  EXPECT_EQ(ConfigList[1].size(), 62u);
  EXPECT_EQ(ConfigList[2], "HOMEPKT  QWK        HB1 PKZIP    PKUNZIP  World net           ");
  EXPECT_EQ(ConfigListKind[1], "E");
  EXPECT_EQ(ConfigListKind[2], "T");
  EXPECT_EQ(ConfigListKind[3], " ");
  EXPECT_EQ(ConfigListRecNo[2], 3);
  EXPECT_EQ(ConfigList[3], std::string(62, ' '));
}

TEST_F(ConfigFileTest, RawBytesAndUnknownKindsLoadAsTheyStand) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the name; a plain C string would end there.
  const std::string oddName = "\x81ML\0UT\xFF"s;
  // An e-acute (0x82) and a capital E-acute (0x90) in code page 437 keep their bytes.
  const std::string oddDescription = "\x90"s + "COLE \x82T\xC9";
  WriteConfig(Rec('\0', "NZERO KIND") + Rec('\xE9', "NHIGH KIND") + Rec('r', "NLOWER") +
              Player('N', oddName) + Player('\0', "NUL FLAG") +
              MailRecord('E', 'N', oddDescription));
  LoadPlayerList();
  // The unknown kinds, the lower-case 'r' and the NUL flag are passed over, leaving record 4.
  ASSERT_EQ(ConfigListCount, 1);
  EXPECT_EQ(ConfigList[1], Name(oddName));
  EXPECT_EQ(ConfigListRecNo[1], 4);

  LoadMailSystemList();
  ASSERT_EQ(ConfigListCount, 1);
  // Only ASCII letters change case. The literal is split after \x90 because the c that follows
  // would be read as another hex digit.
  EXPECT_EQ(ConfigList[1].substr(42), Pad("\x90"s + "cole \x82t\xC9", 20));
}

TEST_F(ConfigFileTest, PartialLastRecordReadsWithNulBytes) {
  // 1.5 records: the count rounds up, so the half mail record is listed, its missing
  // description bytes as NUL.
  WriteConfig(Player('N', "WHOLE") + MailRecord('T', 'N', "DESCRIPTION").substr(0, 40));
  LoadMailSystemList();
  ASSERT_EQ(ConfigListCount, 1);
  // The 40 bytes kept hold 39 of fixed fields and the D, so the other 19 description characters
  // are NUL, not blanks.
  EXPECT_EQ(ConfigList[1], "HOMEPKT  QWK        HB1 PKZIP    PKUNZIP  D" + std::string(19, '\0'));
  EXPECT_EQ(ConfigListRecNo[1], 2);
}

// Appending goes after the last record that the rounded count sees.
struct AppendCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* label;
  std::string before;
  std::string after;
};

class AppendAfterRoundedCount : public ConfigFileTest,
                                public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendAfterRoundedCount, WritesRecordCountPlusOne) {
  WriteConfig(GetParam().before);
  AppendPlayerRecord("NEW");
  EXPECT_EQ(Records(ConfigBytes()), Records(GetParam().after));
}

// Exactly half a record, so the file lengths below fall on the ties of the rounding.
const std::string kHalf = std::string(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lengths, AppendAfterRoundedCount,
    ::testing::Values(AppendCase{"Empty", "", Player('N', "NEW")},
                      // 40 bytes count 0 records: the new record replaces them.
                      AppendCase{"HalfRecord", kHalf, Player('N', "NEW")},
                      // 120 bytes count 2: the half record is kept and read on with NUL bytes.
                      AppendCase{
                          "OneAndAHalf", Player('N', "A") + kHalf,
                          Player('N', "A") + kHalf + std::string(40, '\0') + Player('N', "NEW")},
                      // 200 bytes count 2: the half third record is overwritten.
                      AppendCase{"TwoAndAHalf", Player('N', "A") + Player('N', "B") + kHalf,
                                 Player('N', "A") + Player('N', "B") + Player('N', "NEW")}),
    [](const ::testing::TestParamInfo<AppendCase>& param_info) { return param_info.param.label; });

TEST_F(ConfigFileTest, MissingDrexDirectoryIsFatalForEveryOperation) {
  // A missing file is created, but a missing directory is not, so no operation can open the file.
  fs::remove_all(drive_ / "DREX");
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"LoadPlayerList", [] { LoadPlayerList(); }},
      {"LoadFaceList", [] { LoadFaceList(); }},
      {"LoadMailSystemList", [] { LoadMailSystemList(); }},
      {"LoadFaceDirectory", [] { LoadFaceDirectory(); }},
      {"ReadFirstRecordText", [] { ReadFirstRecordText('A'); }},
      {"ReadMusicSetting", [] { ReadMusicSetting(); }},
      {"AppendPlayerRecord", [] { AppendPlayerRecord("X"); }},
      {"RewritePlayerRecord", [] { RewritePlayerRecord(1, "X"); }},
      {"DeletePlayerRecord", [] { DeletePlayerRecord(1); }},
  };
  for (const auto& [label, operation] : operations) {
    try {
      operation();
      // Records the failure without leaving the loop, so the remaining operations are still tried.
      ADD_FAILURE() << label << " did not fail";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, "Path not found") << label;
      // The error carries the DOS path, not the temporary directory that stands in for the drive.
      EXPECT_EQ(error.path, "\\DREX\\DREX-CFG.DAT") << label;
    }
  }
  EXPECT_FALSE(fs::exists(drive_ / "DREX"));
}

}  // namespace
