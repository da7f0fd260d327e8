#include "host/mail_message.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "exchange/incoming_file.h"
#include "host/host_error.h"
#include "host/mime_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// The game's text field holds this many bytes at most.
constexpr std::size_t kTextFieldBytes = kInText.width;
// No header line may be longer than this (RFC 5322).
constexpr std::size_t kHeaderLineLimit = 998;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The Subject of a turn up to its move number: "Dropline <game> move ".
std::string SubjectBeforeMove(std::string_view ident) {
  return "Dropline " + std::string(ident) + " move ";
}

// A result's Subject, which a person can tell from a move's in a list of mail.
std::string ResultSubject(std::string_view ident) {
  return "Dropline " + std::string(ident) + " result";
}

// ---- Writing ----

[[noreturn]] void Refuse(std::string_view why) {
  throw HostError("cannot write the turn message: " + std::string(why));
}

// Why a header value cannot stand in a header as it is, or "": empty, a control or non-ASCII
// byte, a space at either end.
std::string PlainValueFault(std::string_view field, std::string_view value) {
  if (value.empty()) return std::string(field) + " is empty";
  for (const char c : value) {
    if (!IsPrintableAscii(static_cast<unsigned char>(c))) {
      return std::string(field) + " holds a control or non-ASCII byte: " + ShownValue(value);
    }
  }
  if (IsMailSpace(value.front()) || IsMailSpace(value.back())) {
    return std::string(field) + " starts or ends with a space: " + ShownValue(value);
  }
  return "";
}

void CheckPlainValue(std::string_view field, std::string_view value) {
  if (const std::string fault = PlainValueFault(field, value); !fault.empty()) Refuse(fault);
}

// The header's line "Name: value" is no longer than a header line may be; else why not.
std::string HeaderLineFault(std::string_view name, std::string_view value) {
  if (name.size() + 2 + value.size() <= kHeaderLineLimit) return "";
  return std::string(name) + " is too long for a header line";
}

void AddHeader(std::string& out, std::string_view name, std::string_view value) {
  if (const std::string fault = HeaderLineFault(name, value); !fault.empty()) Refuse(fault);
  out.append(name).append(": ").append(value).append(kCrlf);
}

// ---- Reading ----

struct Header {
  std::string name;   // as written
  std::string value;  // unfolded
};

std::string_view Trimmed(std::string_view value) {
  while (!value.empty() && IsMailSpace(value.front())) value.remove_prefix(1);
  return TrimmedEnd(value);
}

