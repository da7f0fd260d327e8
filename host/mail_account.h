#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An account on a mail server of the player's provider: the IMAP folder turns arrive in and the
// SMTP submission server they leave through. Everything said to a server goes through libcurl,
// TLS verified against the system's CA store (or a CA file the settings name).
namespace drex_host {

// How the connection is secured. A plain connection is only for a test server on this machine,
// and only when its scheme names it.
enum class ServerSecurity {
  kTls,       // imaps:// (993), smtps:// (465): TLS from the first byte
  kStartTls,  // imap:// (143), submission:// (587): STARTTLS, refused if the server lacks it
  kPlain,     // imap+plain://, smtp+plain://: no TLS at all
};

struct ServerAddress {
  ServerSecurity security = ServerSecurity::kTls;
  std::string user;  // percent-decoded
  std::string host;
  int port = 0;        // the scheme's default when the address gives none
  std::string folder;  // IMAP: the folder ("INBOX" when the address gives none); SMTP: ""
  std::string text;    // the address as given, for messages (it holds no password)
};

// "imaps://USER@HOST[:PORT][/FOLDER]", "imap://..." or "imap+plain://..."; nothing for anything
// else (a password in the address, a missing user or host, a port out of range).
std::optional<ServerAddress> ParseImapAddress(std::string_view text);
// "smtps://USER@HOST[:PORT]", "submission://USER@HOST[:PORT]" or "smtp+plain://USER@HOST[:PORT]".
std::optional<ServerAddress> ParseSmtpAddress(std::string_view text);

// Where a password comes from. Never stored by the host, never logged, never on a command line.
struct PasswordSource {
  std::string command;         // run with /bin/sh -c; its first line of output is the password
  bool secretService = false;  // else: the desktop's secret service (libsecret), looked up by
                               // the server address's user, host and protocol
};

// The password, asked for once per process and kept only in memory (wiped when freed). A
// command that fails, prints nothing or cannot be run, or a secret service that has none, is a
// HostError saying which (never what the command printed).
class Password {
 public:
  static Password Obtain(const PasswordSource& source, const ServerAddress& server);
  ~Password();
  Password(Password&&) noexcept;
  Password& operator=(Password&&) noexcept;
  const std::string& text() const { return text_; }

 private:
  explicit Password(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

struct TlsOptions {
  std::filesystem::path caFile;  // empty: the system's CA store
};

// A message of the folder by UID; the pair (uidValidity, uid) names it for ever.
struct ImapMessageId {
  std::uint32_t uidValidity = 0;
  std::uint32_t uid = 0;
};

// One logged-in session on an IMAP folder. Every call that fails (a dropped connection, a
// refusal, a certificate that does not match) is a HostError naming the server and what failed;
// nothing is changed on the server but by AddKeyword.
class ImapFolder {
 public:
  static ImapFolder Open(const ServerAddress& server, const Password& password,
                         const TlsOptions& tls);
  ~ImapFolder();
  ImapFolder(ImapFolder&&) noexcept;
  ImapFolder& operator=(ImapFolder&&) noexcept;

  std::uint32_t uidValidity() const;
  // The UIDs of the messages that have the header X-Dropline-Game, found by the server
  // (UID SEARCH HEADER), ascending.
  std::vector<std::uint32_t> SearchTurns();
  // The UIDs of those of them that carry the host's keyword (or \Seen, see AddKeyword).
  std::vector<std::uint32_t> SearchDone();
  // The UIDs of the messages without that header that may be delivery reports bringing a turn
  // back (a multipart/report, or from a mailer-daemon or postmaster), ascending.
  std::vector<std::uint32_t> SearchReports();
  // The whole message (BODY.PEEK[]: its flags are left as they are), at most `limit` bytes;
  // nothing when the UID is gone. A message over the limit is a HostError.
  std::optional<std::string> Fetch(std::uint32_t uid, std::size_t limit);
  // Sets the host's keyword "$DroplineDone" on a turn it played, or \Seen when the folder
  // takes no keywords of its own (PERMANENTFLAGS without \*). Nothing else is ever stored.
  void AddKeyword(std::uint32_t uid);
  // Waits until the folder changes (IDLE, when the server has it) or the time is up; false
  // when it is up. Without IDLE it only waits, so the caller polls at most once a minute.
  bool WaitForChange(std::chrono::seconds limit);

 private:
  struct Session;
  explicit ImapFolder(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};

// Submits one message: MAIL FROM `from` (the player's address, so a bounce comes back to him),
// RCPT TO `to`, the bytes as DATA (dot-stuffed by libcurl), AUTH PLAIN or LOGIN over TLS only.
// A failure at any step is a HostError naming the server and the server's reply; the caller
// keeps the turn.
void SubmitMessage(const ServerAddress& server, const Password& password, const TlsOptions& tls,
                   std::string_view from, std::string_view to, std::string_view bytes);

}  // namespace drex_host
