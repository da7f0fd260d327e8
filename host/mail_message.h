#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/turn_kind.h"

// A turn as it travels between installations: one RFC 5322 message.
//
//   From: ann@example.org
//   To: bob@example.org
//   Date: Mon, 21 Dec 2026 05:38:05 +0000
//   Message-ID: <20261221053805.4242.9f8e7d6c@drex-host>
//   Subject: Dropline 14.03.07.88412 move 1
//   MIME-Version: 1.0
//   Content-Type: text/plain; charset=IBM437
//   Content-Transfer-Encoding: quoted-printable
//   X-Dropline-Game: 14.03.07.88412
//   X-Dropline-Move: 1
//   X-Dropline-Kind: P
//   X-Dropline-Player: ANN
//   X-Dropline-Next: BOB
//   X-Dropline-Length: 533
//   X-Dropline-Roster: ann@example.org ANN
//   X-Dropline-Roster: bob@example.org BOB
//
//   <the game text, quoted-printable>
//
// A result's Subject is "Dropline <game> result". X-Dropline-Roster, one per player in slot
// order, gives the players' addresses, so that a player learns the addresses of the others from
// the turns he receives; the value is the address, a space and the name, written whole as
// encoded words when the name is not printable ASCII. A turn without a roster is read too.
//
// The game text is bytes of code page 437 and up to 1500 of them, longer than a mail line may
// be, so the body is quoted-printable: lines of at most 76 characters, every byte outside
// printable ASCII (and "=") written as =XX, and the text comes back byte for byte. Player names
// in headers are written as they stand when they are printable ASCII, otherwise as one RFC 2047
// encoded word (=?IBM437?Q?...?=), so no name can break a header line (both encodings are in
// mime_text.h). X-Dropline-Length is the text's length in bytes, so a message cut short is told
// from a shorter turn.
namespace drex_host {

// The headers' names as the writer spells them; the reader matches them without regard to case.
inline constexpr std::string_view kFromHeader = "From";
inline constexpr std::string_view kToHeader = "To";
inline constexpr std::string_view kDateHeader = "Date";
inline constexpr std::string_view kMessageIdHeader = "Message-ID";
inline constexpr std::string_view kSubjectHeader = "Subject";
inline constexpr std::string_view kMimeVersionHeader = "MIME-Version";
inline constexpr std::string_view kContentTypeHeader = "Content-Type";
inline constexpr std::string_view kTransferEncodingHeader = "Content-Transfer-Encoding";
inline constexpr std::string_view kGameHeader = "X-Dropline-Game";
inline constexpr std::string_view kMoveHeader = "X-Dropline-Move";
inline constexpr std::string_view kKindHeader = "X-Dropline-Kind";
inline constexpr std::string_view kPlayerHeader = "X-Dropline-Player";
inline constexpr std::string_view kNextHeader = "X-Dropline-Next";
inline constexpr std::string_view kLengthHeader = "X-Dropline-Length";
inline constexpr std::string_view kRosterHeader = "X-Dropline-Roster";

// A game has four players at most, so a turn has at most this many roster lines.
inline constexpr std::size_t kRosterLimit = 4;

// The largest message file taken as a turn; a bigger one is refused before it is parsed.
inline constexpr std::size_t kTurnMessageLimitBytes = 64 * 1024;

// A player of the game and his address, as a turn's roster gives them.
struct RosterEntry {
  std::string name;
  std::string address;
  bool operator==(const RosterEntry&) const = default;
};

struct TurnMessage {
  std::string from;                 // the sender's address, local@domain
  std::string to;                   // the addressee's address
  std::string date;                 // as MessageDate writes it
  std::string messageId;            // without the angle brackets: "local@domain"
  std::string gameIdent;            // the game's identifier, field 4 of the text
  int move = 0;                     // the move count the text carries (field 5)
  TurnKind kind = TurnKind::kPlay;  // what the turn asks of the addressee
  std::string player;               // the player name of the sender
  std::string next;                 // the player who moves next; empty for a result
  std::string text;                 // the game text, bytes as the game wrote them
  std::vector<RosterEntry> roster;  // the players' addresses, in slot order; may be empty
  bool operator==(const TurnMessage&) const = default;
};

// The whole message, CRLF line ends, ready for a Maildir or for sendmail -t. A turn that would
// not read back as itself is a HostError, never a broken header: an address IsValidAddress
// refuses, a game identifier IsValidGameIdent refuses, a control byte in the date or the
// Message-ID, a kind outside TurnKind's three, a negative move, no player, no next player for
// a play or a move, a text longer than 1500 bytes or holding CR or LF, or a roster of more
// than four players or with an address IsValidAddress refuses or an empty name.
std::string FormatTurnMessage(const TurnMessage& turn);

// The message read back. Any bytes are taken without fault: a message that is not a Dropline
// turn, has a header missing or malformed, a body longer than the text field (1500 bytes), a
// length that does not match, a roster line that is not an address and a name, or is longer
// than kTurnMessageLimitBytes gives no turn and an error saying why (one line, for a person);
// `foreign` tells mail that is no Dropline turn at all (it has no X-Dropline-Game header) from
// a turn that is damaged. LF and CRLF line ends are both read; headers are
// matched without regard to case and may be folded.
struct ParsedTurn {
  std::optional<TurnMessage> turn;
  std::string error;
  bool foreign = false;
};
ParsedTurn ParseTurnMessage(std::string_view bytes);

// Whether the header block at the start of `head` (the whole message or its first bytes) has an
// X-Dropline-Game header: what tells a turn, even a damaged one, from other mail.
bool HasTurnHeader(std::string_view head);

// The time as an RFC 5322 date in UTC: "Mon, 21 Dec 2026 05:38:05 +0000".
std::string MessageDate(std::time_t time);

// An address this host accepts for a player: local@domain of letters, digits and ".", "_",
// "%", "+", "-" (the local part) and letters, digits, "." and "-" (the domain), neither part
// empty nor starting with ".", at most 254 characters. It is used as a folder name in the
// network folder and in the To header, so nothing else may pass.
bool IsValidAddress(std::string_view address);

// A game identifier as the game makes one ("hh.mm.ss.n"): 1 to 15 characters of digits and
// ".", the first a digit (so never "." or ".."). It names a folder of the history, so nothing
// else may pass.
bool IsValidGameIdent(std::string_view ident);

}  // namespace drex_host
