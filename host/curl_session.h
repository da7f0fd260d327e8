#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

#include "host/mail_account.h"

namespace drex_host {

// One libcurl handle for one server: its URL (no user, no password in it), the login given to
// libcurl apart, TLS as the address's scheme asks and verified against the CA store or the CA
// file of the settings, only the scheme's own protocols allowed.
class CurlSession {
 public:
  // `kind` is "IMAP" or "SMTP"; the URL's scheme and the words of messages follow from it.
  CurlSession(std::string_view kind, const ServerAddress& server, const Password& password,
              const TlsOptions& tls);
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* handle() const { return handle_.get(); }
  const ServerAddress& server() const { return server_; }

  // Runs the transfer set up on the handle; a failure is a HostError of Failure(what, ...).
  void Perform(std::string_view what);

  // "IMAP server ADDRESS: WHAT failed: DETAIL" as one line, with the server's last refusal
  // when it gave one. The server's words are shown escaped, and the password, should a server echo
  // it, never.
  std::string Failure(std::string_view what, std::string_view detail) const;
  std::string Failure(std::string_view what, CURLcode code) const;
  // The server's words made fit for a message: escaped, the password blotted out.
  std::string Shown(std::string_view words) const;

  // The server's last refusal: libcurl hands its replies over as headers, and a conversation
  // of its own notes them here.
  const std::string& last_reply() const { return last_reply_; }
  void NoteReply(std::string_view line) { last_reply_.assign(line); }

 private:
  static std::size_t OnReply(char* data, std::size_t size, std::size_t count, void* session);

  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::string kind_;
  ServerAddress server_;
  // Kept only to blot it out of the server's words; wiped with the session.
  std::string password_;
  std::unique_ptr<CURL, Cleanup> handle_;
  std::string last_reply_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace drex_host
