#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/installation.h"
#include "host/mail_message.h"
#include "host/maildir.h"

// The turns a run collected, on their way out. A run's turns are committed together as one
// batch (a directory of outbox/, made whole in a hidden directory and then renamed), together
// with the incoming turn they answer; only then is the incoming turn marked as taken and are the
// turns delivered, each removed from the batch once delivered and kept in the history. A host
// killed at any point leaves either no batch (the incoming turn still waits) or a batch that
// the next command finishes. A repeated delivery into a Maildir finds its unique name there and
// writes nothing. Each turn carries the roster of its game's players with the addresses known
// when it goes out; sendmail gets the local user's address as the envelope sender (-f), so a
// bounce comes back to him.
namespace drex_host {

// How a person gives a player's address, named without the player's name: a name from the mail
// pasted into a command line could run a command.
inline constexpr const char* kGiveAddress =
    "give it with the option --address NAME=ADDRESS of drex-host config";

// A turn to send: to the player `to`, whose address is looked up when it is delivered.
struct OutgoingTurn {
  std::string to;
  TurnMessage message;  // every field but `to`, `messageId` and `date`, which the batch sets
};

// The incoming turn a batch answers: where it lies and its bytes. Once the batch is in, the
// books say it was answered and it gets the seen flag, for the mail client's sake. A flag that
// cannot be set (an inbox the host may not change) stops nothing: the turns go out, the fault is
// named, and each later command tries the flag again until it is set or the message is gone.
struct AnsweredTurn {
  Maildir::Message message;
  TurnMessage turn;
  std::string bytes;
};

// Commits the turns (and the incoming turn they answer), then delivers them; the notices of
// flags that could not be set, a line each.
std::vector<std::string> CommitAndDeliver(const Installation& installation,
                                          const std::vector<OutgoingTurn>& turns,
                                          const std::optional<AnsweredTurn>& answered);
// The two steps of CommitAndDeliver: the batch made whole in the outbox; then everything the
// outbox holds delivered, a HostError naming what could not be (the outbox keeps it).
void CommitTurns(const Installation& installation, const std::vector<OutgoingTurn>& turns,
                 const std::optional<AnsweredTurn>& answered);
std::vector<std::string> DeliverCommitted(const Installation& installation);

// Finishes every batch left in the outbox: marks the incoming turns they answer and delivers
// what is left. A turn that cannot be delivered (no address for its player, a failing
// sendmail) stays in the outbox and the result names it; the others go on.
struct DeliveryReport {
  int delivered = 0;
  std::vector<std::string> problems;  // one line each
  std::vector<std::string> notices;   // seen flags that could not be set, one line each
};
DeliveryReport FlushOutbox(const Installation& installation);

// Sends again, under new Message-IDs, the turns this installation sent for a move of a game
// (`game` is its name as status gives it, GameName; the last move it sent, when `move` is 0): those
// of that move whose Message-IDs are in `bounced`, or all of them when none is. Each goes to its
// player's address as the settings give it now, with the same text, and the books mark the old one
// resent. The lines for a person, one per turn sent again.
std::vector<std::string> ResendTurns(const Installation& installation, std::string_view game,
                                     int move, const std::set<std::string>& bounced);

// The batches and turns that wait in the outbox, one line each for a person.
std::vector<std::string> DescribeOutbox(const Installation& installation);

}  // namespace drex_host
