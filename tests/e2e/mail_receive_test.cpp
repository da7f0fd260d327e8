// Mail runs that receive a game in progress, through the real binary: the incoming record and
// the configuration are written by hand into the play directory's DREX folder, the run is
// started with a command-line argument, and what it shows, plays and leaves in DREX-OUT.DAT is
// checked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "board/board_geometry.h"
#include "support/case_names.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/run_game.h"
#include "support/temp_drive.h"
#include "support/tune_logs.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using mail_records::Body;
using mail_records::FaceRecord;
using mail_records::GameText;
using mail_records::LocalUserRecord;
using mail_records::OptionRecord;
using test_support::PixelOf;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

// The slots' colours: light red, yellow, light green, light cyan.
constexpr int kSlotColour[5] = {kBlack, kLightRed, kYellow, kLightGreen, kLightCyan};

using test_support::kWinTuneLog;

const std::string kWarning = "Warning!  Current player not entered.  Try again (Y/N)";

using mail_records::kIncomingFields;
using mail_records::kOutgoingFields;

using test_support::CellColour;

// Every cell of the board against rows 1..8 written as in the game text ('0' empty).
void ExpectBoard(const platform::Page& page, const std::array<std::string, 8>& rows) {
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= 10; ++column) {
      const char owner =
          rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      EXPECT_EQ(CellColour(page, row, column), kSlotColour[owner - '0'])
          << "row " << row << " column " << column;
    }
  }
}

using test_support::BoxRow;

std::string Padded49(const std::string& text) {
  return mail_records::Padded(text, 49);
}

class MailReceive : public testing::Test {
 protected:
  fs::path Drex(const std::string& name) const { return play_ / ("DREX/" + name); }

  void Receive(const std::string& sender, const GameText& game) {
    incoming_ = mail_records::IncomingRecord(sender, mail_records::Text(game));
    test_support::WriteWholeFile(Drex("DREX-IN.DAT"), incoming_);
  }
  void Configure(const std::vector<std::string>& records) {
    config_ = mail_records::Joined(records);
    test_support::WriteWholeFile(Drex("DREX-CFG.DAT"), config_);
  }
  test_support::GameRun Run(const std::string& script,
                            const std::map<std::string, std::string>& env = {}) {
    return test_support::RunGame(play_.path(), script, env, {"./"}, {.timeout_seconds = 30});
  }
  // The game reads the host's files and never writes them.
  void ExpectHostFilesKept() {
    EXPECT_TRUE(test_support::RecordsEqual(
        incoming_, test_support::ReadWholeFile(Drex("DREX-IN.DAT")), kIncomingFields));
    EXPECT_EQ(test_support::ReadWholeFile(Drex("DREX-CFG.DAT")), config_);
  }

  test_support::PlayDirectory play_;
  std::string incoming_;
  std::string config_;
};

// ANN (slot 1) sends BOB, the local user, a move of a three-player game. Among the pieces are
// some that float above empty cells: the board is rebuilt by dropping each column's pieces
// from the bottom up, so they land on what lies below them, in their order.
GameText ThreePlayerMove() {
  GameText game;
  game.moves = "8";
  game.mode = "M";
  game.players = {{"ANN", 'Y'}, {"BOB", 'N'}, {"CARL", 'N'}};
  game.messages = {
      // Blanks at the start move the text left; the second line starts with a blank.
      {"ANN", "ALL",
       "   Hello everybody, this is the third round of our game and the board fills up fast"
       "Good luck!" +
           std::string(27, ' ')},
      {"ANN", "CARL", Body("This is only for Carl.")},
      {"ANN", "BOB", Body("Your move, Bob.", "", "   See you.")},
  };
  game.board = {"0000000000", "0000000030", "0000000000", "0000000010",
                "0000002000", "0000000001", "0001000000", "2012300000"};
  game.last_move = "9";
  return game;
}
// The same board as the players see it.
const std::array<std::string, 8> kThreePlayerBoard = {"0000000000", "0000000000", "0000000000",
                                                      "0000000000", "0000000000", "0000000000",
                                                      "0001000030", "2012302011"};

