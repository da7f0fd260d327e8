// A mail game started from the host's "NEW GAME" record, run in-process from the start-up: the
// number of players, the opponents from the registry, the mail system, the packet name and mail
// code written back into the incoming record, and the first move's outgoing record.

#include "mail/new_game.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "driver/driver.h"
#include "exchange/incoming_state.h"
#include "platform/colours.h"
#include "rules/game_state.h"
#include "support/case_names.h"
#include "support/game_test.h"
#include "support/golden.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"
#include "support/temp_drive.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;
using mail_records::GameText;
using mail_records::Padded;
using test_support::ReadShot;
using test_support::ShotPath;
using test_support::TextAt;

using mail_records::kIncomingFields;
using mail_records::kOutgoingFields;

using mail_records::kBlank;
const std::string kNoName(25, ' ');

const std::string kMyBbs =
    mail_records::MailSystemRecord('E', "MYBBS", "BLUEWAVE", "MYB", "PKZIP", "PKUNZIP", "MY BOARD");
// The local user ANN, three players in the registry and one mail system.
const std::string kConfig = mail_records::Joined(
    {mail_records::LocalUserRecord("ANN"), mail_records::PlayerRecord("BOB"),
     mail_records::PlayerRecord("CARL"), mail_records::PlayerRecord("DORA"), kMyBbs});

std::string NewGameRecord(const std::string& sender = "BOB",
                          const std::string& text = "LET US PLAY") {
  return mail_records::IncomingRecord(sender, text, "NEW GAME");
}

// The host's record as the set-up leaves it: only the packet name and the mail code changed.
std::string Answered(std::string record, const std::string& packet, const std::string& code) {
  record.replace(0, 12, Padded(packet, 12));
  record.replace(1673, 3, Padded(code, 3));
  return record;
}

// The keys from the move prompt on: any key, column 4, Enter to drop, any key at the outcome
// (a shot of it when `outcome_shot` is given), then no message for anybody: the question for
// all comes only with more than two players.
std::string FirstMoveKeys(int players, const std::string& outcome_shot = "") {
  std::string keys = "key Enter\nkey Right\nkey Right\nkey Right\nkey Enter\n";
  if (!outcome_shot.empty()) keys += "shot " + outcome_shot + "\n";
  keys += "key Enter\n";
  if (players > 2) keys += "key n\n";
  for (int p = 2; p <= players; ++p) keys += "key n\n";
  return keys;
}

// The game text after ANN's first move into column 4: today's date on the fixed clock, the
// identifier the run made, move 1, a blank message block for all and for every other player.
GameText FirstText(const std::string& origin_text, const std::string& origin_name,
                   const std::vector<std::string>& names, const std::string& identifier) {
  std::vector<mail_records::Player> players;
  for (const std::string& name : names) players.push_back({name, 'Y'});
  GameText game = mail_records::FirstMoveGame(origin_text, origin_name, players);
  game.date = "01-06-94";
  game.identifier = identifier;
  game.moves = "1";
  game.messages.push_back({names[0], "ALL", kBlank});
  for (std::size_t i = 1; i < names.size(); ++i) {
    game.messages.push_back({names[0], names[i], kBlank});
  }
  game.board[7][3] = '1';
  game.last_move = "4";
  return game;
}

// Field 4 of a game text whose first three fields are `head`: a time of the virtual clock (which
// starts at 12:00:00) and a number below 200000.
std::string MadeIdentifier(const std::string& text, const std::string& head) {
  const std::string ident = mail_records::IdentifierAfter(text, head);
  EXPECT_TRUE(mail_records::IsGameIdent(ident, R"(12\.00\.[0-5][0-9])")) << text.substr(0, 80);
  return ident;
}

class NewGameTest : public test_support::GameTest {
 protected:
  fs::path Drex(const std::string& name) const { return play_ / ("DREX/" + name); }

