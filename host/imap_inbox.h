#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/installation.h"
#include "host/mail_account.h"

// The IMAP folder of the installation's mail account, as the host reads it. The folder is the
// player's: the host only searches it for its turns, fetches them without changing their flags
// and sets its keyword on a turn it played. What it fetched it keeps in a Maildir of its own,
// DIR/imap/ (the settings' inbox), each turn a copy named by the folder's UID validity and the
// UID, so the scan judges the copies as it judges any Maildir's messages and its books work as
// for any Maildir. A copy stays there only while the server lists its UID as a turn: a turn
// deleted on the server, or every copy of a folder made anew (another UID validity), is set
// aside in DIR/imap/aside/, never read again.
//
// DIR/books/imap, the books of the folder, written whole:
//
//   drex-host imap 1
//   folder ann@mail.example.org/Dropline            (the account and folder they came from)
//   validity 1797832685                             (its UID validity)
//   fetched 17                                      (a copy of UID 17 is in DIR/imap/)
//   played 17                                       (the turn was played: it gets the keyword)
//   marked 17                                       (the server took the keyword)
//
// A copy of UID 17 is "imap.1797832685.0000000017": both numbers of ten digits, so the names of
// copies fetched at one instant sort by UID. A file that is not these books counts as empty.
namespace drex_host {

// The unique name of the copy of a message, and the message a copy's unique name names.
std::string CopyName(ImapMessageId id);
std::optional<ImapMessageId> CopyId(std::string_view unique);

// The books of the folder.
struct ImapBooks {
  std::string folder;
  std::uint32_t validity = 0;
  std::set<std::uint32_t> fetched, played, marked;
};
ImapBooks ReadImapBooks(const std::filesystem::path& file);
void WriteImapBooks(const std::filesystem::path& file, const ImapBooks& books);

// Asks the server, in one session, which of the folder's messages are turns and fetches those
// not copied yet, oldest UID first; sets aside the copies the server no longer lists; then sets
// the keyword again on every turn played whose keyword the server has not taken yet. A fault of
// the server or the session (a refusal, a dropped connection, a certificate that does not match)
// is a HostError naming the server; what was fetched before it is kept. The notices, a line each,
// of keywords that could not be set and of messages with the turns' header too large to be one
// (fetched again and named by every command): they stop nothing.
std::vector<std::string> RefreshImapCopies(const Installation& installation);

// Books the turn of this copy (its unique name) as played and sets its keyword on the server.
// The notice when the keyword could not be set (the next command tries again), else "".
std::string MarkPlayed(const Installation& installation, std::string_view copy);

}  // namespace drex_host