// Runs of white space as one space, as a header folded by a mail system may differ.
std::string OneSpaced(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (!IsMailSpace(c)) {
      out += c;
    } else if (out.empty() || out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// Splits the header block from the body. An error text when a header line is malformed or no
// blank line ends the headers.
std::string ReadHeaders(std::string_view bytes, std::vector<Header>& headers,
                        std::string_view& body) {
  std::size_t pos = 0;
  int number = 0;
  while (pos < bytes.size()) {
    bool ended = false;
    const std::string_view line = NextLine(bytes, pos, ended);
    ++number;
    if (line.empty() && ended) {
      body = bytes.substr(pos);
      return "";
    }
    if (!ended) break;  // a header line cut off before its end
    if (IsMailSpace(line.front())) {
      if (headers.empty()) return "malformed header: line 1 starts with white space";
      // Unfolding: the line end goes, the white space stays.
      headers.back().value.append(line);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      return "malformed header line " + std::to_string(number) + ": " + ShownValue(line);
    }
    for (const char c : line.substr(0, colon)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x21 || byte > 0x7E) {
        return "malformed header line " + std::to_string(number) + ": " + ShownValue(line);
      }
    }
    headers.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
  }
  return "no blank line after the headers (the message is cut short or has no body)";
}

// A decimal number of at most 18 digits and at most `limit`; false for any other text.
bool ParseNumber(std::string_view text, long long limit, long long& number) {
  if (text.empty() || text.size() > 18) return false;
  number = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return number <= limit;
}

// The values of the headers a turn reads, trimmed, each under the writer's spelling of its name.
using TurnHeaders = std::map<std::string_view, std::string>;

// The value of a header, or nullptr when the message has none.
const std::string* Find(const TurnHeaders& headers, std::string_view name) {
  const auto it = headers.find(name);
  return it == headers.end() ? nullptr : &it->second;
}

// Why the message is too large or too small to be a turn, or "".
std::string SizeFault(std::string_view bytes) {
  if (bytes.size() > kTurnMessageLimitBytes) {
    return "message too large: " + std::to_string(bytes.size()) + " bytes, a turn has at most " +
           std::to_string(kTurnMessageLimitBytes);
  }
  if (bytes.empty()) return "empty message";
  return "";
}

// Keeps the headers a turn reads, which appear once each; others (Received, ...) may repeat.
// "" or the error for a header read here that appears twice.
std::string IndexHeaders(const std::vector<Header>& list, TurnHeaders& headers) {
  static constexpr std::array<std::string_view, 12> kKnown = {
      kFromHeader,      kToHeader,      kDateHeader,
      kMessageIdHeader, kSubjectHeader, kTransferEncodingHeader,
      kGameHeader,      kMoveHeader,    kKindHeader,
      kPlayerHeader,    kNextHeader,    kLengthHeader};
  for (const Header& header : list) {
    const auto known = std::find_if(kKnown.begin(), kKnown.end(), [&](std::string_view name) {
      return SameIgnoringAsciiCase(header.name, name);
    });
    if (known == kKnown.end()) continue;
    if (headers.count(*known) != 0) {
      return "the header " + ShownValue(header.name) + " appears twice";
    }
    headers[*known] = std::string(Trimmed(header.value));
  }
  return "";
}

// The roster lines, in order: "<address> <name>" with the name's encoded words decoded.
std::string TakeRoster(const std::vector<Header>& list, TurnMessage& turn) {
  for (const Header& header : list) {
    if (!SameIgnoringAsciiCase(header.name, kRosterHeader)) continue;
    if (turn.roster.size() == kRosterLimit) {
      return "more than " + std::to_string(kRosterLimit) + " " + std::string(kRosterHeader) +
             " headers";
    }
    std::string value;
    if (std::string error = DecodeEncodedWords(Trimmed(header.value), value); !error.empty()) {
      return error;
    }
    const std::size_t space = value.find(' ');
    RosterEntry entry;
    entry.address = value.substr(0, space);
    if (space != std::string::npos) entry.name = value.substr(space + 1);
    if (!IsValidAddress(entry.address) || entry.name.empty()) {
      return "not an address and a name in " + std::string(kRosterHeader) + ": " +
             ShownValue(value);
    }
    turn.roster.push_back(std::move(entry));
  }
  return "";
}

// "" when every header a turn needs is there and not empty. A message without X-Dropline-Game
// is no turn at all; for one with it, a fault of the header block (`header_error`) comes first.
std::string MissingHeaders(const TurnHeaders& headers, const std::string& header_error) {
  if (Find(headers, kGameHeader) == nullptr) {
    return header_error.empty() ? "not a Dropline turn (no " + std::string(kGameHeader) + " header)"
                                : header_error;
  }
  if (!header_error.empty()) return header_error;
  static constexpr std::array<std::string_view, 9> kRequired = {
      kFromHeader, kToHeader,   kDateHeader,   kMessageIdHeader, kSubjectHeader,
      kMoveHeader, kKindHeader, kPlayerHeader, kLengthHeader};
  for (const std::string_view name : kRequired) {
    const std::string* value = Find(headers, name);
    if (value == nullptr || value->empty()) return "no " + std::string(name) + " header";
  }
  return "";
}

// From and To as players' addresses, and Date and Message-ID as the writer takes them again.
std::string TakeAddresses(const TurnHeaders& headers, TurnMessage& turn) {
  // An address may come as "Name <local@domain>".
  const auto address = [](const std::string& value) {
    const std::size_t open = value.rfind('<');
    const std::size_t close = value.rfind('>');
    if (open != std::string::npos && close == value.size() - 1 && open < close) {
      return value.substr(open + 1, close - open - 1);
    }
    return value;
  };
  turn.from = address(headers.at(kFromHeader));
  turn.to = address(headers.at(kToHeader));
  if (!IsValidAddress(turn.from)) {
    return "not a player's address in " + std::string(kFromHeader) + ": " + ShownValue(turn.from);
  }
  if (!IsValidAddress(turn.to)) {
    return "not a player's address in " + std::string(kToHeader) + ": " + ShownValue(turn.to);
  }
  turn.date = headers.at(kDateHeader);
  std::string id = headers.at(kMessageIdHeader);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  if (id.empty()) return "an empty " + std::string(kMessageIdHeader);
  // What the writer refuses is refused here too, so every turn taken can be written again.
  if (std::string fault = PlainValueFault(kDateHeader, turn.date); !fault.empty()) return fault;
  if (std::string fault = PlainValueFault(kMessageIdHeader, id); !fault.empty()) return fault;
  if (id.find_first_of("<> ") != std::string::npos) {
    return std::string(kMessageIdHeader) + " holds a space or an angle bracket: " + ShownValue(id);
  }
  // A folded header may be longer than the one line the writer writes it on.
  if (std::string fault = HeaderLineFault(kDateHeader, turn.date); !fault.empty()) return fault;
  if (std::string fault = HeaderLineFault(kMessageIdHeader, "<" + id + ">"); !fault.empty()) {
    return fault;
  }
  turn.messageId = id;
  return "";
}

// The game identifier and the move number, and the Subject, which must name both.
std::string TakeGameAndMove(const TurnHeaders& headers, TurnMessage& turn) {
  const std::string& game = headers.at(kGameHeader);
  if (!IsValidGameIdent(game)) {
    return "not a game identifier in " + std::string(kGameHeader) + ": " + ShownValue(game);
  }
  turn.gameIdent = game;
  long long move = 0;
  const std::string& moveText = headers.at(kMoveHeader);
  if (!ParseNumber(moveText, std::numeric_limits<int>::max(), move)) {
    return "not a move number in " + std::string(kMoveHeader) + ": " + ShownValue(moveText);
  }
  turn.move = static_cast<int>(move);

  const std::string subject = OneSpaced(headers.at(kSubjectHeader));
  // A result may also come with a move's Subject, as hosts before the result's own wrote it.
  const std::string* kind = Find(headers, kKindHeader);
  if (kind != nullptr && TurnKindOfHeader(*kind) == TurnKind::kResult &&
      subject == ResultSubject(turn.gameIdent)) {
    return "";
  }
  const std::string expected = SubjectBeforeMove(turn.gameIdent);
  long long subjectMove = 0;
  if (subject.compare(0, expected.size(), expected) != 0 ||
      !ParseNumber(std::string_view(subject).substr(expected.size()),
                   std::numeric_limits<int>::max(), subjectMove) ||
      subjectMove != move) {
    return "the " + std::string(kSubjectHeader) +
           " does not match the game and move: " + ShownValue(subject);
  }
  return "";
}

// The kind, the sender's player name and the next player's, which only a result may lack.
std::string TakeKindAndNames(const TurnHeaders& headers, TurnMessage& turn) {
  const std::string& kindText = headers.at(kKindHeader);
  const std::optional<TurnKind> kind = TurnKindOfHeader(kindText);
  if (!kind) {
    return "not a kind of turn in " + std::string(kKindHeader) + ": " + ShownValue(kindText);
  }
  turn.kind = *kind;
  if (std::string error = DecodeEncodedWords(headers.at(kPlayerHeader), turn.player);
      !error.empty()) {
    return error;
  }
  if (turn.player.empty()) return "no " + std::string(kPlayerHeader) + " header";
  if (const std::string* next = Find(headers, kNextHeader); next != nullptr) {
    if (std::string error = DecodeEncodedWords(*next, turn.next); !error.empty()) return error;
  }
  if (turn.next.empty() && turn.kind != TurnKind::kResult) {
    return "no " + std::string(kNextHeader) + " header";
  }
  return "";
}

// The body decoded by its transfer encoding into the text, which must hold no line break, be as
// long as X-Dropline-Length says and fit the text field.
std::string TakeText(const TurnHeaders& headers, std::string_view body, TurnMessage& turn) {
  long long length = 0;
  const std::string& lengthText = headers.at(kLengthHeader);
  if (!ParseNumber(lengthText, static_cast<long long>(kTurnMessageLimitBytes), length)) {
    return "not a length in " + std::string(kLengthHeader) + ": " + ShownValue(lengthText);
  }

  const std::string* encoding = Find(headers, kTransferEncodingHeader);
  if (std::string error = DecodeBody(encoding == nullptr ? "" : *encoding, body, turn.text);
      !error.empty()) {
    return error;
  }
  if (turn.text.find_first_of("\r\n") != std::string::npos) return "the text holds a line break";
  const auto got = static_cast<long long>(turn.text.size());
  if (got < length) {
    return "message cut short: the text has " + std::to_string(got) + " of " +
           std::to_string(length) + " bytes";
  }
  if (got > length) {
    return "the text has " + std::to_string(got) + " bytes, " + std::string(kLengthHeader) +
           " says " + std::to_string(length);
  }
  if (turn.text.size() > kTextFieldBytes) {
    return "the text is longer than the text field (1500 bytes)";
  }
  return "";
}

// The turn a message holds, step by step in the order of the errors; "" or the first error.
std::string TakeTurn(std::string_view bytes, TurnMessage& turn) {
  if (std::string fault = SizeFault(bytes); !fault.empty()) return fault;
  std::vector<Header> list;
  std::string_view body;
  const std::string headerError = ReadHeaders(bytes, list, body);
  TurnHeaders headers;
  if (std::string fault = IndexHeaders(list, headers); !fault.empty()) return fault;
  if (std::string fault = MissingHeaders(headers, headerError); !fault.empty()) return fault;
  if (std::string fault = TakeRoster(list, turn); !fault.empty()) return fault;
  if (std::string fault = TakeAddresses(headers, turn); !fault.empty()) return fault;
  if (std::string fault = TakeGameAndMove(headers, turn); !fault.empty()) return fault;
  if (std::string fault = TakeKindAndNames(headers, turn); !fault.empty()) return fault;
  return TakeText(headers, body, turn);
}

}  // namespace

