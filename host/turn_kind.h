#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a turn asks of the installation it reaches, and the letters that name it: in a turn
// message's X-Dropline-Kind header, and as the mode letter of the game text the game is given.
namespace drex_host {

enum class TurnKind {
  kPlay,    // the addressee moves
  kMove,    // a move, to be shown
  kResult,  // the game's result, to be shown
};

// "P", "M" or "R" in the header; "" for a value outside the three.
std::string HeaderLetterOf(TurnKind kind);
// The kind a header's letter names; none for any other text.
std::optional<TurnKind> TurnKindOfHeader(std::string_view letter);

// The mode letter that makes a mail run of the game take the turn as this kind: "P" its local
// user moves, "M" it shows the move, "R" it shows the result.
std::string ModeLetterOf(TurnKind kind);

// The kind of the turn an outgoing record of the game sends to the player it names: play for
// kGoesOnKind, result for kResultKind; none for a cancel or any other kind.
std::optional<TurnKind> TurnKindSentFor(std::string_view outgoing_kind);

}  // namespace drex_host
