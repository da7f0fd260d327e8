// An IMAP folder of the player's account: the turns found there by the host's header, read
// without touching their flags, and marked with the host's keyword once played.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/curl_session.h"
#include "host/host_error.h"
#include "host/imap_connection.h"
#include "host/mail_account.h"

namespace drex_host {
namespace {

// Marks a played turn in the folder. AddKeyword sets it and SearchDone looks for it; both fall
// back to the seen flag when the folder keeps no keywords, so the two must change together.
constexpr std::string_view kKeyword = "$DroplineDone";
constexpr std::string_view kTurnSearch = "UID SEARCH HEADER X-Dropline-Game \"\"";
// What a bounce looks like from its header (as the host's bounce reader judges a Maildir's mail).
constexpr std::string_view kReportSearch =
    "UID SEARCH NOT HEADER X-Dropline-Game \"\" OR HEADER Content-Type \"multipart/report\" "
    "OR FROM \"mailer-daemon\" FROM \"postmaster\"";

// The folder's name as an IMAP quoted string; nothing for a name with a byte a quoted string
// cannot hold (a line break there would end the command and begin another).
std::optional<std::string> Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // A byte above 0x7e is refused whether char is signed or not: where it is signed, such a byte
    // is negative and falls under the first test.
    if (c < 0x20 || c > 0x7e) return std::nullopt;
    // Quote and backslash are the two printable characters that need a backslash inside a quoted
    // string: A"B becomes "A\"B".
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Compares a prefix without regard to case, since IMAP keywords may come in either. It does not
// check that the word ends there; callers that need this put the space into the word.
bool StartsWithWord(std::string_view text, std::string_view word) {
  return text.size() >= word.size() &&
         std::equal(word.begin(), word.end(), text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) ==
                  std::toupper(static_cast<unsigned char>(b));
         });
}

// The number after `key` in a response ("[UIDVALIDITY 123]", "UID 45"), if one follows.
std::optional<std::uint32_t> NumberAfter(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t digit = at + key.size();
  std::uint64_t number = 0;
  const std::size_t first = digit;
  while (digit < text.size() && text[digit] >= '0' && text[digit] <= '9') {
    number = number * 10 + static_cast<std::uint64_t>(text[digit] - '0');
    // Checked after each digit, so the 64-bit sum cannot wrap however long the run of digits is.
    // 4294967296 gives no number rather than 0.
    if (number > UINT32_MAX) return std::nullopt;
    ++digit;
  }
  if (digit == first) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

}  // namespace

// What one open folder needs for its lifetime: the connection and what Open learned about the
// server. The other methods rely on the folder Open selected, as UID commands act on the currently
// selected one.
struct ImapFolder::Session {
  Session(const ServerAddress& server, const Password& password, const TlsOptions& tls)
      : curl("IMAP", server, password, tls), imap(curl) {}
  // Runs before the members are destroyed, so LOGOUT still has its connection. It also runs when
  // Open throws after creating the session.
  ~Session() { imap.Logout(); }

  // Declared before imap, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  CurlSession curl;
  ImapConnection imap;
  std::uint32_t uid_validity = 0;
  // Whether the folder stores the host's keyword; chooses between keyword and seen flag in
  // AddKeyword and SearchDone.
  bool keywords = false;
  bool idle = false;
};

ImapFolder::ImapFolder(std::unique_ptr<Session> session) : session_(std::move(session)) {}
// Defaulted here, where Session is complete, because unique_ptr needs the full type to delete it.
// A moved-from folder has no session, and its methods must not be called.
ImapFolder::~ImapFolder() = default;
ImapFolder::ImapFolder(ImapFolder&&) noexcept = default;
ImapFolder& ImapFolder::operator=(ImapFolder&&) noexcept = default;

