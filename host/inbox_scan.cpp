#include "host/inbox_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "host/books.h"
#include "host/game_knowledge.h"
#include "host/game_text.h"
#include "host/history.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/imap_inbox.h"
#include "host/inbox_books.h"
#include "host/referee.h"
#include "host/returned_turns.h"
#include "platform/shown_text.h"

namespace drex_host {

namespace {

// How much of a message is read to see whether it is a turn at all: its headers come first, and
// most mail's headers end well within the first read.
constexpr std::size_t kFirstReadBytes = 16 * 1024;
constexpr std::size_t kHeadBytes = kTurnMessageLimitBytes;

// Whether the header block ends within these bytes (a blank line follows it).
bool HeadersEndWithin(std::string_view bytes) {
  return bytes.rfind("\n", 0) == 0 || bytes.rfind("\r\n", 0) == 0 ||
         bytes.find("\n\n") != std::string_view::npos ||
         bytes.find("\n\r\n") != std::string_view::npos;
}

// Why the turn is none for this installation, or "". What the message says is escaped: it
// reaches the terminal.
std::string RefusalOf(const TurnMessage& turn, const GameTextSummary& summary,
                      const std::string& local) {
  if (summary.ident != turn.gameIdent) {
    return "the text is of the game \"" + platform::ShownInMessage(summary.ident) +
           "\", the headers name " + turn.gameIdent;
  }
  if (summary.moveCount != turn.move) {
    return "the text carries move " + std::to_string(summary.moveCount) + ", the headers move " +
           std::to_string(turn.move);
  }
  if (std::find(summary.players.begin(), summary.players.end(), local) == summary.players.end()) {
    return "a game nobody here plays (" + local + " is not one of its players)";
  }
  if (turn.kind == TurnKind::kPlay && turn.next != local) {
    return "the move is " + platform::ShownInMessage(turn.next) + "'s, not " + local + "'s";
  }
  // The player to move gets the move to play; only the others get it to be shown.
  if (turn.kind == TurnKind::kMove && turn.next == local) {
    return "a move to be shown that names " + local + " to move next, who is sent it to play";
  }
  for (const RosterEntry& entry : turn.roster) {
    if (std::find(summary.players.begin(), summary.players.end(), entry.name) ==
        summary.players.end()) {
      return "the roster names " + platform::ShownInMessage(entry.name) + ", who does not play " +
             "the game " + turn.gameIdent;
    }
  }
  return "";
}

// What a message is: a turn (parsed), a damaged turn (the error), or other mail.
struct Reading {
  bool present = true;  // false: gone meanwhile (a mail client moved it)
  bool foreign = false;
  bool unreadable = false;  // the error says why; nothing to book it by
  std::string bytes;        // a turn's whole; of other mail, its head
  ParsedTurn parsed;
};

Reading ReadMessage(const Maildir::Message& message) {
  Reading reading;
  std::optional<FileHead> head;
  try {
    head = ReadFileHead(message.path, kFirstReadBytes);
    const bool foreign = head && !HasTurnHeader(head->bytes);
    if (head && !head->whole && !(foreign && HeadersEndWithin(head->bytes))) {
      head = ReadFileHead(message.path, kHeadBytes);
    }
  } catch (const HostError& error) {
    reading.unreadable = true;
    reading.parsed.error = error.what();
    return reading;
  }
  if (!head) {
    reading.present = false;
    return reading;
  }
  if (!HasTurnHeader(head->bytes)) {
    reading.foreign = true;
    reading.bytes = std::move(head->bytes);  // the head, to tell a bounce
    return reading;
  }
  if (!head->whole) {
    reading.parsed.error =
        "larger than a turn can be (over " + std::to_string(kTurnMessageLimitBytes) + " bytes)";
    return reading;
  }
  reading.bytes = std::move(head->bytes);
  reading.parsed = ParseTurnMessage(reading.bytes);
  return reading;
}

// What a file that is no regular file is, for a person.
std::string WhatFileIs(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

const char* FolderOf(const Maildir::Entry& entry) {
  return entry.inNew ? "new" : "cur";
}

// new/ before cur/, each by name: the order status lists them in.
bool InPlaceOrder(const Maildir::Message& a, const Maildir::Message& b) {
  return std::make_tuple(!a.inNew, a.path.filename()) <
         std::make_tuple(!b.inNew, b.path.filename());
}

// A message new to the books, with its time, so the turns among them are taken oldest first.
struct Fresh {
  Maildir::Entry entry;
  Maildir::Message message;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  std::size_t order = 0;  // in the folders' listing
};

// What a scan books of a message new to the books.
struct Booked {
  std::size_t order = 0;
  Maildir::Entry entry;
  SeenMessage seen;
};

}  // namespace

std::string RequiredLocalUser(const Installation& installation) {
  const std::string local = installation.LocalUser();
  if (local.empty()) {
    throw HostError("No local user in " + installation.configFile().string() +
                    ": set one with drex-host config " + installation.root().string() +
                    " --user NAME");
  }
  return local;
}

InboxScan ScanInbox(const Installation& installation, Booking booking) {
  const std::string local = RequiredLocalUser(installation);
  // The copies of an IMAP folder's turns are brought up to date with the server first.
  std::vector<std::string> keyword_notices;
  if (installation.settings().imap) keyword_notices = RefreshImapCopies(installation);
  const Maildir inbox(installation.settings().inbox);
  if (!inbox.Exists()) throw HostError("The inbox is not a Maildir: " + ShownPath(inbox.root()));
  const History history(installation.history());
  const Books books(installation.books());
  InboxBooks seen(installation.books() / "inbox", local);
  InboxScan scan;
  scan.notices = std::move(keyword_notices);

  // What the books know costs nothing more: no look at the file, no open.
  std::vector<Fresh> unknown;
  std::vector<Booked> to_book;
  const auto count_known = [&](const Maildir::Entry& entry, const SeenMessage& known) {
    if (known.kind == SeenKind::kMail || known.kind == SeenKind::kReport) ++scan.others;
    if (known.kind == SeenKind::kReport) scan.reports.push_back(inbox.MessageOf(entry));
    if (known.kind == SeenKind::kRefused) {
      scan.refused.push_back({inbox.MessageOf(entry), known.reason});
    }
    if (known.kind == SeenKind::kSpecial) {
      scan.notMail.push_back({std::string(FolderOf(entry)) + "/" + entry.name, known.reason});
    }
  };
  inbox.ForEachEntry([&](bool in_new, std::string_view name, ino_t inode) {
    const std::optional<SeenMessage> known = seen.Find(in_new ? "new" : "cur", name, inode);
    if (known && (known->kind == SeenKind::kMail || known->kind == SeenKind::kDone)) {
      scan.others += known->kind == SeenKind::kMail ? 1 : 0;
      return;
    }
    Maildir::Entry entry{in_new, std::string(name), inode};
    if (known) {
      count_known(entry, *known);
    } else {
      unknown.push_back(Fresh{std::move(entry), {}, 0, 0, unknown.size()});
    }
  });
  // Not where the books' order put it: looked for among the lines no message has matched.
  std::vector<Fresh> fresh;
  for (Fresh& item : unknown) {
    const Maildir::Entry& entry = item.entry;
    if (const std::optional<SeenMessage> known =
            seen.FindAmongTheRest(FolderOf(entry), entry.name, entry.inode)) {
      count_known(entry, *known);
    } else {
      fresh.push_back(std::move(item));
    }
  }

  // The rest is judged by lstat before anything is opened: a FIFO, a socket, a link or a
  // directory is never opened (an open of a FIFO would wait for a writer).
  std::vector<Fresh> messages;
  for (Fresh& item : fresh) {
    item.message = inbox.MessageOf(item.entry);
    struct stat info {};
    if (::lstat(item.message.path.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;  // taken by a mail client meanwhile
      ThrowFileError("cannot look at", item.message.path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
      const std::string what = WhatFileIs(info.st_mode);
      scan.notMail.push_back({std::string(FolderOf(item.entry)) + "/" + item.entry.name, what});
      to_book.push_back({item.order, item.entry, {SeenKind::kSpecial, what}});
      continue;
    }
    item.seconds = info.st_mtim.tv_sec;
    item.nanoseconds = info.st_mtim.tv_nsec;
    messages.push_back(std::move(item));
  }
  std::sort(messages.begin(), messages.end(), [](const Fresh& a, const Fresh& b) {
    return ArrivedBefore({a.message, a.seconds, a.nanoseconds},
                         {b.message, b.seconds, b.nanoseconds});
  });

  // What the history knows of each game a turn here is of, read once a scan.
  std::vector<std::pair<GameIdentity, std::optional<KnownGame>>> games;
  const auto known_game = [&](const GameIdentity& game) -> const std::optional<KnownGame>& {
    for (const auto& [identity, known] : games) {
      if (identity == game) return known;
    }
    return games.emplace_back(game, KnownGameOf(history, game)).second;
  };
  // Only a turn that may be played claims its Message-ID: a forgery under the same one, read
  // first, must not hide the genuine turn. Read after it, a message under that Message-ID is
  // only a copy when it is the same turn; anything else is judged.
  std::map<std::string, TurnMessage> waiting_ids;
  for (Fresh& item : messages) {
    const Maildir::Message& message = item.message;
    const auto book = [&](SeenKind kind, const std::string& reason) {
      to_book.push_back({item.order, item.entry, {kind, reason}});
    };
    Reading reading = ReadMessage(message);
    if (!reading.present) continue;
    if (reading.foreign) {
      ++scan.others;
      const bool report = MayBeBounce(reading.bytes);
      if (report) scan.reports.push_back(message);
      book(report ? SeenKind::kReport : SeenKind::kMail, "");
      continue;
    }
    // Not booked: a fault of the moment (no descriptor left, a disk error) must not hide a turn
    // for ever, so it is tried again by every scan.
    if (reading.unreadable) {
      scan.refused.push_back({message, reading.parsed.error});
      continue;
    }
    // A damaged turn has no Message-ID to book it by: its bytes name it.
    const std::string digest = MessageDigest(reading.bytes);
    const TurnMessage* turn = reading.parsed.turn ? &*reading.parsed.turn : nullptr;
    const std::string key = turn ? turn->messageId : "damaged." + digest + "@drex-host.invalid";
    const std::optional<BookEntry> booked = books.Find(key);
    // A turn taken here is done wherever a copy of it lies; another message that only reuses
    // its Message-ID is judged like any other (and refused: its move was taken).
    const std::optional<TurnMessage> kept = turn ? history.Received(*turn) : std::nullopt;
    const bool booked_taken =
        booked && (booked->state == BookState::kAnswered || booked->state == BookState::kShown);
    const bool reused = (kept && *kept != *turn) ||
                        (booked_taken && turn &&
                         (booked->game.ident != turn->gameIdent || booked->move != turn->move));
    const bool booked_done =
        booked_taken ||
        (booked && (booked->state == BookState::kSent || booked->state == BookState::kResent));
    if (!reused && (kept || booked_done)) {
      book(SeenKind::kDone, "");
      continue;
    }
    // The same refused bytes under another name are not named again.
    if (booked && booked->state == BookState::kRefused && booked->digest == digest) {
      scan.refused.push_back({message, booked->reason});
      book(SeenKind::kRefused, booked->reason);
      continue;
    }
    std::string refusal = reading.parsed.error;
    if (turn) {
      // A second copy of a waiting turn waits with it, unbooked, until the first is played.
      const auto claimed = waiting_ids.find(turn->messageId);
      if (claimed != waiting_ids.end() && claimed->second == *turn) continue;
      refusal = RefusalOf(*turn, SummariseGameText(turn->text), local);
      if (refusal.empty()) {
        const std::optional<KnownGame>& known = known_game(GameIdentityOf(*turn));
        const std::optional<std::string> address =
            RosterAddressOf(installation.settings(), local, *turn);
        refusal = RefereeRefusal(*turn, MessageDigest(turn->text), known, address);
        // Early mail from the right sender is judged once the move before it is known.
        const std::optional<int> awaited = refusal.empty() || (address && turn->from != *address)
                                               ? std::nullopt
                                               : AwaitedMove(*turn, known, local);
        if (awaited) {
          scan.early.push_back({message, *turn, *awaited});
          continue;
        }
      }
    }
    if (refusal.empty()) {
      waiting_ids.emplace(turn->messageId, *turn);
      WaitingTurn waiting{message, std::move(*reading.parsed.turn), std::move(reading.bytes), 0,
                          ""};
      if (booked && booked->state == BookState::kWaiting) {
        waiting.left = std::max(booked->left, 1);
        waiting.leftReason = booked->reason;
      }
      scan.waiting.push_back(std::move(waiting));
      continue;
    }
    scan.refused.push_back({message, refusal});
    book(SeenKind::kRefused, refusal);
    if (booking == Booking::kBook) {
      // The books of a Message-ID are the turn's that holds it rightly: a refusal of other bytes
      // under it never replaces what they say of the turn taken or left waiting.
      if (!booked || booked->state == BookState::kRefused) {
        // A damaged turn has only its key.
        BookEntry entry = turn ? BookEntryOf(*turn, BookState::kRefused) : BookEntry{};
        entry.messageId = key;
        entry.state = BookState::kRefused;
        entry.digest = digest;
        entry.reason = refusal;
        // Not flushed: an entry lost in a crash only has the refusal named once more.
        books.Write(entry, Flush::kNo);
      }
      scan.notices.push_back(ShownPath(message.path) + ": " + refusal + "; left in the inbox");
    }
  }
  if (booking == Booking::kBook) {
    // In the order the folders list them, so the next run reads the books as it lists.
    std::sort(to_book.begin(), to_book.end(),
              [](const Booked& a, const Booked& b) { return a.order < b.order; });
    for (const Booked& b : to_book)
      seen.Add(FolderOf(b.entry), b.entry.name, b.entry.inode, b.seen);
    seen.Save();
  }

  // The turns never tried stay oldest first, ahead of those a run left waiting.
  std::stable_sort(scan.waiting.begin(), scan.waiting.end(),
                   [](const WaitingTurn& a, const WaitingTurn& b) { return a.left < b.left; });
  std::sort(scan.refused.begin(), scan.refused.end(),
            [](const RefusedMessage& a, const RefusedMessage& b) {
              return InPlaceOrder(a.message, b.message);
            });
  std::sort(scan.reports.begin(), scan.reports.end(), InPlaceOrder);
  std::sort(scan.notMail.begin(), scan.notMail.end(), [](const NotMail& a, const NotMail& b) {
    return std::make_tuple(a.place.rfind("cur/", 0) == 0, a.place) <
           std::make_tuple(b.place.rfind("cur/", 0) == 0, b.place);
  });
  return scan;
}

}  // namespace drex_host
