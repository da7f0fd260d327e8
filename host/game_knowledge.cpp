#include "host/game_knowledge.h"

#include <algorithm>
#include <vector>

#include "host/books.h"
#include "host/game_text.h"

namespace drex_host {

std::optional<KnownGame> KnownGameOf(const History& history, const GameIdentity& game) {
  const std::vector<HistoryEntry> entries = history.Entries(game);
  if (entries.empty()) return std::nullopt;
  KnownGame known;
  for (const HistoryEntry& entry : entries) {
    // A result carries the count of the move before it: it ends the game, and the board it
    // shows is never played on.
    if (entry.turn.kind == TurnKind::kResult) {
      known.finished = true;
      continue;
    }
    // By move, so the last of them is the latest; every turn of one move holds one board.
    if (entry.turn.move >= known.lastMove) {
      known.lastMove = entry.turn.move;
      known.lastText = entry.turn.text;
    }
    if (entry.direction == Direction::kReceived) {
      known.takenDigests.emplace(entry.turn.move, MessageDigest(entry.turn.text));
    }
  }
  // A game whose only turn kept is its result: the result's text is the last board known.
  if (known.lastText.empty()) {
    known.lastMove = entries.back().turn.move;
    known.lastText = entries.back().turn.text;
  }
  return known;
}

std::optional<std::string> RosterAddressOf(const HostSettings& settings, std::string_view local,
                                           const TurnMessage& turn) {
  if (turn.player == local) return settings.address;
  if (std::optional<std::string> kept = AddressOfPlayer(settings, turn.player)) return kept;
  for (const RosterEntry& entry : turn.roster) {
    if (entry.name == turn.player) return entry.address;
  }
  return std::nullopt;
}

std::optional<int> AwaitedMove(const TurnMessage& turn, const std::optional<KnownGame>& known,
                               std::string_view local) {
  if (known && known->finished) return std::nullopt;
  const int last = known ? known->lastMove : 0;
  // The move the turn makes: a result is the move after the count it carries.
  const long long own = turn.kind == TurnKind::kResult ? turn.move + 1LL : turn.move;
  if (own <= last + 1LL) return std::nullopt;
  // Early mail is never further ahead than the moves between two of the local user's own.
  const std::vector<std::string> players =
      SummariseGameText(known ? known->lastText : turn.text).players;
  const auto slot = std::find(players.begin(), players.end(), local);
  if (slot == players.end() || own - last > static_cast<long long>(players.size())) {
    return std::nullopt;
  }
  const long long size = static_cast<long long>(players.size());
  const long long local_slot = slot - players.begin();
  for (long long move = last + 1LL; move <= own; ++move) {
    if ((move - 1) % size == local_slot) return std::nullopt;
  }
  return last + 1;
}

}  // namespace drex_host