struct OutgoingCase {
  const char* what;
  bool existing;  // a DREX-OUT.DAT of an earlier run lies in DREX
};

class ShownMove : public MailReceive, public testing::WithParamInterface<OutgoingCase> {};

TEST_P(ShownMove, ShowsThePanelThenTheRebuiltBoardAndWritesNothing) {
  Receive("ANN", ThreePlayerMove());
  Configure({FaceRecord("ANN", "CAT"), LocalUserRecord("BOB"), OptionRecord("MUSIC ON"),
             FaceRecord("BOB", "OWL")});
  const std::string earlier = std::string(700, 'e') + std::string(976, 'f');  // 1676 bytes
  if (GetParam().existing) test_support::WriteWholeFile(Drex("DREX-OUT.DAT"), earlier);

  const std::string panel_shot = ShotPath("panel");
  const std::string board_shot = ShotPath("board");
  const auto run = Run("shot " + panel_shot + "\nkey Enter\nshot " + board_shot + "\nkey Enter\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, "");

  const platform::Page panel = ReadShot(panel_shot);
  EXPECT_EQ(TextAt(panel, 9, 11, 19), "  M O V E");
  EXPECT_EQ(test_support::CellInk(panel, 9, 13), kLightGreen);
  EXPECT_EQ(TextAt(panel, 11, 9, 24), "Previous Moves 8");
  EXPECT_EQ(test_support::CellInk(panel, 11, 9), kLightGreen);
  EXPECT_EQ(test_support::CellInk(panel, 11, 24), kWhite);
  // The message to all, trimmed and cut into three rows, then BOB's; CARL's takes no rows.
  EXPECT_EQ(TextAt(panel, 13, 8, 47), "Hello everybody, this is the third round");
  EXPECT_EQ(TextAt(panel, 14, 8, 46), "of our game and the board fills up fast");
  EXPECT_EQ(TextAt(panel, 15, 8, 47), mail_records::Padded("Good luck!", 40));
  EXPECT_EQ(TextAt(panel, 16, 8, 47), mail_records::Padded("Your move, Bob.", 40));
  EXPECT_EQ(TextAt(panel, 18, 8, 45), mail_records::Padded("See you.", 38));
  EXPECT_EQ(test_support::CellInk(panel, 13, 8), kLightMagenta);
  EXPECT_EQ(test_support::CellInk(panel, 18, 8), kLightMagenta);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(test_support::RowText(panel, row).find("Carl"), std::string::npos) << "row " << row;
  }
  EXPECT_EQ(TextAt(panel, 21, 8, 33), "Press <ENTER> To Continue.");
  EXPECT_EQ(test_support::CellInk(panel, 21, 8), kWhite);
  // The tail to slot 1 at both its ends: two white lines, eight black, two white.
  for (const ScreenPoint end : {ScreenPoint{415, 70}, ScreenPoint{330, 120}}) {
    for (int j = 0; j <= 11; ++j) {
      const int expected = j <= 1 || j >= 10 ? kWhite : kBlack;
      EXPECT_EQ(PixelOf(panel, end.x, end.y + j), expected) << "x " << end.x << " y " << end.y + j;
    }
  }
  EXPECT_TRUE(test_support::PageMatchesGolden("mail-move-panel", panel));

  const platform::Page board = ReadShot(board_shot);
  ExpectBoard(board, kThreePlayerBoard);
  // The ring on the top piece of column 9 (row 7, where the piece of row 2 landed): 3 pixels
  // out across, 2 up and down, as a circle comes out on the screen's tall pixels; the middle
  // keeps the piece's colour, and the piece below it has no ring.
  const auto [x, y] = CellCentre(7, 9);
  for (const ScreenPoint ring :
       {ScreenPoint{x - 3, y}, ScreenPoint{x + 3, y}, ScreenPoint{x, y - 2}, ScreenPoint{x, y + 2},
        ScreenPoint{x - 2, y - 1}, ScreenPoint{x + 2, y + 1}}) {
    EXPECT_EQ(PixelOf(board, ring.x, ring.y), kBlack) << "x " << ring.x << " y " << ring.y;
  }
  for (const ScreenPoint piece : {ScreenPoint{x, y}, ScreenPoint{x, y - 1}, ScreenPoint{x - 2, y},
                                  ScreenPoint{x, y - 3}, ScreenPoint{x + 4, y}}) {
    EXPECT_EQ(PixelOf(board, piece.x, piece.y), kLightGreen) << "x " << piece.x << " y " << piece.y;
  }
  const auto [below_x, below_y] = CellCentre(8, 9);
  EXPECT_EQ(PixelOf(board, below_x - 3, below_y), kLightRed);
  EXPECT_EQ(BoxRow(board, 22), Padded49("ANN made this move, press any key"));
  EXPECT_EQ(BoxRow(board, 23), Padded49(""));
  EXPECT_TRUE(test_support::PageMatchesGolden("mail-move-board", board));

  ExpectHostFilesKept();
  if (GetParam().existing) {
    EXPECT_EQ(test_support::ReadWholeFile(Drex("DREX-OUT.DAT")), earlier);
  } else {
    EXPECT_FALSE(fs::exists(Drex("DREX-OUT.DAT")));
  }
}