ImapFolder ImapFolder::Open(const ServerAddress& server, const Password& password,
                            const TlsOptions& tls) {
  auto session = std::make_unique<Session>(server, password, tls);
  // libcurl connects, secures and logs in, then leaves the connection to us.
  if (curl_easy_setopt(session->curl.handle(), CURLOPT_CONNECT_ONLY, 1L) != CURLE_OK) {
    throw HostError(session->curl.Failure("setting up the connection", "CONNECT_ONLY"));
  }
  session->curl.Perform("logging in");

  std::vector<ImapResponse> untagged;
  session->imap.Command("CAPABILITY", "asking for the server's capabilities", untagged);
  for (const ImapResponse& response : untagged) {
    if (!StartsWithWord(response.text, "* CAPABILITY ")) continue;
    // The added space lets the last capability match as a whole word too: "* CAPABILITY IMAP4rev1
    // IDLE" ends in " IDLE ", while a longer name that merely begins with IDLE does not match.
    const std::string words = response.text + " ";
    session->idle = words.find(" IDLE ") != std::string::npos;
  }

  const std::optional<std::string> folder = Quoted(server.folder);
  if (!folder) {
    throw HostError(session->curl.Failure("opening the folder",
                                          "its name holds a byte outside printable ASCII"));
  }
  untagged.clear();
  // SELECT rather than EXAMINE, which would open the folder read-only and make the STORE of
  // AddKeyword fail.
  session->imap.Command("SELECT " + *folder, "opening the folder " + server.folder, untagged);
  bool permanent_flags_given = false;
  for (const ImapResponse& response : untagged) {
    if (const std::optional<std::uint32_t> validity = NumberAfter(response.text, "[UIDVALIDITY ")) {
      session->uid_validity = *validity;
    }
    const std::size_t flags = response.text.find("[PERMANENTFLAGS (");
    if (flags != std::string::npos) {
      permanent_flags_given = true;
      const std::size_t end = response.text.find(')', flags);
      const std::string_view list = std::string_view(response.text).substr(flags, end - flags);
      // "\*" in the list means that clients may create new keywords. Otherwise the host's keyword
      // must already be listed: "(\Seen \Deleted)" leaves keywords false, "(\Seen \*)" makes it
      // true.
      session->keywords = list.find("\\*") != std::string_view::npos ||
                          list.find(kKeyword) != std::string_view::npos;
    }
  }
  // Without PERMANENTFLAGS every flag may be kept.
  if (!permanent_flags_given) session->keywords = true;
  // Zero stands for "none given", as a valid UIDVALIDITY is never zero. Without it a stored UID
  // could not be tied to this folder, since UIDs hold only as long as this number stays the same.
  if (session->uid_validity == 0) {
    throw HostError(session->curl.Failure("opening the folder " + server.folder,
                                          "the server gave no UIDVALIDITY"));
  }
  return ImapFolder(std::move(session));
}

std::uint32_t ImapFolder::uidValidity() const {
  return session_->uid_validity;
}

namespace {

// Gathers the UIDs of all SEARCH responses, ascending and without duplicates: "* SEARCH 9 4 9"
// gives 4, 9. A bare "* SEARCH" means no match and gives an empty list.
std::vector<std::uint32_t> SearchResult(CurlSession& curl,
                                        const std::vector<ImapResponse>& untagged,
                                        std::string_view what) {
  std::vector<std::uint32_t> uids;
  for (const ImapResponse& response : untagged) {
    if (!StartsWithWord(response.text, "* SEARCH")) continue;
    // Skips the eight characters of "* SEARCH".
    std::string_view rest = std::string_view(response.text).substr(8);
    while (!rest.empty()) {
      if (rest.front() == ' ') {
        rest.remove_prefix(1);
        continue;
      }
      std::uint64_t number = 0;
      std::size_t digits = 0;
      while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        number = number * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
        // Stops before the digit is counted; the test below then sees the oversized number and
        // refuses the response.
        if (number > UINT32_MAX) break;
        ++digits;
      }
      // One bad entry fails the whole search instead of being skipped, because RefreshImapCopies
      // sets aside the copies of UIDs missing from the result. "12x" is refused for the byte after
      // its digits, and 0 because no message has that UID.
      if (digits == 0 || number == 0 || number > UINT32_MAX ||
          (digits < rest.size() && rest[digits] != ' ')) {
        throw HostError(curl.Failure(what, "the server answered with a broken SEARCH"));
      }
      uids.push_back(static_cast<std::uint32_t>(number));
      rest.remove_prefix(digits);
    }
  }
  // RefreshImapCopies fetches in this order, so lower UIDs, the older messages, come first.
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  return uids;
}

}  // namespace

std::vector<std::uint32_t> ImapFolder::SearchTurns() {
  std::vector<ImapResponse> untagged;
  session_->imap.Command(kTurnSearch, "searching the folder for turns", untagged);
  return SearchResult(session_->curl, untagged, "searching the folder for turns");
}

