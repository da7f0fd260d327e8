/*
 * Derives a game's identity from a turn and turns it into a name a person can type, then resolves
 * such a name back to one game. GameName and FindGameNamed both rely on GameKey, so a name shown
 * from one list still finds its game in another. The date and player texts are escaped only where
 * they go into a message; comparison and hashing use them unchanged.
 */
#include "host/game_identity.h"

#include <algorithm>
#include <tuple>

#include "host/books.h"
#include "host/game_text.h"
#include "host/hex.h"
#include "platform/shown_text.h"

namespace drex_host {

namespace {

// A date of the game's form "dd-mm-yy" as "0yymmdd", which sorts by the day; any other text
// after every such date.
std::string DateOrder(const std::string& date) {
  const auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  // The length is tested first, so the indexing after it stays within the text. "05-11-97" becomes
  // "0971105", and "unknown" becomes "1unknown", which sorts later.
  const bool game_form = date.size() == 8 && date[2] == '-' && date[5] == '-' && digit(0) &&
                         digit(1) && digit(3) && digit(4) && digit(6) && digit(7);
  if (!game_form) return "1" + date;
  return "0" + date.substr(6, 2) + date.substr(3, 2) + date.substr(0, 2);
}

std::string Described(const GameIdentity& game) {
  std::string players;
  for (const std::string& player : game.players) {
    players += (players.empty() ? "" : ", ") + platform::ShownInMessage(player);
  }
  return "started " + platform::ShownInMessage(game.date) + ", players " + players;
}

}  // namespace

// The identifier comes from the turn's own field, and only the date and players are read out of
// its text.
GameIdentity GameIdentityOf(const TurnMessage& turn) {
  GameTextSummary summary = SummariseGameText(turn.text);
  return {turn.gameIdent, std::move(summary.date), std::move(summary.players)};
}

std::string GameKey(const GameIdentity& game) {
  // Each part in hex, so no byte of a date or a name can make two identities read alike.
  std::string parts = HexOf(game.ident) + " " + HexOf(game.date);
  // The space cannot occur in hex, so it keeps names apart: players "ab" and "c" give "6162 63", a
  // single "abc" gives "616263". Player order counts too.
  for (const std::string& player : game.players) parts += " " + HexOf(player);
  return MessageDigest(parts).substr(0, 8);
}

// The tuples hold references to DateOrder's temporary strings, which live only until this
// expression ends, so they must not be stored.
bool ListedBefore(const GameIdentity& a, const GameIdentity& b) {
  return std::forward_as_tuple(a.ident, DateOrder(a.date), a.players) <
         std::forward_as_tuple(b.ident, DateOrder(b.date), b.players);
}

// The game itself, or an equal copy of it in the list, does not count as sharing; only a different
// date or player list does.
std::string GameName(const GameIdentity& game, const std::vector<GameIdentity>& games) {
  const bool shared = std::any_of(games.begin(), games.end(), [&](const GameIdentity& other) {
    return other.ident == game.ident && other != game;
  });
  return shared ? game.ident + "-" + GameKey(game) : game.ident;
}

// The pointer returned points into `games`, so that vector must outlive the result and stay
// unchanged.
FoundGame FindGameNamed(std::string_view name, const std::vector<GameIdentity>& games,
                        std::string_view where) {
  // Without a dash, rfind gives npos and the substr below takes the whole name as the identifier.
  const std::size_t dash = name.rfind('-');
  const std::string_view ident = name.substr(0, dash);
  if (!IsValidGameIdent(ident)) {
    return {nullptr,
            "Not a game as status names one (an identifier, or an identifier, \"-\" and "
            "a key): " +
                platform::ShownInMessage(name)};
  }
  std::vector<const GameIdentity*> found;
  for (const GameIdentity& game : games) {
    if (game.ident != ident) continue;
    // A bare identifier matches each game that has it, a key only the game it belongs to. A name
    // ending in "-" has an empty key and matches none.
    if (dash == std::string_view::npos || GameKey(game) == name.substr(dash + 1)) {
      found.push_back(&game);
    }
  }
  if (found.size() == 1) return {found.front(), ""};
  if (found.empty()) {
    return {nullptr, "No game " + std::string(name) + " in the history of " + std::string(where)};
  }
  std::string error = std::to_string(found.size()) + " games of " + std::string(where) +
                      " have the identifier " + std::string(ident) + "; name one as status does:";
  // Names are made against the full list, so games sharing the identifier appear in their long
  // form, ready to be typed back.
  for (const GameIdentity* game : found) {
    error += "\n  " + GameName(*game, games) + "  " + Described(*game);
  }
  return {nullptr, error};
}

}  // namespace drex_host
