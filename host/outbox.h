#pragma once

#include <optional>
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
// writes nothing.
namespace drex_host {

// A turn to send: to the player `to`, whose address is looked up when it is delivered.
struct OutgoingTurn {
  std::string to;
  TurnMessage message;  // every field but `to`, `messageId` and `date`, which the batch sets
};

// The incoming turn a batch answers: where it lies and the flags it gets once the batch is in.
struct AnsweredTurn {
  Maildir::Message message;
  TurnMessage turn;
  std::string bytes;
  std::string flags;
};

// Commits the turns (and the incoming turn they answer), then delivers them.
void CommitAndDeliver(const Installation& installation, const std::vector<OutgoingTurn>& turns,
                      const std::optional<AnsweredTurn>& answered);

// Finishes every batch left in the outbox: marks the incoming turns they answer and delivers
// what is left. A turn that cannot be delivered (no address for its player, a failing
// sendmail) stays in the outbox and the result names it; the others go on.
struct DeliveryReport {
  int delivered = 0;
  std::vector<std::string> problems;  // one line each
};
DeliveryReport FlushOutbox(const Installation& installation);

// The batches and turns that wait in the outbox, one line each for a person.
std::vector<std::string> DescribeOutbox(const Installation& installation);

}  // namespace drex_host
