/*
 * Picks out sent turns that came back as bounces. A message's first 16 KiB go through a cheap
 * header test, and those that pass are read up to 512 KiB and parsed for the Message-IDs they
 * quote. Each ID is looked up in the books, which decide whether it names a turn sent from here.
 * The set of bounced IDs is drawn from the same list, less the delays and the turns already sent
 * again.
 */
#include "host/returned_turns.h"

#include "host/bounce.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/inbox_scan.h"
#include "host/mime_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// Enough of a message to read its headers.
constexpr std::size_t kHeaderBytes = 16 * 1024;
// A bounce returns the turn (64 KiB at most) with a report around it.
constexpr std::size_t kBounceLimitBytes = 512 * 1024;

}  // namespace

bool MayBeBounce(std::string_view head) {
  std::size_t pos = 0;
  bool in_content_type = false;
  while (pos < head.size()) {
    bool ended = false;
    const std::string_view line = NextLine(head, pos, ended);
    // The empty line ends the headers, so words in the body cannot match. The test also has to
    // come before line.front(), which needs a character.
    if (line.empty()) return false;
    const std::string lower = AsciiLowerCased(line);
    // A folded header goes on in lines that begin with a space: "Content-Type:" followed by "
    // multipart/report; ..." is found here, while the same words folded under a Subject are not.
    if (IsMailSpace(line.front())) {
      if (in_content_type && lower.find("multipart/report") != std::string::npos) return true;
      continue;
    }
    in_content_type = lower.rfind("content-type:", 0) == 0;
    if (in_content_type && lower.find("multipart/report") != std::string::npos) return true;
    if (lower.rfind("from:", 0) == 0 && (lower.find("mailer-daemon") != std::string::npos ||
                                         lower.find("postmaster") != std::string::npos)) {
      return true;
    }
    if (lower.rfind("return-path:", 0) == 0 && lower.find("<>") != std::string::npos) return true;
  }
  return false;
}

std::vector<ReturnedTurn> ReturnedTurns(const Installation& installation,
                                        const std::vector<Maildir::Message>& others) {
  const Books books(installation.books());
  std::vector<ReturnedTurn> returned;
  for (const Maildir::Message& message : others) {
    std::optional<FileHead> head;
    try {
      head = ReadFileHead(message.path, kHeaderBytes);
      if (!head || !MayBeBounce(head->bytes)) continue;
      if (!head->whole) head = ReadFileHead(message.path, kBounceLimitBytes);
    } catch (const HostError&) {
      continue;  // gone or unreadable: not the host's to judge
    }
    // The second read replaces the first and may find the file gone, so head is tested again.
    if (!head) continue;
    const std::optional<Bounce> bounce = ReadBounce(head->bytes);
    if (!bounce) continue;
    for (const std::string& id : bounce->messageIds) {
      const std::optional<BookEntry> sent = books.Find(id);
      if (!sent || (sent->state != BookState::kSent && sent->state != BookState::kResent)) continue;
      // A report that quotes two sent turns gives two entries with the same reason and message.
      returned.push_back({*sent, bounce->reason, bounce->delayed, message});
    }
  }
  return returned;
}

std::set<std::string> BouncedMessageIds(const Installation& installation) {
  std::set<std::string> ids;
  const InboxScan scan = ScanInbox(installation, Booking::kLookOnly);
  for (const ReturnedTurn& turn : ReturnedTurns(installation, scan.reports)) {
    if (!turn.delayed && turn.sent.state == BookState::kSent) ids.insert(turn.sent.messageId);
  }
  return ids;
}

}  // namespace drex_host
