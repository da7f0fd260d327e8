#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/books.h"
#include "host/installation.h"
#include "host/maildir.h"

// Turns this installation sent that came back: a bounce in the inbox that quotes the
// Message-ID of a turn the books say was sent from here. A bounce that quotes no such
// Message-ID is just mail.
namespace drex_host {

struct ReturnedTurn {
  BookEntry sent;           // the turn, as the books keep it
  std::string reason;       // the bounce's, one line as it came (escape it to show it)
  bool delayed = false;     // only a warning that delivery is delayed
  Maildir::Message bounce;  // where the bounce lies
};

// Whether the headers look like a mail system's report at all, so that a letter is not read
// whole: a report's Content-Type, a mailer daemon's or postmaster's From, or no envelope sender.
bool MayBeBounce(std::string_view head);

// The returned turns among the inbox's other mail (its reports), in the inbox's order.
std::vector<ReturnedTurn> ReturnedTurns(const Installation& installation,
                                        const std::vector<Maildir::Message>& others);

// The Message-IDs of the turns that bounced (not only delayed) and were not sent again.
std::set<std::string> BouncedMessageIds(const Installation& installation);

}  // namespace drex_host
