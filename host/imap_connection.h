#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/curl_session.h"

namespace drex_host {

// One response of an IMAP server: its line, where each literal ("{N}" and N bytes) is left as
// its "{N}" marker and its bytes kept apart, in order.
struct ImapResponse {
  std::string text;
  std::vector<std::string> literals;
  // Where each literal's "{N}" marker begins in `text`.
  std::vector<std::size_t> marker_at;
  // Literals over the size the reader was given: their bytes were read past, not kept (their
  // entry in `literals` is empty).
  std::vector<bool> cut;
};

// The IMAP conversation on the connection libcurl opened and logged in on (CONNECT_ONLY):
// libcurl does TLS, STARTTLS and the login; the commands after it are sent here, and the
// responses read with their literals counted out, so that no byte of a message is ever taken
// for a line of the protocol.
class ImapConnection {
 public:
  explicit ImapConnection(CurlSession& session) : session_(session) {}

  // Sends "TAG COMMAND" and reads the responses up to its tagged one, the untagged ones into
  // `untagged`. A NO or BAD is a HostError "<what> failed" with the server's words; literals
  // over `literal_limit` are read past and marked cut.
  void Command(std::string_view command, std::string_view what, std::vector<ImapResponse>& untagged,
               std::size_t literal_limit = kLineLimit);

  // IDLE: true as soon as the server reports a change of the folder (EXISTS, EXPUNGE, FETCH),
  // false when `limit` is up first. Ended with DONE either way.
  bool Idle(std::chrono::milliseconds limit);

  // LOGOUT, its answer waited for a short while; nothing is thrown.
  void Logout() noexcept;

  // The longest line taken from a server (a SEARCH of a large folder fits many times over).
  static constexpr std::size_t kLineLimit = 16 * 1024 * 1024;

 private:
  void Send(std::string_view bytes, std::string_view what);
  // One response, waiting at most until `deadline`; false when it passed with no whole
  // response read (only when `may_time_out`, else a HostError).
  bool Read(ImapResponse& response, std::size_t literal_limit,
            std::chrono::steady_clock::time_point deadline, bool may_time_out,
            std::string_view what);
  // Waits until the socket can be read or written, or the deadline passes.
  bool Wait(bool for_writing, std::chrono::steady_clock::time_point deadline,
            std::string_view what);
  // Fills the buffer with what the server sent next; false at the deadline.
  bool Receive(std::chrono::steady_clock::time_point deadline, bool may_time_out,
               std::string_view what);
  [[noreturn]] void Fail(std::string_view what, std::string_view detail);

  CurlSession& session_;
  std::string buffer_;
  std::uint32_t next_tag_ = 1;
  bool broken_ = false;
};

// How long a server may take for one response before it counts as gone.
inline constexpr std::chrono::seconds kImapAnswerTime{120};

}  // namespace drex_host
