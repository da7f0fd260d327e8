// The IMAP conversation after libcurl's login: commands out, responses in, literals counted.

#include "host/imap_connection.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_error.h"

namespace drex_host {
namespace {

using Clock = std::chrono::steady_clock;

// A literal larger than this is no message of a mail folder but a broken server.
constexpr std::uint64_t kMostLiteral = std::uint64_t{1} << 32;

// The size N of a line that ends in "{N}" (or "{N+}"), which N bytes follow.
std::optional<std::uint64_t> LiteralAtEnd(std::string_view line) {
  // "* 1 FETCH (BODY[] {120}" gives 120; "{}" and "{12a}" give nothing, and the line is then
  // complete as it stands.
  if (line.empty() || line.back() != '}') return std::nullopt;
  line.remove_suffix(1);
  if (!line.empty() && line.back() == '+') line.remove_suffix(1);
  const std::size_t open = line.rfind('{');
  if (open == std::string_view::npos || open + 1 == line.size()) return std::nullopt;
  std::uint64_t size = 0;
  for (const char c : line.substr(open + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    size = size * 10 + static_cast<std::uint64_t>(c - '0');
    // Stops as soon as the size passes the limit, so that a long row of digits cannot overflow;
    // Read refuses the number returned.
    if (size > kMostLiteral) return size;
  }
  return size;
}

// "* 12 EXISTS", "* 3 EXPUNGE", "* 5 FETCH (...)": the folder changed.
bool ReportsChange(std::string_view text) {
  if (text.substr(0, 2) != "* ") return false;
  std::size_t at = 2;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // At least one digit and a blank must follow "* ", so "* OK still here" is no change.
  if (at == 2 || at >= text.size() || text[at] != ' ') return false;
  // In "* 12 EXISTS" no blank follows the word: find returns npos, and substr cuts the large count
  // to the end of the text.
  const std::string_view word = text.substr(at + 1, text.find(' ', at + 1) - (at + 1));
  return word == "EXISTS" || word == "EXPUNGE" || word == "FETCH";
}

}  // namespace

// Does not return. `broken_` is set first, so that later commands fail at once and Logout sends
// nothing on a connection whose state is unknown.
void ImapConnection::Fail(std::string_view what, std::string_view detail) {
  broken_ = true;
  throw HostError(session_.Failure(what, detail));
}

// False means only that the deadline passed; other faults go through Fail. Each poll lasts at most
// 60000 ms, which fits its int argument, and the loop then works out the rest anew, also after a
// signal.
bool ImapConnection::Wait(bool for_writing, Clock::time_point deadline, std::string_view what) {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(session_.handle(), CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
      socket == CURL_SOCKET_BAD) {
    Fail(what, "the connection is gone");
  }
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{socket, static_cast<short>(for_writing ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, 60000)));
    // An error or hang-up on the socket counts as ready too: the send or receive that follows
    // reports it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) Fail(what, "poll on the connection failed");
  }
}

void ImapConnection::Send(std::string_view bytes, std::string_view what) {
  // One deadline for the whole text, not for each piece of it.
  const Clock::time_point deadline = Clock::now() + kImapAnswerTime;
  while (!bytes.empty()) {
    std::size_t sent = 0;
    const CURLcode code = curl_easy_send(session_.handle(), bytes.data(), bytes.size(), &sent);
    if (code == CURLE_AGAIN) {
      if (!Wait(true, deadline, what)) Fail(what, "the server took nothing for two minutes");
      continue;
    }
    if (code != CURLE_OK) Fail(what, curl_easy_strerror(code));
    // curl_easy_send may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(sent);
  }
}

bool ImapConnection::Receive(Clock::time_point deadline, bool may_time_out, std::string_view what) {
  char chunk[64 * 1024];
  for (;;) {
    std::size_t got = 0;
    // Tried before waiting: TLS may already hold decrypted bytes while the socket itself shows
    // nothing to read.
    const CURLcode code = curl_easy_recv(session_.handle(), chunk, sizeof chunk, &got);
    if (code == CURLE_OK) {
      if (got == 0) Fail(what, "the server closed the connection");
      buffer_.append(chunk, got);
      return true;
    }
    if (code != CURLE_AGAIN) Fail(what, curl_easy_strerror(code));
    if (!Wait(false, deadline, what)) {
      // Nothing was read and the connection is still good, so the caller may go on with it.
      if (may_time_out) return false;
      Fail(what, "no answer from the server within two minutes");
    }
  }
}