std::vector<std::uint32_t> ImapFolder::SearchDone() {
  // Narrows the turn search by one more key, which the server joins with AND.
  const std::string search = std::string(kTurnSearch) +
                             (session_->keywords ? " KEYWORD " + std::string(kKeyword) : " SEEN");
  std::vector<ImapResponse> untagged;
  session_->imap.Command(search, "searching the folder for turns played", untagged);
  return SearchResult(session_->curl, untagged, "searching the folder for turns played");
}

std::vector<std::uint32_t> ImapFolder::SearchReports() {
  std::vector<ImapResponse> untagged;
  session_->imap.Command(kReportSearch, "searching the folder for delivery reports", untagged);
  return SearchResult(session_->curl, untagged, "searching the folder for delivery reports");
}

// Gives the message's bytes, or nothing when the server sends no body for this UID, as for a
// message expunged since the search. Throws HostError when the command fails or the message
// exceeds the limit.
std::optional<std::string> ImapFolder::Fetch(std::uint32_t uid, std::size_t limit) {
  const std::string what = "reading the message of UID " + std::to_string(uid);
  std::vector<ImapResponse> untagged;
  // PEEK keeps the server from setting the seen flag, which would otherwise make a turn merely
  // read look played in a folder without keywords.
  session_->imap.Command("UID FETCH " + std::to_string(uid) + " (BODY.PEEK[])", what, untagged,
                         limit);
  for (ImapResponse& response : untagged) {
    // "* N FETCH (UID U BODY[] {SIZE}" with the message as its literal; FETCH responses of
    // other messages (flags changed meanwhile) are passed over.
    if (!StartsWithWord(response.text, "* ") ||
        response.text.find(" FETCH (") == std::string::npos ||
        NumberAfter(response.text, "UID ") != uid) {
      continue;
    }
    const std::size_t body = response.text.find("BODY[] ");
    if (body == std::string::npos) continue;
    // "BODY[] " is seven characters long, so the value begins at body + 7; for a literal that is
    // its "{".
    const std::string_view value = std::string_view(response.text).substr(body + 7);
    if (value.substr(0, 3) == "NIL") return std::nullopt;
    if (value.empty() || value.front() != '{') {
      throw HostError(session_->curl.Failure(what,
                                             "the server sent the message in a form "
                                             "other than a literal"));
    }
    // Finds the literal by the place of its marker, not by taking the first, since a response can
    // hold several. The index found here serves marker_at, literals and cut alike.
    const auto marker = std::find(response.marker_at.begin(), response.marker_at.end(), body + 7);
    if (marker == response.marker_at.end()) continue;
    const std::size_t index = static_cast<std::size_t>(marker - response.marker_at.begin());
    if (response.cut[index]) {
      throw HostError(session_->curl.Failure(
          what, "the message is larger than " + std::to_string(limit) + " bytes"));
    }
    return std::move(response.literals[index]);
  }
  return std::nullopt;
}

void ImapFolder::AddKeyword(std::uint32_t uid) {
  // Adding a flag that is already set changes nothing, so a mark that failed midway can be
  // repeated.
  const std::string flag = session_->keywords ? std::string(kKeyword) : "\\Seen";
  std::vector<ImapResponse> untagged;
  session_->imap.Command("UID STORE " + std::to_string(uid) + " +FLAGS.SILENT (" + flag + ")",
                         "marking the turn of UID " + std::to_string(uid) + " as played", untagged);
}

bool ImapFolder::WaitForChange(std::chrono::seconds limit) {
  if (session_->idle) {
    // A server may end an IDLE of half an hour; a long wait is several shorter ones.
    constexpr std::chrono::seconds kLongestIdle{20 * 60};
    // A limit of 50 minutes becomes waits of 20, 20 and 10; the last subtraction takes the rest
    // below zero and ends the loop. A limit of zero returns false at once.
    for (std::chrono::seconds left = limit; left.count() > 0; left -= kLongestIdle) {
      if (session_->imap.Idle(std::min(left, kLongestIdle))) return true;
    }
    return false;
  }
  // Without IDLE: wait out the time, then ask whether anything came meanwhile.
  std::this_thread::sleep_for(limit);
  std::vector<ImapResponse> untagged;
  // NOOP changes nothing itself, but gives the server an occasion to send the untagged responses
  // it has pending.
  session_->imap.Command("NOOP", "asking the folder for changes", untagged);
  return std::any_of(untagged.begin(), untagged.end(), [](const ImapResponse& response) {
    return response.text.find(" EXISTS") != std::string::npos ||
           response.text.find(" EXPUNGE") != std::string::npos;
  });
}

}  // namespace drex_host
