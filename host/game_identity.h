#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/mail_message.h"

// Which game a turn belongs to. The game's identifier is the time of day it was started and a
// number drawn from a generator seeded with that time, so games started at the same second on
// different days share it. What tells them apart is in every text of the game, written by its
// first move and copied unchanged after: the day it was started and its players. A game is
// known by all three, whatever turn of it arrives first, from a host of any age.
namespace drex_host {

struct GameIdentity {
  std::string ident;                 // the identifier, as X-Dropline-Game and field 4 give it
  std::string date;                  // the day it was started, field 3 of its texts
  std::vector<std::string> players;  // in slot order, as its texts name them
  bool operator==(const GameIdentity&) const = default;
};

// The game of a turn: the identifier of its headers (which a turn taken matches with its
// text's), the date and players of its text.
GameIdentity GameIdentityOf(const TurnMessage& turn);

// 8 hex digits of a hash of the whole identity: what sets apart the names of two games that
// share an identifier.
std::string GameKey(const GameIdentity& game);

// Games in the order a list shows them: by identifier, then by the day they were started (a
// date of the form dd-mm-yy by year, month and day; any other after those, as text), then by
// their players.
bool ListedBefore(const GameIdentity& a, const GameIdentity& b);

// The name a person gives the game among `games`: its identifier when no other game there has
// that identifier, else "<identifier>-<key>". The longer form names the game in any case.
std::string GameName(const GameIdentity& game, const std::vector<GameIdentity>& games);

// What a name a person gave finds among `games`: the one game, or why none (`error`, a line for
// a person; several games of a bare identifier are listed by their names, dates and players).
struct FoundGame {
  const GameIdentity* game = nullptr;
  std::string error;
};
FoundGame FindGameNamed(std::string_view name, const std::vector<GameIdentity>& games,
                        std::string_view where);

}  // namespace drex_host