// Joins the lines of one response and takes the literals out of it. "* 1 FETCH (BODY[] {5}", then
// "hello", then ")" gives the text "* 1 FETCH (BODY[] {5})", the literal "hello" and the marker
// position 18. Bytes past the response stay in `buffer_` for the next call.
bool ImapConnection::Read(ImapResponse& response, std::size_t literal_limit,
                          Clock::time_point deadline, bool may_time_out, std::string_view what) {
  response = ImapResponse{};
  std::size_t scanned = 0;
  for (;;) {
    const std::size_t end = buffer_.find('\n', scanned);
    if (end == std::string::npos) {
      if (buffer_.size() > kLineLimit) Fail(what, "the server sent a line without end");
      // What has been searched holds no line end, so the next search starts at the new bytes.
      scanned = buffer_.size();
      // Only a response not begun may wait past the time given; once it has begun, the rest
      // must follow within the answer time.
      const bool fresh = response.text.empty() && buffer_.empty();
      if (!Receive(fresh ? deadline : Clock::now() + kImapAnswerTime, fresh && may_time_out,
                   what)) {
        return false;
      }
      continue;
    }
    std::size_t length = end;
    if (length > 0 && buffer_[length - 1] == '\r') --length;
    const std::string_view line(buffer_.data(), length);
    if (response.text.size() + line.size() > kLineLimit) {
      Fail(what, "the server sent a response without end");
    }
    const std::size_t line_at = response.text.size();
    response.text.append(line);
    // Size and marker are taken before the erase below, because `line` points into `buffer_`. The
    // marker position means something only when there is a literal.
    const std::optional<std::uint64_t> literal = LiteralAtEnd(line);
    const std::size_t marker_at = line_at + line.rfind('{');
    buffer_.erase(0, end + 1);
    scanned = 0;
    if (!literal) return true;
    if (*literal > kMostLiteral) Fail(what, "the server announced a literal of over 4 GiB");
    // A literal over the caller's limit is still read to its end, but dropped: the next line can
    // be found only behind it. Its place is kept by an empty string and a true `cut`, so the three
    // lists stay in step.
    const bool keep = *literal <= literal_limit;
    std::string bytes;
    if (keep) bytes.reserve(static_cast<std::size_t>(*literal));
    std::uint64_t remaining = *literal;
    while (remaining > 0) {
      // The answer time starts again with each receive, so a large literal may take long as long
      // as bytes keep coming.
      if (buffer_.empty()) Receive(Clock::now() + kImapAnswerTime, false, what);
      const std::size_t take =
          static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer_.size()));
      if (keep) bytes.append(buffer_, 0, take);
      buffer_.erase(0, take);
      remaining -= take;
    }
    response.marker_at.push_back(marker_at);
    response.literals.push_back(std::move(bytes));
    response.cut.push_back(!keep);
  }
}

// Adds to `untagged` without clearing it. Returns only on the tagged OK; a refusal goes through
// Fail and so ends the use of this connection.
void ImapConnection::Command(std::string_view command, std::string_view what,
                             std::vector<ImapResponse>& untagged, std::size_t literal_limit) {
  session_.NoteReply("");
  if (broken_) Fail(what, "the connection was lost before");
  const std::string tag = "D" + std::to_string(next_tag_++);
  Send(tag + " " + std::string(command) + "\r\n", what);
  ImapResponse response;
  for (;;) {
    Read(response, literal_limit, Clock::now() + kImapAnswerTime, false, what);
    // The blank is part of the comparison, so that D1 is not found in an answer to D12.
    if (response.text.compare(0, tag.size() + 1, tag + " ") == 0) {
      const std::string_view status = std::string_view(response.text).substr(tag.size() + 1);
      if (status.substr(0, 3) == "OK " || status == "OK") return;
      session_.NoteReply(response.text);
      Fail(what, "the server refused");
    }
    // After BYE the server closes, so its words are noted before the next Read fails on the closed
    // connection.
    if (response.text.compare(0, 6, "* BYE ") == 0) session_.NoteReply(response.text);
    untagged.push_back(std::move(response));
  }
}

// Returns true when a change was reported and false when `limit` passed quietly. It goes through
// three stages: waiting for the "+" that starts IDLE, waiting for a change, and ending IDLE with
// DONE. Changes seen in any stage count.
bool ImapConnection::Idle(std::chrono::milliseconds limit) {
  constexpr std::string_view kWhat = "waiting for a change of the folder (IDLE)";
  session_.NoteReply("");
  if (broken_) Fail(kWhat, "the connection was lost before");
  const std::string tag = "D" + std::to_string(next_tag_++);
  Send(tag + " IDLE\r\n", kWhat);
  bool changed = false;
  ImapResponse response;
  for (;;) {
    Read(response, kLineLimit, Clock::now() + kImapAnswerTime, false, kWhat);
    if (response.text.compare(0, 1, "+") == 0) break;
    if (response.text.compare(0, tag.size() + 1, tag + " ") == 0) {
      session_.NoteReply(response.text);
      Fail(kWhat, "the server refused");
    }
    changed = changed || ReportsChange(response.text);
  }
  const Clock::time_point deadline = Clock::now() + limit;
  // A change reported before the "+" skips the wait. The deadline is fixed once, so other
  // responses from the server do not prolong it.
  while (!changed && Read(response, kLineLimit, deadline, true, kWhat)) {
    if (response.text.compare(0, tag.size() + 1, tag + " ") == 0) {
      session_.NoteReply(response.text);
      Fail(kWhat, "the server ended IDLE");
    }
    changed = ReportsChange(response.text);
  }
  // Sent after a change and after a quiet wait alike: the server takes no other command until IDLE
  // is ended.
  Send("DONE\r\n", kWhat);
  for (;;) {
    Read(response, kLineLimit, Clock::now() + kImapAnswerTime, false, kWhat);
    if (response.text.compare(0, tag.size() + 1, tag + " ") == 0) {
      const std::string_view status = std::string_view(response.text).substr(tag.size() + 1);
      if (status.substr(0, 2) == "OK") return changed;
      session_.NoteReply(response.text);
      Fail(kWhat, "the server refused");
    }
    changed = changed || ReportsChange(response.text);
  }
}

// Must not throw, and does nothing once the connection is broken. The answer is a courtesy: a
// fresh response is awaited for five seconds at most, and silence ends the loop without a fault.
void ImapConnection::Logout() noexcept {
  if (broken_) return;
  try {
    const std::string tag = "D" + std::to_string(next_tag_++);
    Send(tag + " LOGOUT\r\n", "logging out");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    ImapResponse response;
    while (Read(response, kLineLimit, deadline, true, "logging out") &&
           response.text.compare(0, tag.size() + 1, tag + " ") != 0) {
    }
  } catch (const HostError&) {
    // The server is gone already: nothing is left to end.
  }
}

}  // namespace drex_host