  void Install(const std::string& config, const std::string& incoming) const {
    test_support::WriteWholeFile(Drex("DREX-CFG.DAT"), config);
    test_support::WriteWholeFile(Drex("DREX-IN.DAT"), incoming);
  }
  // A mail run from the start-up with these keys; the status it ended with.
  int Run(const std::string& keys) const {
    test_support::HeadlessSession session(keys);
    return test_support::RunUntilExit([] { StartUp("./"); });
  }
  std::string Read(const std::string& name) const {
    return test_support::ReadWholeFile(Drex(name));
  }
  // Every file of the DREX directory with its bytes.
  std::map<std::string, std::string> DrexFiles() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(play_ / "DREX")) {
      files[entry.path().filename().string()] = test_support::ReadWholeFile(entry.path());
    }
    return files;
  }

  test_support::PlayDirectory play_;
};

// The slots after a set-up with these names in slots 1..: colours 12, 14, 10, 11, the named
// slots taking part, every slot answered "Y".
void ExpectSlots(const std::vector<std::string>& names) {
  for (std::size_t s = 1; s <= 4; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    const bool named = s <= names.size();
    EXPECT_EQ(PlayerTable.name[s], named ? names[s - 1] : kNoName);
    EXPECT_EQ(PlayerTable.takingPart[s], named ? 1 : 0);
    EXPECT_EQ(PlayerTable.answered[s], "Y");
  }
  EXPECT_EQ((std::array<int, 4>{PlayerTable.colour[1], PlayerTable.colour[2], PlayerTable.colour[3],
                                PlayerTable.colour[4]}),
            (std::array<int, 4>{kLightRed, kYellow, kLightGreen, kLightCyan}));
}

// The number question and its answers: Enter and "2" are two players, "3" and "4" ask for slots
// 2 to 3 and 2 to 4; any other key asks again.
struct CountCase {
  const char* what;
  std::string keys_before;  // keys answered by the question again
  std::string count_key;
  std::vector<std::string> players;  // slot 1 on; slot p is registry entry p - 1
};
class PlayerCount : public NewGameTest, public testing::WithParamInterface<CountCase> {};

TEST_P(PlayerCount, AsksForEachOpponentThenMovesAndWritesTheFirstText) {
  const CountCase& c = GetParam();
  const int players = static_cast<int>(c.players.size());
  const std::string incoming = NewGameRecord("BOB", "LET US PLAY");
  Install(kConfig, incoming);

  const std::string question = ShotPath("question");
  std::string keys = c.keys_before + "shot " + question + "\nkey " + c.count_key + "\n";
  std::vector<std::string> registry_shots;
  for (int p = 2; p <= players; ++p) {
    registry_shots.push_back(ShotPath("slot" + std::to_string(p)));
    keys += "shot " + registry_shots.back() + "\n";
    for (int down = 2; down < p; ++down) keys += "key Down\n";
    keys += "key Enter\n";
  }
  const std::string chooser = ShotPath("chooser");
  const std::string move = ShotPath("move");
  const std::string outcome = ShotPath("outcome");
  keys += "shot " + chooser + "\nkey Enter\nshot " + move + "\n" + FirstMoveKeys(players, outcome);
  ASSERT_EQ(Run(keys), 0);

  // The question in yellow, "(Enter for 2)" on the box's second line.
  const platform::Page asked = ReadShot(question);
  EXPECT_EQ(TextAt(asked, 22, 3, 51), "NEW GAME, How many players? 2, 3 or 4            ");
  EXPECT_EQ(TextAt(asked, 23, 3, 15), "(Enter for 2)");
  EXPECT_EQ(test_support::CellInk(asked, 22, 3), kYellow);
  for (int p = 2; p <= players; ++p) {
    SCOPED_TRACE("slot " + std::to_string(p));
    EXPECT_EQ(TextAt(ReadShot(registry_shots[static_cast<std::size_t>(p - 2)]), 22, 20, 50),
              "          Enter Player " + std::to_string(p) + "'s Name");
  }
  // No further slot is asked for: after the last one comes the mail-system chooser.
  EXPECT_EQ(TextAt(ReadShot(chooser), 4, 20, 60), "Select Local or National(Inter) BBS names");
  EXPECT_EQ(TextAt(ReadShot(move), 22, 3, 51), Padded("ANN please make your move.", 49));
  const auto [x, y] = CellCentre(8, 4);
  EXPECT_EQ(test_support::PixelOf(ReadShot(outcome), x, y), kLightRed);

  EXPECT_TRUE(test_support::RecordsEqual(Answered(incoming, "MYBBS.NEW", "MYB"),
                                         Read("DREX-IN.DAT"), kIncomingFields));
  const std::string record = Read("DREX-OUT.DAT");
  const std::string ident = MadeIdentifier(record, "LET US PLAY:BOB:01-06-94:");
  const std::string text = mail_records::Text(FirstText("LET US PLAY", "BOB", c.players, ident));
  EXPECT_TRUE(test_support::GameTextsEqual(text, record.substr(0, text.size())));
  EXPECT_TRUE(test_support::RecordsEqual(mail_records::OutgoingRecord(text, c.players[1], "P"),
                                         record, kOutgoingFields));
  EXPECT_EQ(Read("DREX-CFG.DAT"), kConfig);

  ExpectSlots(c.players);
  EXPECT_EQ(PlayerCountText, std::to_string(players));
  EXPECT_EQ(CurrentPlayer, 1);
  EXPECT_EQ(ModeLetter, "P");
  EXPECT_EQ(MessageLines[1], "LET US PLAY");
  EXPECT_EQ(MessageLines[2], "BOB");
}

