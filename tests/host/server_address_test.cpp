// The addresses of an account's servers, as the player writes them in the settings.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/mail_account.h"

namespace {

using drex_host::ParseImapAddress;
using drex_host::ParseSmtpAddress;
using drex_host::ServerAddress;
using drex_host::ServerSecurity;

struct AddressCase {
  const char* text;
  bool imap;  // else SMTP
  bool valid;
  ServerSecurity security;
  const char* user;
  const char* host;
  int port;
  const char* folder;
};

constexpr ServerSecurity kTls = ServerSecurity::kTls;
constexpr ServerSecurity kStartTls = ServerSecurity::kStartTls;
constexpr ServerSecurity kPlain = ServerSecurity::kPlain;

// clang-format off
const AddressCase kCases[] = {
    // The schemes and their default ports; the folder INBOX when none is given.
    {"imaps://ann@mail.example.org", true, true, kTls, "ann", "mail.example.org", 993, "INBOX"},
    {"imap://ann@mail.example.org/", true, true, kStartTls, "ann", "mail.example.org", 143, "INBOX"},
    {"imap+plain://ann@127.0.0.1:1430/Games", true, true, kPlain, "ann", "127.0.0.1", 1430, "Games"},
    {"smtps://ann@mail.example.org", false, true, kTls, "ann", "mail.example.org", 465, ""},
    {"submission://ann@mail.example.org:2587", false, true, kStartTls, "ann", "mail.example.org", 2587, ""},
    {"smtp+plain://ann@localhost", false, true, kPlain, "ann", "localhost", 25, ""},
    // Percent-decoding of the user and the folder; a login that is a mail address as it is.
    {"imaps://ann%40example.org@mail.example.org/Dropline%20Games", true, true, kTls,
     "ann@example.org", "mail.example.org", 993, "Dropline Games"},
    {"imaps://ann@example.org@mail.example.org/INBOX/Turns", true, true, kTls,
     "ann@example.org", "mail.example.org", 993, "INBOX/Turns"},
    {"imaps://ann@[::1]:9930", true, true, kTls, "ann", "[::1]", 9930, "INBOX"},
    {"imaps://ann@host:65535", true, true, kTls, "ann", "host", 65535, "INBOX"},
    // A password in the address, never.
    {"imaps://ann:secret@mail.example.org", true, false, kTls, "", "", 0, ""},
    {"smtps://ann:secret@mail.example.org", false, false, kTls, "", "", 0, ""},
    // Bad ports.
    {"imaps://ann@host:0", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host:65536", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host:", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host:99x", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host:-1", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host:0000993", true, false, kTls, "", "", 0, ""},
    // The scheme of the other server, another scheme, none.
    {"smtps://ann@host", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host", false, false, kTls, "", "", 0, ""},
    {"IMAPS://ann@host", true, false, kTls, "", "", 0, ""},
    {"pop3s://ann@host", true, false, kTls, "", "", 0, ""},
    {"ann@host", true, false, kTls, "", "", 0, ""},
    // No user, no host, a host that is no name.
    {"imaps://mail.example.org", true, false, kTls, "", "", 0, ""},
    {"imaps://@mail.example.org", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@/INBOX", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@:993", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@ho st", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@[::1", true, false, kTls, "", "", 0, ""},
    // Broken escapes, control bytes, a query: nothing.
    {"imaps://ann@host/IN%4", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host/IN%zzBOX", true, false, kTls, "", "", 0, ""},
    {"imaps://ann%0d%0a@host", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host/IN%0ABOX", true, false, kTls, "", "", 0, ""},
    {"imaps://ann@host/INBOX?x", true, false, kTls, "", "", 0, ""},
    // A path on a submission server means nothing.
    {"smtps://ann@host/INBOX", false, false, kTls, "", "", 0, ""},
};
// clang-format on

TEST(ServerAddress, ParsesWhatIsMeantAndRefusesTheRest) {
  for (const AddressCase& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<ServerAddress> address =
        c.imap ? ParseImapAddress(c.text) : ParseSmtpAddress(c.text);
    ASSERT_EQ(address.has_value(), c.valid);
    if (!address) continue;
    EXPECT_EQ(address->security, c.security);
    EXPECT_EQ(address->user, c.user);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->folder, c.folder);
    EXPECT_EQ(address->text, c.text);
  }
}

}  // namespace
