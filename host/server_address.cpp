// The addresses of mail servers: "SCHEME://USER@HOST[:PORT][/FOLDER]".

#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "host/mail_account.h"

namespace drex_host {
namespace {

struct Scheme {
  std::string_view name;
  ServerSecurity security;
  int port;
};

constexpr Scheme kImapSchemes[] = {
    {"imaps", ServerSecurity::kTls, 993},
    {"imap", ServerSecurity::kStartTls, 143},
    {"imap+plain", ServerSecurity::kPlain, 143},
};
constexpr Scheme kSmtpSchemes[] = {
    {"smtps", ServerSecurity::kTls, 465},
    {"submission", ServerSecurity::kStartTls, 587},
    {"smtp+plain", ServerSecurity::kPlain, 25},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with each %XX as its byte; nothing for a broken escape or a decoded byte that is not
// printable ASCII (a user name goes into a login, a folder into a quoted IMAP string, where a
// control byte or a byte of another character set has no place).
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c < 0x20 || c > 0x7e) return std::nullopt;
    decoded += c;
  }
  return decoded;
}

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

std::optional<ServerAddress> Parse(std::string_view text, const Scheme* schemes,
                                   std::size_t scheme_count, bool has_folder) {
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view scheme_name = text.substr(0, separator);
  const Scheme* scheme = nullptr;
  for (std::size_t i = 0; i < scheme_count; ++i) {
    if (scheme_name == schemes[i].name) scheme = &schemes[i];
  }
  if (scheme == nullptr) return std::nullopt;

  std::string_view rest = text.substr(separator + 3);
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

  // The user is all before the last "@", so that a login that is a mail address may be written
  // as it is; a ":" there would be a password, which never goes into an address.
  const std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  const std::string_view user_text = authority.substr(0, at);
  if (user_text.find(':') != std::string_view::npos) return std::nullopt;
  std::string_view host_port = authority.substr(at + 1);

  ServerAddress address;
  address.security = scheme->security;
  address.port = scheme->port;
  address.text = std::string(text);
  const std::optional<std::string> user = PercentDecoded(user_text);
  if (!user || user->empty()) return std::nullopt;
  address.user = *user;

  std::string_view host;
  std::string_view port;
  if (!host_port.empty() && host_port.front() == '[') {
    const std::size_t close = host_port.find(']');
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    host = host_port.substr(0, close + 1);
    for (const char c : host.substr(1, host.size() - 2)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') {
        return std::nullopt;
      }
    }
    const std::string_view after = host_port.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (port.empty()) return std::nullopt;
    }
  } else {
    const std::size_t colon = host_port.find(':');
    host = host_port.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = host_port.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    for (const char c : host) {
      if (!IsHostChar(c)) return std::nullopt;
    }
  }
  if (host.empty()) return std::nullopt;
  address.host = std::string(host);
  if (!port.empty()) {
    if (port.size() > 5) return std::nullopt;
    int number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return std::nullopt;
    address.port = number;
  }

  if (has_folder) {
    // A query or a fragment would be read by no one: the folder is the whole path.
    if (path.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    const std::optional<std::string> folder = PercentDecoded(path);
    if (!folder) return std::nullopt;
    address.folder = folder->empty() ? "INBOX" : *folder;
  } else if (slash != std::string_view::npos && !path.empty()) {
    return std::nullopt;
  }
  return address;
}

}  // namespace

std::optional<ServerAddress> ParseImapAddress(std::string_view text) {
  return Parse(text, kImapSchemes, std::size(kImapSchemes), true);
}

std::optional<ServerAddress> ParseSmtpAddress(std::string_view text) {
  return Parse(text, kSmtpSchemes, std::size(kSmtpSchemes), false);
}

}  // namespace drex_host