INSTANTIATE_TEST_SUITE_P(
    NewGame, PlayerCount,
    testing::Values(CountCase{"Enter is two players", "", "Enter", {"ANN", "BOB"}},
                    CountCase{"2 is two players", "", "2", {"ANN", "BOB"}},
                    CountCase{"3 after keys that repeat the question",
                              "key 1\nkey 5\nkey x\nkey Space\nkey Right\nkey Tab\n",
                              "3",
                              {"ANN", "BOB", "CARL"}},
                    CountCase{"4 asks for slots 2 to 4", "", "4", {"ANN", "BOB", "CARL", "DORA"}}),
    test_support::NameFromWhat());

// A player already in another slot: the warning, then the same slot is asked for again and the
// next answer replaces the duplicate; the earlier slots keep theirs.
struct DuplicateCase {
  const char* what;
  std::vector<std::string> registry;
  std::string keys;  // from the number question to the warning
  int slot;          // the slot asked for again
  std::string retry_keys;
  std::vector<std::string> players;
};
class PlayerTwice : public NewGameTest, public testing::WithParamInterface<DuplicateCase> {};

TEST_P(PlayerTwice, WarnsAndAsksForTheSameSlotAgain) {
  const DuplicateCase& c = GetParam();
  std::vector<std::string> config = {mail_records::LocalUserRecord("ANN")};
  for (const std::string& name : c.registry) config.push_back(mail_records::PlayerRecord(name));
  config.push_back(kMyBbs);
  Install(mail_records::Joined(config), NewGameRecord());

  const std::string warning = ShotPath("warning");
  const std::string again = ShotPath("again");
  const std::string move = ShotPath("move");
  ASSERT_EQ(Run(c.keys + "shot " + warning + "\nkey Space\nshot " + again + "\n" + c.retry_keys +
                "key Enter\nshot " + move + "\nkey Esc\n"),
            0);

  const platform::Page warned = ReadShot(warning);
  EXPECT_EQ(TextAt(warned, 22, 3, 51), Padded("Warning!  Player has been entered, any key", 49));
  EXPECT_EQ(test_support::CellInk(warned, 22, 3), kYellow);
  EXPECT_EQ(TextAt(ReadShot(again), 22, 20, 50),
            "          Enter Player " + std::to_string(c.slot) + "'s Name");
  EXPECT_EQ(TextAt(ReadShot(move), 22, 3, 51), Padded("ANN please make your move.", 49));
  ExpectSlots(c.players);
}