INSTANTIATE_TEST_SUITE_P(MailReceive, ShownMove,
                         testing::Values(OutgoingCase{"no outgoing file", false},
                                         OutgoingCase{"an earlier outgoing file", true}),
                         test_support::NameFromWhat());

// A two-player game that ANN sends to BOB, the local user.
GameText TwoPlayerGame(const std::string& mode, const std::array<std::string, 8>& board) {
  GameText game;
  game.moves = "8";
  game.mode = mode;
  game.players = {{"ANN", 'Y'}, {"BOB", 'N'}};
  // A blank message takes no rows: BOB's comes first.
  game.messages = {{"ANN", "ALL", mail_records::kBlank}, {"ANN", "BOB", Body("Well played.")}};
  game.board = board;
  game.last_move = "6";
  return game;
}

// Four in a row for ANN in row 8, the board far from full.
const std::array<std::string, 8> kWonBoard = {"0000000000", "0000000000", "0000000000",
                                              "0000000000", "0000000000", "0000000000",
                                              "0022200000", "0211110000"};
// All 80 cells taken.
const std::array<std::string, 8> kFullBoard = {"1122112211", "2211221122", "1212121212",
                                               "2121212121", "1122112211", "2211221122",
                                               "1212121212", "2121212121"};

struct ResultCase {
  const char* what;
  const char* option;  // the "O" record's text
  bool full;
  std::string sound_log;
  std::string row22;  // the prompt box, columns 3..51
  std::string row23;
  const char* golden;  // or nullptr
};
class ShownResult : public MailReceive, public testing::WithParamInterface<ResultCase> {};

