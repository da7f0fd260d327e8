// A game's identity in the host's books: the identifier with the date and players of its texts.
// The history and the books as older hosts left them stay readable, and names a person gives
// find one game or say why not.

#include "host/game_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "example_turn.h"
#include "host/books.h"
#include "host/history.h"
#include "support/mail_records.h"
#include "support/temp_drive.h"

namespace drex_host {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;
using test_support::WriteWholeFile;

// Exercises the host's notion of a game as identifier, date and players together. One test writes
// turn files that share an identifier into a single folder and checks how History sorts them into
// games. Another writes a book entry and compares its bytes and what is read back, then reads an
// entry without date and players. The last gives names to FindGameNamed and compares the game or
// the error text. Every identity but one uses this identifier, so mostly the date and the players
// tell games apart.
constexpr const char* kIdent = "14.03.07.88412";

GameIdentity Game(std::string date, std::vector<std::string> players) {
  return {kIdent, std::move(date), std::move(players)};
}

// A turn of move `move` of the game, its text written field by field.
TurnMessage TurnOf(const GameIdentity& game, int move, const std::string& message_id) {
  // Date, identifier and players go into the game text, so games that share an identifier still
  // differ in the text their turns carry.
  mail_records::GameText text;
  text.date = game.date;
  text.identifier = game.ident;
  text.moves = std::to_string(move);
  text.mode = "P";
  for (const std::string& player : game.players) text.players.push_back({player, 'Y'});
  // Fields not set below keep the example's values. Its gameIdent is the same string as kIdent, so
  // header field and text agree; change the two together.
  TurnMessage turn = ExampleTurn();
  turn.move = move;
  turn.messageId = message_id;
  turn.next = game.players.back();
  turn.text = mail_records::Text(text);
  return turn;
}

// An older host kept every game of one identifier in one folder, named by move, direction and
// Message-ID; such a folder holding three games is read as three, each with its own turns.
TEST(GameIdentity, AFolderOfGamesOfOneIdentifierIsReadGameByGame) {
  test_support::TempDir dir;
  const GameIdentity first = Game("21-12-26", {"ANN", "BOB"});
  const GameIdentity second = Game("22-12-26", {"ANN", "BOB"});
  const GameIdentity other = Game("21-12-26", {"ANN", "CAT"});
  // The list mixes games and moves, so the order expected below can't come from the order of
  // writing. Move 2 is received in all three games.
  const struct {
    const GameIdentity* game;
    int move;
    const char* direction;
    const char* id;
  } kFiles[] = {
      {&second, 1, "sent", "b1@localhost"},     {&first, 1, "sent", "a1@localhost"},
      {&first, 2, "received", "a2@localhost"},  {&other, 2, "received", "c2@localhost"},
      {&second, 2, "received", "b2@localhost"}, {&first, 3, "sent", "a3@localhost"},
  };
  const fs::path folder = dir.path() / kIdent;
  fs::create_directories(folder);
  for (const auto& file : kFiles) {
    char move[8];
    // Padding to four digits makes move 1 "0001", so names sort by move; the buffer holds seven
    // digits and the terminator.
    std::snprintf(move, sizeof move, "%04d", file.move);
    // The name made from the Message-ID keeps files apart where move and direction agree: a1 and
    // b1 both start with "0001-sent-".
    WriteWholeFile(
        folder / (std::string(move) + "-" + file.direction + "-" + MessageIdName(file.id) + ".eml"),
        FormatTurnMessage(TurnOf(*file.game, file.move, file.id)));
  }

  const History history(dir.path());
  // Joins Message-ID and direction into one string per entry, so a single comparison checks which
  // turns a game has, their order and their direction.
  const auto ids = [](const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> list;
    for (const HistoryEntry& entry : entries) {
      list.push_back(entry.turn.messageId +
                     (entry.direction == Direction::kSent ? " sent" : " received"));
    }
    return list;
  };
  const std::vector<GameHistory> games = history.Games();
  // Stops the test here on a wrong count, since the lines below index three games.
  ASSERT_EQ(games.size(), 3u);
  // By date, then by players.
  EXPECT_EQ(games[0].game, first);
  // Shares the date 21-12-26 with the first game, so the players decide: BOB comes before CAT. The
  // later date puts the second game last.
  EXPECT_EQ(games[1].game, other);
  EXPECT_EQ(games[2].game, second);
  const std::vector<std::string> first_ids = {"a1@localhost sent", "a2@localhost received",
                                              "a3@localhost sent"};
  EXPECT_EQ(ids(games[0].entries), first_ids);
  EXPECT_EQ(ids(history.Entries(first)), first_ids);
  EXPECT_EQ(ids(history.Entries(other)), std::vector<std::string>{"c2@localhost received"});
  EXPECT_EQ(ids(history.Entries(second)),
            (std::vector<std::string>{"b1@localhost sent", "b2@localhost received"}));
  EXPECT_TRUE(history.Entries(Game("23-12-26", {"ANN", "BOB"})).empty());
  // The same two players in the other order are another game, because slot order is part of the
  // identity.
  EXPECT_TRUE(history.Entries(Game("21-12-26", {"BOB", "ANN"})).empty());
}

// The books keep the game whole; an entry an older host wrote has its identifier only.
TEST(GameIdentity, TheBooksKeepTheGame) {
  test_support::TempDir dir;
  const Books books(dir.path());
  BookEntry entry;
  entry.messageId = "a3@localhost";
  entry.state = BookState::kSent;
  entry.game = Game("21-12-26", {"ANN", "BOB"});
  entry.move = 3;
  entry.player = "BOB";
  entry.address = "bob@localhost";
  entry.history = "14.03.07.88412/0003-sent-0123456789abcdef.eml";
  books.Write(entry);
  // Compares the whole file, so the order of its lines is fixed too. Date and player names stand
  // as hex bytes: "ANN" is 41 4e 4e. Each player has a line of its own, in slot order.
  EXPECT_EQ(ReadWholeFile(dir.path() / MessageIdName("a3@localhost")),
            "message-id a3@localhost\n"
            "state sent\n"
            "game 14.03.07.88412\n"
            "game-date 32312d31322d3236\n"
            "game-player 414e4e\n"
            "game-player 424f42\n"
            "move 3\n"
            "player 424f42\n"
            "address bob@localhost\n"
            "history 14.03.07.88412/0003-sent-0123456789abcdef.eml\n");
  const std::optional<BookEntry> read = books.Find("a3@localhost");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->game, entry.game);