INSTANTIATE_TEST_SUITE_P(NewGame, PlayerTwice,
                         testing::Values(DuplicateCase{"slot 3 the same player as slot 2",
                                                       {"BOB", "CARL"},
                                                       "key 3\nkey Enter\nkey Enter\n",
                                                       3,
                                                       "key Down\nkey Enter\n",
                                                       {"ANN", "BOB", "CARL"}},
                                         DuplicateCase{"slot 2 the local user",
                                                       {"ANN", "BOB"},
                                                       "key Enter\nkey Enter\n",
                                                       2,
                                                       "key Down\nkey Enter\n",
                                                       {"ANN", "BOB"}},
                                         // Players are told apart by name, not by record.
                                         DuplicateCase{"slot 3 a second record of the same name",
                                                       {"BOB", "BOB", "CARL"},
                                                       "key 3\nkey Enter\nkey Down\nkey Enter\n",
                                                       3,
                                                       "key Down\nkey Down\nkey Enter\n",
                                                       {"ANN", "BOB", "CARL"}}),
                         test_support::NameFromWhat());

// The chosen mail system's packet name and mail code in the incoming record; every other byte
// as the host wrote it.
struct PacketCase {
  const char* what;
  std::string mail_system;  // the configuration's only mail-system record
  std::string packet;
  std::string code;
};
class PacketName : public NewGameTest, public testing::WithParamInterface<PacketCase> {};

TEST_P(PacketName, AndMailCodeAreWrittenIntoTheIncomingRecord) {
  const PacketCase& c = GetParam();
  const std::string incoming = NewGameRecord();
  Install(mail_records::LocalUserRecord("ANN") + mail_records::PlayerRecord("BOB") + c.mail_system,
          incoming);
  // Two players, BOB, the first mail system; Esc at the move prompt, after the write.
  ASSERT_EQ(Run("key Enter\nkey Enter\nkey Enter\nkey Esc\n"), 0);
  EXPECT_TRUE(test_support::RecordsEqual(Answered(incoming, c.packet, c.code), Read("DREX-IN.DAT"),
                                         kIncomingFields));
}

INSTANTIATE_TEST_SUITE_P(
    NewGame, PacketName,
    testing::Values(
        PacketCase{"BLUEWAVE gives NEW",
                   mail_records::MailSystemRecord('E', "MYBBS", "BLUEWAVE", "MYB", "PKZIP",
                                                  "PKUNZIP", "MY BOARD"),
                   "MYBBS.NEW", "MYB"},
        PacketCase{"an 8-character name with QWK fills the field",
                   mail_records::MailSystemRecord('T', "BIGBOARD", "QWK", "BB1", "ARJ", "ARJ",
                                                  "BIG BOARD"),
                   "BIGBOARD.QWK", "BB1"},
        PacketCase{"another format has no extension",
                   mail_records::MailSystemRecord('E', "NETMAIL", "FIDO", "FN", "PKZIP", "PKUNZIP"),
                   "NETMAIL", "FN "},
        PacketCase{"a format in small letters is another format",
                   mail_records::MailSystemRecord('E', "MYBBS", "qwk", "MYB", "PKZIP", "PKUNZIP"),
                   "MYBBS", "MYB"},
        // The line is right-trimmed into its format column: "QWK" no longer equals the padded
        // "QWK       ".
        PacketCase{"nothing after the format gives no extension and a blank mail code",
                   mail_records::MailSystemRecord('E', "MYBBS", "QWK", ""), "MYBBS", "   "}),
    test_support::NameFromWhat());

