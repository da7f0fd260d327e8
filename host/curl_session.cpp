// The libcurl handle of a mail server, and the messages of its faults.

#include "host/curl_session.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <string_view>

#include "host/host_error.h"
#include "platform/shown_text.h"

namespace drex_host {
namespace {

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw HostError("libcurl could not be initialised");
    }
  });
}

// A host name, an IPv4 address or a bracketed IPv6 address, as the address parser takes them:
// nothing else may go into the URL, where a "/", "@" or "?" would change what it names.
bool IsHost(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    return std::all_of(host.begin(), host.end(), [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
    });
  }
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
  });
}

std::string Url(std::string_view kind, const ServerAddress& server) {
  std::string scheme = kind == "IMAP" ? "imap" : "smtp";
  if (server.security == ServerSecurity::kTls) scheme += "s";
  return scheme + "://" + server.host + ":" + std::to_string(server.port) + "/";
}

}  // namespace

CurlSession::CurlSession(std::string_view kind, const ServerAddress& server,
                         const Password& password, const TlsOptions& tls)
    : kind_(kind), server_(server), password_(password.text()) {
  if (!IsHost(server.host) || server.port < 1 || server.port > 65535) {
    throw HostError(Failure("setting up the connection", "the address names no host and port"));
  }
  InitialiseCurlOnce();
  handle_.reset(curl_easy_init());
  if (!handle_) throw HostError(Failure("setting up the connection", "out of memory"));
  CURL* curl = handle_.get();
  const std::string url = Url(kind, server);
  const char* protocols = kind == "IMAP" ? "imap,imaps" : "smtp,smtps";
  bool ok = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_USERNAME, server.user.c_str()) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.text().c_str()) == CURLE_OK &&
            // PLAIN or LOGIN, whichever the server offers, and only after TLS (but for a
            // plain test server named so).
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_USE_SSL,
                             server.security == ServerSecurity::kPlain
                                 ? static_cast<long>(CURLUSESSL_NONE)
                                 : static_cast<long>(CURLUSESSL_ALL)) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L) == CURLE_OK &&
            // A server that stops answering in the middle ends the transfer after a minute.
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlSession::OnReply) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, this) == CURLE_OK;
  if (ok && !tls.caFile.empty()) {
    ok = curl_easy_setopt(curl, CURLOPT_CAINFO, tls.caFile.c_str()) == CURLE_OK;
  }
  if (!ok) throw HostError(Failure("setting up the connection", error_));
}

CurlSession::~CurlSession() {
  explicit_bzero(password_.data(), password_.size());
}

std::size_t CurlSession::OnReply(char* data, std::size_t size, std::size_t count, void* session) {
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Only a refusal says why something failed: an SMTP reply of 4xx or 5xx, an IMAP NO, BAD or
  // BYE. (libcurl goes on to QUIT or LOGOUT, whose answers would say nothing.)
  const std::size_t space = line.find(' ');
  const std::string_view second =
      space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 4);
  if ((!line.empty() && (line.front() == '4' || line.front() == '5')) ||
      second.substr(0, 3) == "NO " || second == "BAD " || second.substr(0, 3) == "BYE") {
    static_cast<CurlSession*>(session)->last_reply_.assign(line);
  }
  return size * count;
}

void CurlSession::Perform(std::string_view what) {
  error_[0] = '\0';
  const CURLcode code = curl_easy_perform(handle_.get());
  if (code != CURLE_OK) throw HostError(Failure(what, code));
}

std::string CurlSession::Shown(std::string_view words) const {
  std::string text(words);
  if (!password_.empty()) {
    for (std::size_t at = text.find(password_); at != std::string::npos;
         at = text.find(password_, at)) {
      text.replace(at, password_.size(), "(password)");
    }
  }
  return platform::ShownInMessage(text);
}

std::string CurlSession::Failure(std::string_view what, std::string_view detail) const {
  std::string message =
      kind_ + " server " + server_.text + ": " + std::string(what) + " failed: " + Shown(detail);
  if (!last_reply_.empty()) message += "; the server said: " + Shown(last_reply_);
  return message;
}

std::string CurlSession::Failure(std::string_view what, CURLcode code) const {
  std::string detail = error_[0] != '\0' ? error_ : curl_easy_strerror(code);
  // libcurl's words for these say how it noticed, not what happened (unless the server
  // refused: libcurl gives a refused MAIL or RCPT as a fault of sending too).
  if ((code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING) &&
      last_reply_.empty()) {
    detail = "the connection broke (" + detail + ")";
  }
  return Failure(what, detail);
}

}  // namespace drex_host