  // Has no game-date and no game-player line, and must still be found by its Message-ID.
  WriteWholeFile(dir.path() / MessageIdName("old@localhost"),
                 "message-id old@localhost\nstate answered\ngame 14.03.07.88412\nmove 2\n"
                 "player 414e4e\n");
  const std::optional<BookEntry> old = books.Find("old@localhost");
  ASSERT_TRUE(old);
  // The missing lines read as an empty date and no players, not as a failure.
  EXPECT_EQ(old->game, (GameIdentity{kIdent, "", {}}));
  EXPECT_EQ(old->move, 2);
}

struct NameCase {
  const char* what;
  std::vector<GameIdentity> games;
  std::string name;
  // Indexes this case's own games, not a list shared by the cases.
  int found;  // the index of the game found, or -1
  std::string error;
};

TEST(GameIdentity, ANameFindsOneGameOrSaysWhyNot) {
  const GameIdentity first = Game("21-12-26", {"ANN", "BOB"});
  const GameIdentity second = Game("22-12-26", {"ANN", "BOB"});
  const GameIdentity turned = Game("21-12-26", {"BOB", "ANN"});
  const std::string ident = kIdent;
  // The key tells apart every part of the identity.
  EXPECT_NE(GameKey(first), GameKey(second));
  EXPECT_NE(GameKey(first), GameKey(turned));
  EXPECT_NE(GameKey(first), GameKey(GameIdentity{"14.03.07.8841", "21-12-26", {"ANN", "BOB"}}));
  // A game alone under its identifier is named by the identifier only; the key is added once
  // another game in the list shares it.
  EXPECT_EQ(GameName(first, {first}), ident);
  EXPECT_EQ(GameName(first, {first, second}), ident + "-" + GameKey(first));

  // An ambiguous identifier lists each candidate under the name that would find it. In the last
  // case the control byte 0x1B must come back as the four characters \x1B, not raw.
  const NameCase kCases[] = {
      {"the identifier of one game", {first}, ident, 0, ""},
      {"the identifier with its key", {first}, ident + "-" + GameKey(first), 0, ""},
      {"the key of the second game", {first, second}, ident + "-" + GameKey(second), 1, ""},
      {"the identifier of two games",
       {first, second},
       ident,
       -1,
       "2 games of DIR have the identifier " + ident + "; name one as status does:\n  " + ident +
           "-" + GameKey(first) + "  started 21-12-26, players ANN, BOB\n  " + ident + "-" +
           GameKey(second) + "  started 22-12-26, players ANN, BOB"},
      {"a key of no game",
       {first, second},
       ident + "-00000000",
       -1,
       "No game " + ident + "-00000000 in the history of DIR"},
      {"an identifier of no game", {first}, "9.9.9", -1, "No game 9.9.9 in the history of DIR"},
      {"not an identifier",
       {first},
       "../x\x1b",
       -1,
       "Not a game as status names one (an identifier, or an identifier, \"-\" and a key): "
       "../x\\x1B"},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const FoundGame found = FindGameNamed(c.name, c.games, "DIR");
    // Compares addresses, so the result must point into the list passed in, not at a copy. A found
    // of -1 expects null and is never cast to an index.
    EXPECT_EQ(found.game, c.found < 0 ? nullptr : &c.games[static_cast<std::size_t>(c.found)]);
    EXPECT_EQ(found.error, c.error);
  }
}

}  // namespace
}  // namespace drex_host