// Lines shorter than the columns they are taken from.
TEST(NewGamePacketName, ShortLinesGiveWhatTheyHold) {
  struct Case {
    std::string entry;
    std::string packet;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {"MYBBS", "MYBBS", ""},
      {"BIGBOARD", "BIGBOARD", ""},
      {"BIGBOARD ", "BIGBOARD", ""},
      {"ABCDEFGHIJ", "ABCDEFGH", ""},
      {"MYBBS    QWK", "MYBBS", ""},
      {"MYBBS    QWK       ", "MYBBS.QWK", ""},
      {"MYBBS    QWK        A", "MYBBS.QWK", "A"},
      {"MYBBS    BLUEWAVE   AB", "MYBBS.NEW", "AB"},
      {"MY BBS   BLUEWAVE   ABC PKZIP", "MY BBS.NEW", "ABC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PacketNameFor(c.entry), c.packet) << '"' << c.entry << '"';
    EXPECT_EQ(MailCodeFor(c.entry), c.code) << '"' << c.entry << '"';
  }
}

// Leaving the set-up before its write: the run ends and every file of the DREX directory is as
// it was, an earlier outgoing file included.
struct EndCase {
  const char* what;
  std::string keys;
  std::string config = kConfig;
};
class SetUpLeft : public NewGameTest, public testing::WithParamInterface<EndCase> {};

TEST_P(SetUpLeft, WritesNothing) {
  const EndCase& c = GetParam();
  Install(c.config, NewGameRecord());
  test_support::WriteWholeFile(Drex("DREX-OUT.DAT"), std::string(1526, 'e') + "ff");
  const std::map<std::string, std::string> before = DrexFiles();
  ASSERT_EQ(Run(c.keys), 0);
  EXPECT_EQ(DrexFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    NewGame, SetUpLeft,
    testing::Values(
        EndCase{"Esc at the number question", "key Esc\n"},
        EndCase{"Escape in the registry for slot 2", "key Enter\nkey Esc\n"},
        EndCase{"Escape in the registry for slot 3", "key 3\nkey Enter\nkey Esc\n"},
        EndCase{"Enter on a blank registry row", "key Enter\nkey PgDn\nkey Enter\n"},
        EndCase{"Esc at the warning of a player entered twice",
                "key 3\nkey Enter\nkey Enter\nkey Esc\n"},
        EndCase{"Escape in the mail-system chooser", "key Enter\nkey Enter\nkey Esc\n"},
        EndCase{"Enter on a blank mail-system row", "key Enter\nkey Enter\nkey PgDn\nkey Enter\n"},
        EndCase{"Enter with no mail system configured", "key Enter\nkey Enter\nkey Enter\n",
                mail_records::LocalUserRecord("ANN") + mail_records::PlayerRecord("BOB")}),
    test_support::NameFromWhat());

// A player added in the registry during the set-up is in the configuration file and in the game.
TEST_F(NewGameTest, APlayerAddedInTheRegistryIsSavedAndPlays) {
  const std::string config = mail_records::LocalUserRecord("ANN") + kMyBbs;
  Install(config, NewGameRecord());
  ASSERT_EQ(Run("key Enter\nkey A\ntype ZED\nkey Enter\nkey Enter\nkey Enter\n" + FirstMoveKeys(2)),
            0);

  EXPECT_TRUE(test_support::RecordsEqual(config + mail_records::PlayerRecord("ZED"),
                                         Read("DREX-CFG.DAT"), {}));
  const std::string record = Read("DREX-OUT.DAT");
  const std::string ident = MadeIdentifier(record, "LET US PLAY:BOB:01-06-94:");
  const std::string text =
      mail_records::Text(FirstText("LET US PLAY", "BOB", {"ANN", "ZED"}, ident));
  EXPECT_TRUE(test_support::RecordsEqual(mail_records::OutgoingRecord(text, "ZED", "P"), record,
                                         kOutgoingFields));
}

// Only the subject "NEW GAME", padded, asks for a new game; the same words otherwise are a game
// in progress, whose text names no players here.
TEST_F(NewGameTest, OnlyTheExactSubjectStartsANewGame) {
  const std::string players_question = "NEW GAME, How many players? 2, 3 or 4            ";
  const std::string not_entered = "Warning!  Current player not entered.  Try again (Y/N)";
  struct Case {
    std::string subject;
    std::string first_row;
  };
  for (const Case& c :
       {Case{"NEW GAME", players_question}, Case{"New Game", not_entered.substr(0, 49)},
        Case{" NEW GAME", not_entered.substr(0, 49)},
        Case{"NEW GAMES", not_entered.substr(0, 49)}}) {
    SCOPED_TRACE(c.subject);
    const std::string incoming = mail_records::IncomingRecord("BOB", "LET US PLAY", c.subject);
    Install(kConfig, incoming);
    const std::string shot = ShotPath("first");
    ASSERT_EQ(Run("shot " + shot + "\nkey Esc\n"), 0);
    EXPECT_EQ(TextAt(ReadShot(shot), 22, 3, 51), c.first_row);
    EXPECT_EQ(Read("DREX-IN.DAT"), incoming);
    ResetAllState();
  }
}

}  // namespace