std::string FormatTurnMessage(const TurnMessage& turn) {
  CheckPlainValue(kFromHeader, turn.from);
  CheckPlainValue(kToHeader, turn.to);
  CheckPlainValue(kDateHeader, turn.date);
  CheckPlainValue(kMessageIdHeader, turn.messageId);
  if (!IsValidAddress(turn.from)) {
    Refuse(std::string(kFromHeader) + " is not an address: " + ShownValue(turn.from));
  }
  if (!IsValidAddress(turn.to)) {
    Refuse(std::string(kToHeader) + " is not an address: " + ShownValue(turn.to));
  }
  if (turn.messageId.find_first_of("<> ") != std::string::npos) {
    Refuse(std::string(kMessageIdHeader) +
           " holds a space or an angle bracket: " + ShownValue(turn.messageId));
  }
  if (!IsValidGameIdent(turn.gameIdent)) {
    Refuse("not a game identifier: " + ShownValue(turn.gameIdent));
  }
  if (turn.move < 0) Refuse("a negative move number");
  const std::string kind = HeaderLetterOf(turn.kind);
  if (kind.empty()) {
    Refuse("not a kind of turn: " + std::to_string(static_cast<int>(turn.kind)));
  }
  if (turn.player.empty()) Refuse("no player name");
  if (turn.next.empty() && turn.kind != TurnKind::kResult) {
    Refuse("a " + kind + " turn without the next player");
  }
  if (turn.text.size() > kTextFieldBytes) {
    Refuse("the text is longer than the text field (1500 bytes)");
  }
  if (turn.text.find_first_of("\r\n") != std::string::npos) Refuse("the text holds a line break");
  if (turn.roster.size() > kRosterLimit) Refuse("a roster of more than four players");
  for (const RosterEntry& entry : turn.roster) {
    if (!IsValidAddress(entry.address) || entry.name.empty()) {
      Refuse("not an address and a name in the roster: " + ShownValue(entry.address));
    }
  }

  const std::string move = std::to_string(turn.move);
  std::string out;
  AddHeader(out, kFromHeader, turn.from);
  AddHeader(out, kToHeader, turn.to);
  AddHeader(out, kDateHeader, turn.date);
  AddHeader(out, kMessageIdHeader, "<" + turn.messageId + ">");
  AddHeader(out, kSubjectHeader,
            turn.kind == TurnKind::kResult ? ResultSubject(turn.gameIdent)
                                           : SubjectBeforeMove(turn.gameIdent) + move);
  AddHeader(out, kMimeVersionHeader, "1.0");
  AddHeader(out, kContentTypeHeader, "text/plain; charset=IBM437");
  AddHeader(out, kTransferEncodingHeader, kQuotedPrintable);
  AddHeader(out, kGameHeader, turn.gameIdent);
  AddHeader(out, kMoveHeader, move);
  AddHeader(out, kKindHeader, kind);
  AddNameHeader(out, kPlayerHeader, turn.player);
  if (!turn.next.empty()) AddNameHeader(out, kNextHeader, turn.next);
  AddHeader(out, kLengthHeader, std::to_string(turn.text.size()));
  for (const RosterEntry& entry : turn.roster) {
    AddNameHeader(out, kRosterHeader, entry.address + " " + entry.name);
  }
  out.append(kCrlf);
  out.append(QuotedPrintable(turn.text));
  return out;
}

