#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/installation.h"
#include "host/mail_message.h"
#include "host/maildir.h"

// What the inbox holds: the turns that wait, in the order run takes them, the messages refused,
// the mail that is no turn, and what is no mail at all.
namespace drex_host {

// A turn in the inbox that waits to be taken.
struct WaitingTurn {
  Maildir::Message message;
  TurnMessage turn;
  std::string bytes;
  int left = 0;            // left waiting by a run before: the books' place in the queue, else 0
  std::string leftReason;  // why it was left, one line
};

// A turn that came before a move it follows (in a game of three or four the copy of one move and
// the turn of the next come from different senders): it waits unjudged, and is not taken, until
// the move it follows has been seen.
struct EarlyTurn {
  Maildir::Message message;
  TurnMessage turn;
  int awaited = 0;  // the first move not seen yet
};

// A message that claims to be a turn (it has the X-Dropline-Game header) and is none for here.
struct RefusedMessage {
  Maildir::Message message;
  std::string reason;
};

// Something in new/ or cur/ that is no regular file (a FIFO, a socket, a link, a directory):
// never opened, and left where it is.
struct NotMail {
  std::string place;  // "new/NAME", the name as it is (escape it to show it)
  std::string what;   // "a named pipe", ...
};

// What the inbox holds, as the host sees it. Nothing in the mailbox is moved, renamed or
// changed: the host's books say what it has done.
struct InboxScan {
  // In the order run takes them: the turns never tried, oldest first, then those left waiting,
  // in the order they were left.
  std::vector<WaitingTurn> waiting;
  std::vector<EarlyTurn> early;           // oldest first
  std::vector<RefusedMessage> refused;    // damaged, for a game none of whose players is here, ...
  std::size_t others = 0;                 // mail that is no turn: letters, lists, bounces
  std::vector<Maildir::Message> reports;  // those of the others that may be bounces
  std::vector<NotMail> notMail;           // what is no regular file
  std::vector<std::string> notices;       // the refusals booked by this scan, a line each
};

// The installation's local user; a HostError when it has none.
std::string RequiredLocalUser(const Installation& installation);

// Whether a scan writes what it finds into the books (and names each refusal in `notices` once).
enum class Booking { kBook, kLookOnly };

// Reads the inbox: every message in new/ and cur/, whatever its flags. A turn answered or shown
// before (by the books, or the history of an older host) and a second copy of a waiting turn
// are left out. Every other turn is judged by the referee (referee.h) against what the history
// knows of its game, and waits only when it may be played: the sender the roster gives its
// player, the next move, on the board the game left. A turn ahead of what is known that may be
// early mail is judged again by every scan. A message the inbox's books (inbox_books.h) know is not
// read again; a scan that books writes what it looked at into them, with one flush.
InboxScan ScanInbox(const Installation& installation, Booking booking);

}  // namespace drex_host
