#include "host/imap_inbox.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "host/host_error.h"
#include "host/host_files.h"
#include "host/mail_access.h"
#include "host/mail_message.h"
#include "host/maildir.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kBooksHeader = "drex-host imap 1";
constexpr std::size_t kBooksLimitBytes = 16 * 1024 * 1024;
constexpr std::string_view kCopyPrefix = "imap.";
constexpr std::size_t kNumberDigits = 10;
// As much of a delivery report as the bounce reader reads (returned_turns.cpp).
constexpr std::size_t kReportLimitBytes = 512 * 1024;

// The folder as the books know it: the account and the folder, not how they are reached (another
// port, STARTTLS instead of TLS), which leaves its UIDs as they are.
std::string FolderOf(const ServerAddress& server) {
  return server.user + "@" + server.host + "/" + server.folder;
}

fs::path BooksFile(const Installation& installation) {
  return installation.books() / "imap";
}

// Ten decimal digits, nothing else; a number above 32 bits is none.
std::optional<std::uint32_t> NumberOf(std::string_view digits) {
  if (digits.empty() || digits.size() > kNumberDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string UidsOf(const std::string& key, const std::set<std::uint32_t>& uids) {
  std::string text;
  for (const std::uint32_t uid : uids) text += key + " " + std::to_string(uid) + "\n";
  return text;
}

// The account's folder and its books, for one command.
struct FolderAccess {
  const Installation& installation;
  const ServerAddress& server;
  fs::path booksFile;
  ImapBooks books;

  explicit FolderAccess(const Installation& host)
      : installation(host),
        server(*host.settings().imap),
        booksFile(BooksFile(host)),
        books(ReadImapBooks(booksFile)) {}

  ImapFolder Open() const {
    const HostSettings& settings = installation.settings();
    return ImapFolder::Open(server, AccountPassword(settings, server), AccountTls(settings));
  }
  void Save() const { WriteImapBooks(booksFile, books); }

  // The keyword of a played turn, booked once the server took it; the notice when it did not.
  std::string Mark(ImapFolder& folder, std::uint32_t uid) {
    try {
      folder.AddKeyword(uid);
    } catch (const HostError& failure) {
      return KeywordNotice(uid, failure.what());
    }
    books.marked.insert(uid);
    Save();
    return "";
  }
  std::string KeywordNotice(std::uint32_t uid, const std::string& fault) const {
    return "the turn of UID " + std::to_string(uid) + " in " + server.text +
           " was played, but its keyword could not be set (" + fault +
           "); the next command tries again";
  }
};

}  // namespace

std::string CopyName(ImapMessageId id) {
  char text[40];
  std::snprintf(text, sizeof text, "imap.%010u.%010u", static_cast<unsigned>(id.uidValidity),
                static_cast<unsigned>(id.uid));
  return text;
}

std::optional<ImapMessageId> CopyId(std::string_view unique) {
  if (unique.substr(0, kCopyPrefix.size()) != kCopyPrefix) return std::nullopt;
  const std::string_view rest = unique.substr(kCopyPrefix.size());
  const std::size_t dot = rest.find('.');
  if (dot != kNumberDigits || rest.size() != 2 * kNumberDigits + 1) return std::nullopt;
  const std::optional<std::uint32_t> validity = NumberOf(rest.substr(0, dot));
  const std::optional<std::uint32_t> uid = NumberOf(rest.substr(dot + 1));
  if (!validity || !uid) return std::nullopt;
  return ImapMessageId{*validity, *uid};
}

ImapBooks ReadImapBooks(const fs::path& file) {
  ImapBooks books;
  const std::optional<std::string> text = ReadFileIfPresent(file, kBooksLimitBytes);
  if (!text || text->rfind(std::string(kBooksHeader) + "\n", 0) != 0) return books;
  std::istringstream lines(*text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return ImapBooks{};
    const std::string key = line.substr(0, space);
    const std::string value = line.substr(space + 1);
    if (key == "folder") {
      books.folder = value;
      continue;
    }
    const std::optional<std::uint32_t> number = NumberOf(value);
    if (!number) return ImapBooks{};
    if (key == "validity") {
      books.validity = *number;
    } else if (key == "fetched") {
      books.fetched.insert(*number);
    } else if (key == "played") {
      books.played.insert(*number);
    } else if (key == "marked") {
      books.marked.insert(*number);
    } else {
      return ImapBooks{};
    }
  }
  return books;
}

void WriteImapBooks(const fs::path& file, const ImapBooks& books) {
  WriteFileAtomically(file, std::string(kBooksHeader) + "\nfolder " + books.folder + "\nvalidity " +
                                std::to_string(books.validity) + "\n" +
                                UidsOf("fetched", books.fetched) + UidsOf("played", books.played) +
                                UidsOf("marked", books.marked));
}

std::vector<std::string> RefreshImapCopies(const Installation& installation) {
  FolderAccess access(installation);
  ImapFolder folder = access.Open();
  const std::uint32_t validity = folder.uidValidity();
  ImapBooks& books = access.books;
  if (books.folder != FolderOf(access.server) || books.validity != validity) {
    // Another folder, or this one made anew: its UIDs name other messages now.
    books = ImapBooks{FolderOf(access.server), validity, {}, {}, {}};
    access.Save();
  }
  const std::vector<std::uint32_t> turns = folder.SearchTurns();
  const Maildir copies(installation.settings().inbox);
  if (!copies.Exists()) copies.Create();
  std::vector<std::string> notices;
  for (const std::uint32_t uid : turns) {
    if (books.fetched.count(uid) != 0) continue;
    std::optional<std::string> bytes;
    try {
      bytes = folder.Fetch(uid, kTurnMessageLimitBytes);
    } catch (const HostError& failure) {
      // A session that still answers could not read this one message (one larger than a turn
      // can be): it is named and left in the folder. Any other fault ends the command.
      bool answers = true;
      try {
        folder.SearchTurns();
      } catch (const HostError&) {
        answers = false;
      }
      if (!answers) throw;
      notices.push_back(std::string(failure.what()) +
                        "; it has the header of a turn and cannot be one: left in the folder");
      continue;
    }
    // Expunged since the search: nothing to copy.
    if (bytes) copies.Deliver(CopyName({validity, uid}), *bytes);
    books.fetched.insert(uid);
    access.Save();
  }

  // The delivery reports, which bring back a turn the provider could not deliver: copied for
  // the scan's bounce reader, never marked. One too large to read whole is no bounce the host
  // can read, and is left in the folder.
  const std::vector<std::uint32_t> reports = folder.SearchReports();
  for (const std::uint32_t uid : reports) {
    if (books.fetched.count(uid) != 0) continue;
    std::optional<std::string> bytes;
    try {
      bytes = folder.Fetch(uid, kReportLimitBytes);
    } catch (const HostError&) {
      folder.SearchReports();  // a session that no longer answers ends the command
    }
    if (bytes) copies.Deliver(CopyName({validity, uid}), *bytes);
    books.fetched.insert(uid);
    access.Save();
  }

  // Only the copies of what the server lists as turns or reports now are read; anything else
  // delivered here (by the network folder) is the scan's to judge.
  std::set<std::uint32_t> listed(turns.begin(), turns.end());
  listed.insert(reports.begin(), reports.end());
  std::vector<Maildir::Entry> gone;
  copies.ForEachEntry([&](bool in_new, std::string_view name, ino_t inode) {
    const std::optional<ImapMessageId> id = CopyId(name.substr(0, name.find(':')));
    if (id && (id->uidValidity != validity || listed.count(id->uid) == 0)) {
      gone.push_back({in_new, std::string(name), inode});
    }
  });
  for (const Maildir::Entry& entry : gone) {
    copies.MoveOut(copies.MessageOf(entry), copies.root() / "aside");
  }
  const auto forget = [&](std::set<std::uint32_t>& uids) {
    std::erase_if(uids, [&](std::uint32_t uid) { return listed.count(uid) == 0; });
  };
  const std::size_t booked = books.fetched.size() + books.played.size() + books.marked.size();
  forget(books.fetched);
  forget(books.played);
  forget(books.marked);
  if (books.fetched.size() + books.played.size() + books.marked.size() != booked) access.Save();

  for (const std::uint32_t uid : books.played) {
    if (books.marked.count(uid) != 0) continue;
    std::string notice = access.Mark(folder, uid);
    if (!notice.empty()) {
      // The session is likely gone: the others wait for the next command.
      notices.push_back(std::move(notice));
      break;
    }
  }
  return notices;
}

std::string MarkPlayed(const Installation& installation, std::string_view copy) {
  const std::optional<ImapMessageId> id = CopyId(copy);
  if (!id) return "";
  FolderAccess access(installation);
  ImapBooks& books = access.books;
  // A copy of a folder since made anew: its UID names another message now.
  if (books.validity != id->uidValidity || books.folder != FolderOf(access.server)) return "";
  if (books.marked.count(id->uid) != 0) return "";
  books.played.insert(id->uid);
  access.Save();
  try {
    ImapFolder folder = access.Open();
    if (folder.uidValidity() != id->uidValidity) return "";
    return access.Mark(folder, id->uid);
  } catch (const HostError& failure) {
    return access.KeywordNotice(id->uid, failure.what());
  }
}

}  // namespace drex_host