ParsedTurn ParseTurnMessage(std::string_view bytes) {
  TurnMessage turn;
  std::string error = TakeTurn(bytes, turn);
  if (!error.empty()) return {std::nullopt, std::move(error), !HasTurnHeader(bytes)};
  return {std::move(turn), "", false};
}

bool HasTurnHeader(std::string_view head) {
  std::size_t pos = 0;
  while (pos < head.size()) {
    bool ended = false;
    const std::string_view line = NextLine(head, pos, ended);
    if (line.empty()) return false;  // the end of the headers
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        SameIgnoringAsciiCase(TrimmedEnd(line.substr(0, colon)), kGameHeader)) {
      return true;
    }
  }
  return false;
}

std::string MessageDate(std::time_t time) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm parts{};
  if (::gmtime_r(&time, &parts) == nullptr || parts.tm_year + 1900 < 0 ||
      parts.tm_year + 1900 > 9999) {
    throw HostError("the time " + std::to_string(static_cast<long long>(time)) +
                    " cannot be written as a mail date");
  }
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return text;
}

bool IsValidAddress(std::string_view address) {
  if (address.size() > 254) return false;
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || domain.empty() || local.front() == '.' || domain.front() == '.') {
    return false;
  }
  for (const char c : local) {
    if (!IsLetterOrDigit(c) && c != '.' && c != '_' && c != '%' && c != '+' && c != '-') {
      return false;
    }
  }
  for (const char c : domain) {
    if (!IsLetterOrDigit(c) && c != '.' && c != '-') return false;
  }
  return true;
}

bool IsValidGameIdent(std::string_view ident) {
  if (ident.empty() || ident.size() > 15 || !IsDigit(ident.front())) return false;
  for (const char c : ident) {
    if (!IsDigit(c) && c != '.') return false;
  }
  return true;
}

}  // namespace drex_host