TEST_P(ShownResult, SaysWhoWonPlayingTuneOneUnlessTheBoardIsFull) {
  const ResultCase& c = GetParam();
  Receive("ANN", TwoPlayerGame("R", c.full ? kFullBoard : kWonBoard));
  Configure({OptionRecord(c.option), LocalUserRecord("BOB")});

  const std::string panel_shot = ShotPath("panel");
  const std::string board_shot = ShotPath("board");
  const auto run = Run("shot " + panel_shot + "\nkey Enter\nshot " + board_shot + "\nkey Enter\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.sound_log, c.sound_log);

  const platform::Page panel = ReadShot(panel_shot);
  EXPECT_EQ(TextAt(panel, 9, 11, 21), "R E S U L T");
  EXPECT_EQ(TextAt(panel, 13, 8, 47), mail_records::Padded("Well played.", 40));

  const platform::Page board = ReadShot(board_shot);
  ExpectBoard(board, c.full ? kFullBoard : kWonBoard);
  EXPECT_EQ(BoxRow(board, 22), c.row22);
  EXPECT_EQ(BoxRow(board, 23), c.row23);
  if (c.golden != nullptr) {
    EXPECT_TRUE(test_support::PageMatchesGolden(c.golden, board));
  }

  ExpectHostFilesKept();
  EXPECT_FALSE(fs::exists(Drex("DREX-OUT.DAT")));
}

// The full board's text is 50 characters before the name: the box breaks it after 49.
const std::string kDrawRow22 = Padded49("Game over.  The result is either a draw or");
const std::string kDrawRow23 = Padded49(" ANN WON.  Press any key");
const std::string kWonRow22 = Padded49("Game over.  ANN won.  Press any key");

INSTANTIATE_TEST_SUITE_P(MailReceive, ShownResult,
                         testing::Values(ResultCase{"music on, a win", "MUSIC ON", false,
                                                    kWinTuneLog, kWonRow22, Padded49(""),
                                                    "mail-result-board"},
                                         ResultCase{"music off, a win", "MUSIC OFF", false, "",
                                                    kWonRow22, Padded49(""), nullptr},
                                         ResultCase{"music on, a full board", "MUSIC ON", true, "",
                                                    kDrawRow22, kDrawRow23, nullptr},
                                         ResultCase{"music off, a full board", "MUSIC OFF", true,
                                                    "", kDrawRow22, kDrawRow23, nullptr}),
                         test_support::NameFromWhat());

// The local user is not among the game's players: the warning comes before anything of the
// game is shown, any key but Y and N asks again, and N abandons the turn with the cancel record,
// written over the start of an outgoing file that is there.
class NotAPlayer : public MailReceive, public testing::WithParamInterface<OutgoingCase> {};

TEST_P(NotAPlayer, OtherKeysAskAgainAndNWritesTheCancelRecord) {
  Receive("ANN", ThreePlayerMove());
  Configure({LocalUserRecord("DORA"), FaceRecord("ANN", "CAT")});
  std::string tail;  // bytes 1526..1675 of a longer outgoing file
  for (int i = 0; i < 150; ++i) tail += static_cast<char>('a' + i % 26);
  const std::string earlier = std::string(1526, 'e') + tail;
  if (GetParam().existing) test_support::WriteWholeFile(Drex("DREX-OUT.DAT"), earlier);

  const std::string first = ShotPath("first");
  const std::string again = ShotPath("again");
  const auto run = Run("shot " + first + "\nkey x\nshot " + again + "\nkey Enter\nkey n\n");
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  const platform::Page warning = ReadShot(first);
  EXPECT_EQ(BoxRow(warning, 22), Padded49(kWarning.substr(0, 49)));
  EXPECT_EQ(BoxRow(warning, 23), Padded49(kWarning.substr(49)));
  EXPECT_EQ(test_support::CellInk(warning, 22, 3), kYellow);
  EXPECT_TRUE(test_support::PageMatchesGolden("mail-warning", warning));
  EXPECT_TRUE(test_support::PagesEqual(warning, ReadShot(again)));

  const std::string expected =
      mail_records::CancelRecord() + (GetParam().existing ? tail : std::string());
  EXPECT_TRUE(test_support::RecordsEqual(
      expected, test_support::ReadWholeFile(Drex("DREX-OUT.DAT")), kOutgoingFields));
  ExpectHostFilesKept();
  EXPECT_EQ(run.sound_log, "");
}

INSTANTIATE_TEST_SUITE_P(MailReceive, NotAPlayer,
                         testing::Values(OutgoingCase{"no outgoing file", false},
                                         OutgoingCase{"a longer outgoing file", true}),
                         test_support::NameFromWhat());

// --mute before the prefix silences the win's tune that the configuration's music option asks
// for; the turn is the same otherwise.
TEST_F(MailReceive, MuteSilencesTheTunesOfAMailTurn) {
  Receive("ANN", TwoPlayerGame("R", kWonBoard));
  Configure({OptionRecord("MUSIC ON"), LocalUserRecord("BOB")});
  const std::string muted_shot = ShotPath("muted");
  const std::string sounding_shot = ShotPath("sounding");
  const std::string keys = "key Enter\nshot ";
  const auto muted = test_support::RunGame(play_.path(), keys + muted_shot + "\nkey Enter\n", {},
                                           {"--mute", "./"}, {.timeout_seconds = 30});
  ASSERT_EQ(muted.status, 0) << muted.stderr_text;
  EXPECT_EQ(muted.sound_log, "");
  const auto sounding = Run(keys + sounding_shot + "\nkey Enter\n");
  ASSERT_EQ(sounding.status, 0) << sounding.stderr_text;
  EXPECT_EQ(sounding.sound_log, kWinTuneLog);
  EXPECT_TRUE(test_support::PagesEqual(ReadShot(sounding_shot), ReadShot(muted_shot)));
  ExpectHostFilesKept();
}

// The window's title says what the mail turn does, from the first screen of the turn on; a
// sender's code page 437 letters show as the screen's font draws them.
struct TitleCase {
  const char* what;
  const char* mode;
  const char* keys;
  std::string title_log;
};
class MailTitle : public MailReceive, public testing::WithParamInterface<TitleCase> {};

TEST_P(MailTitle, NamesTheMailTurnsState) {
  const TitleCase& c = GetParam();
  // ANN's four in row 8 beside empty columns: BOB's move into column 10 goes on.
  Receive("J\x99RG", TwoPlayerGame(c.mode, kWonBoard));
  Configure({LocalUserRecord("BOB")});
  const auto run = Run(c.keys);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  EXPECT_EQ(run.title_log, c.title_log);
}

const char* const kMoveInColumn10 = "key Enter\nkey Enter\nclick 340 320\nkey Enter\nkey n\n";

INSTANTIATE_TEST_SUITE_P(
    MailReceive, MailTitle,
    testing::Values(TitleCase{"a move shown", "M", "key Enter\nkey Enter\n",
                              "Dropline - mail turn: J\xC3\x96RG's move shown\n"},
                    TitleCase{"the result", "R", "key Enter\nkey Enter\n",
                              "Dropline - mail turn: the result\n"},
                    TitleCase{"the local user's move", "P", kMoveInColumn10,
                              "Dropline - mail turn: BOB's move\n"}),
    test_support::NameFromWhat());

// Who the local user is: the configuration's first "A" name, right-trimmed, equal to a PLAY
// name, right-trimmed, letter for letter.
struct LocalUserCase {
  const char* what;
  std::vector<std::string> config;
  std::string name_in_game;  // slot 2's PLAY name
  bool warned;
};
class LocalUser : public MailReceive, public testing::WithParamInterface<LocalUserCase> {};

TEST_P(LocalUser, IsFoundOnlyByTheExactName) {
  const LocalUserCase& c = GetParam();
  GameText game = TwoPlayerGame("M", kWonBoard);
  game.players[1].name = c.name_in_game;
  Receive("ANN", game);
  Configure(c.config);

  const std::string shot = ShotPath("first");
  const auto run = Run("shot " + shot + (c.warned ? "\nkey N\n" : "\nkey Enter\nkey Enter\n"));
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const platform::Page page = ReadShot(shot);
  if (c.warned) {
    EXPECT_EQ(BoxRow(page, 22), Padded49(kWarning.substr(0, 49)));
    EXPECT_EQ(test_support::ReadWholeFile(Drex("DREX-OUT.DAT")), mail_records::CancelRecord());
  } else {
    EXPECT_EQ(TextAt(page, 21, 8, 33), "Press <ENTER> To Continue.");
    EXPECT_FALSE(fs::exists(Drex("DREX-OUT.DAT")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    MailReceive, LocalUser,
    testing::Values(
        // An empty local name matches no slot, not even the two empty ones of this game.
        LocalUserCase{"no local user record", {OptionRecord("MUSIC ON")}, "BOB", true},
        LocalUserCase{"the name in small letters", {LocalUserRecord("bob")}, "BOB", true},
        LocalUserCase{"the name after a blank", {LocalUserRecord(" BOB")}, "BOB", true},
        LocalUserCase{
            "blanks after the name in the game", {LocalUserRecord("BOB")}, "BOB   ", false}),
    test_support::NameFromWhat());

bool AppearsWithin20Seconds(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The key script's write end, closed when the test leaves by any way, so the game then reads
// the script's end instead of waiting.
class KeyWriter {
 public:
  explicit KeyWriter(int fd) : fd_(fd) {}
  KeyWriter(const KeyWriter&) = delete;
  KeyWriter& operator=(const KeyWriter&) = delete;
  ~KeyWriter() { Close(); }
  bool Write(const std::string& lines) {
    return ::write(fd_, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(MailReceive, OnlyYesReadsTheConfigurationAgain) {
  Receive("ANN", ThreePlayerMove());
  Configure({LocalUserRecord("DORA")});
  test_support::TempDir dir;
  const fs::path fifo = dir.path() / "keys.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path warning = dir.path() / "warning.png";
  const fs::path still = dir.path() / "still.png";
  const fs::path prompt = dir.path() / "prompt.png";

  std::future<test_support::CommandRun> run = std::async(std::launch::async, [&] {
    return test_support::RunCommand({test_support::GameBinary().string(), "./"},
                                    {{"DROPLINE_DRIVE", play_.path().string()},
                                     {"DROPLINE_KEYS", fifo.string()},
                                     {"PATH", "/usr/bin:/bin"}},
                                    play_.path(), {.timeout_seconds = 60});
  });
  {
    KeyWriter keys(test_support::OpenWhenRead(fifo));
    ASSERT_TRUE(keys.Write("shot " + warning.string() + "\nkey x\n"));
    // The shot is taken at the poll for "x": the game stands at the warning, having read the
    // configuration.
    ASSERT_TRUE(AppearsWithin20Seconds(warning)) << "the game never reached the warning";
    Configure({LocalUserRecord("BOB")});
    // Another "x" only asks again; "y" reads the mended configuration.
    ASSERT_TRUE(keys.Write("key x\nshot " + still.string() + "\nkey y\nkey Enter\nshot " +
                           prompt.string() + "\nkey Enter\n"));
  }
  const test_support::CommandRun done = run.get();
  ASSERT_EQ(done.status, 0) << done.stderr_text;
  EXPECT_EQ(BoxRow(ReadShot(warning.string()), 22), Padded49(kWarning.substr(0, 49)));
  EXPECT_EQ(BoxRow(ReadShot(still.string()), 22), Padded49(kWarning.substr(0, 49)));
  EXPECT_EQ(BoxRow(ReadShot(prompt.string()), 22), Padded49("ANN made this move, press any key"));
  EXPECT_FALSE(fs::exists(Drex("DREX-OUT.DAT")));
}

TEST_F(MailReceive, EscAtThePanelWritesTheCancelRecordWithoutRebuildingTheBoard) {
  Receive("ANN", ThreePlayerMove());
  Configure({LocalUserRecord("BOB")});
  const std::string panel_shot = ShotPath("panel");
  const std::string end_shot = ShotPath("end");
  const auto run = Run("shot " + panel_shot + "\nkey Esc\n", {{"DROPLINE_SCREENSHOT", end_shot}});
  ASSERT_EQ(run.status, 0) << run.stderr_text;

  EXPECT_TRUE(test_support::RecordsEqual(mail_records::CancelRecord(),
                                         test_support::ReadWholeFile(Drex("DREX-OUT.DAT")),
                                         kOutgoingFields));
  EXPECT_EQ(TextAt(ReadShot(panel_shot), 21, 8, 33), "Press <ENTER> To Continue.");
  // The panel is gone and no piece came back: the board is as empty as before the panel.
  const platform::Page end = ReadShot(end_shot);
  ExpectBoard(end, GameText().board);
  EXPECT_TRUE(test_support::PageMatchesGolden("mail-esc-end", end));
  ExpectHostFilesKept();
}

}  // namespace
