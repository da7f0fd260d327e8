/*
 * Puts a waiting turn into words: the game text gives the opponents, the turn's kind chooses the
 * phrases, and a result borrows its sentence from the status report.
 */
#include "host/turn_notice.h"

#include "host/game_text.h"
#include "host/status.h"
#include "platform/shown_text.h"

namespace drex_host {

std::string ListOfNames(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Of three names, the second follows ", " and the third " and "; a single name gets no
    // separator, and an empty list gives an empty string.
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

TurnNotice NoticeOf(const WaitingTurn& turn, const std::string& game_name,
                    const std::string& local) {
  const GameTextSummary summary = SummariseGameText(turn.turn.text);
  std::vector<std::string> opponents;
  for (const std::string& player : summary.players) {
    // The raw name is compared with local before it is escaped for display.
    if (player != local) opponents.push_back(platform::ShownInMessage(player));
  }
  const std::string game = "game " + game_name + " against " + ListOfNames(opponents);
  const std::string mover = platform::ShownInMessage(turn.turn.player);
  const std::string made = mover + " made move " + std::to_string(turn.turn.move);
  TurnNotice notice;
  // A kind outside the three leaves both texts empty.
  switch (turn.turn.kind) {
    case TurnKind::kPlay:
      notice.summary = "Your move in " + game;
      notice.body = made + ".";
      break;
    case TurnKind::kMove:
      notice.summary = "A move to see in " + game;
      notice.body = made + "; " + platform::ShownInMessage(turn.turn.next) + " moves next.";
      break;
    case TurnKind::kResult: {
      std::string sentence = ResultSentence(mover, turn.turn.move, summary.pieceCount);
      // Both forms of ResultSentence start with that word, so index 0 exists.
      sentence[0] = 'G';  // "game over ..." begins the sentence
      notice.summary = "The result of " + game;
      notice.body = sentence + ".";
      break;
    }
  }
  return notice;
}

}  // namespace drex_host
