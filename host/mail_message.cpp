#include "host/mail_message.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "exchange/incoming_file.h"
#include "platform/shown_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// The game's text field holds this many bytes at most.
constexpr std::size_t kTextFieldBytes = kInText.width;
// No body line and no line of an encoded name is longer than this (RFC 2045, RFC 2047).
constexpr std::size_t kEncodedLineLimit = 76;
// No header line may be longer than this (RFC 5322).
constexpr std::size_t kHeaderLineLimit = 998;
constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kWordStart = "=?IBM437?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsPrintableAscii(unsigned char c) {
  return c >= 0x20 && c <= 0x7E;
}
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendEscape(std::string& out, unsigned char c) {
  out += '=';
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0x0F];
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A value from a header as it may be shown in an error: its first 40 bytes with those outside
// printable ASCII and "\" as \xNN, and "..." after a longer one, so that an error stays one
// readable line.
std::string Shown(std::string_view value) {
  constexpr std::size_t kShownBytes = 40;
  std::string shown = platform::EscapedBytes(
      value.substr(0, kShownBytes), {.lower_case_hex = true, .escape_backslash = true});
  if (value.size() > kShownBytes) shown += "...";
  return shown;
}

// The Subject of a turn up to its move number: "Dropline <game> move ".
std::string SubjectBeforeMove(std::string_view ident) {
  return "Dropline " + std::string(ident) + " move ";
}

// ---- Writing ----

[[noreturn]] void Refuse(std::string_view why) {
  throw HostError("cannot write the turn message: " + std::string(why));
}

// A header value the caller checked already, as a last guard: printable ASCII only, without
// white space at either end (it would be lost on reading).
// Why a header value cannot stand in a header as it is, or "": empty, a control or non-ASCII
// byte, a space at either end.
std::string PlainValueFault(std::string_view field, std::string_view value) {
  if (value.empty()) return std::string(field) + " is empty";
  for (const char c : value) {
    if (!IsPrintableAscii(static_cast<unsigned char>(c))) {
      return std::string(field) + " holds a control or non-ASCII byte: " + Shown(value);
    }
  }
  if (IsWhiteSpace(value.front()) || IsWhiteSpace(value.back())) {
    return std::string(field) + " starts or ends with a space: " + Shown(value);
  }
  return "";
}

void CheckPlainValue(std::string_view field, std::string_view value) {
  if (const std::string fault = PlainValueFault(field, value); !fault.empty()) Refuse(fault);
}

void AddHeader(std::string& out, std::string_view name, std::string_view value) {
  if (name.size() + 2 + value.size() > kHeaderLineLimit) {
    Refuse(std::string(name) + " is too long for a header line");
  }
  out.append(name).append(": ").append(value).append(kCrlf);
}

// A name stands as it is when it is printable ASCII, cannot be mistaken for an encoded word,
// keeps its spaces through reading and fits on one line.
bool NameStandsAsIs(std::string_view header, std::string_view name) {
  if (name.empty() || IsWhiteSpace(name.front()) || IsWhiteSpace(name.back())) return false;
  if (name.find("=?") != std::string_view::npos) return false;
  if (header.size() + 2 + name.size() > kEncodedLineLimit) return false;
  for (const char c : name) {
    if (!IsPrintableAscii(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "Header: name", or the name as RFC 2047 encoded words in Q encoding, one word per line and
// the lines folded, so that no line is longer than kEncodedLineLimit.
void AddNameHeader(std::string& out, std::string_view header, std::string_view name) {
  if (NameStandsAsIs(header, name)) {
    AddHeader(out, header, name);
    return;
  }
  out.append(header).append(":");
  // The line so far before the " " that starts the next word.
  std::size_t line = header.size() + 1;
  std::string word;
  const auto flush = [&] {
    out.append(" ").append(kWordStart).append(word).append(kWordEnd);
    word.clear();
  };
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    std::string token;
    if (c == ' ') {
      token = "_";
    } else if (IsPrintableAscii(byte) && c != '=' && c != '?' && c != '_') {
      token = std::string(1, c);
    } else {
      AppendEscape(token, byte);
    }
    const std::size_t room = kEncodedLineLimit - line - 1 - kWordStart.size() - kWordEnd.size();
    if (!word.empty() && word.size() + token.size() > room) {
      flush();
      out.append(kCrlf);
      line = 0;
    }
    word += token;
  }
  flush();
  out.append(kCrlf);
}

// The text quoted-printable: lines of at most kEncodedLineLimit characters with soft breaks,
// "=" and every byte outside printable ASCII escaped. A space or tab is written as it is only
// where a printable character surely follows it on the same line, so that no line ends in
// white space (which mail systems may strip).
std::string QuotedPrintable(std::string_view text) {
  constexpr std::size_t kRoom = kEncodedLineLimit - 1;  // leaves place for the soft break "="
  const auto plain = [](unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '='; };
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto token = [&](std::size_t at) {
      if (plain(byte)) return std::string(1, text[i]);
      if (IsWhiteSpace(text[i]) && i + 1 < text.size()) {
        // The next byte takes one character when plain and at most three otherwise.
        const std::size_t next = plain(static_cast<unsigned char>(text[i + 1])) ? 1 : 3;
        if (at + 1 + next <= kRoom) return std::string(1, text[i]);
      }
      std::string escape;
      AppendEscape(escape, byte);
      return escape;
    };
    std::string written = token(line);
    if (line + written.size() > kRoom) {
      out.append("=").append(kCrlf);
      line = 0;
      written = token(line);
    }
    out += written;
    line += written.size();
  }
  out.append(kCrlf);
  return out;
}

// ---- Reading ----

struct Header {
  std::string name;   // as written
  std::string value;  // unfolded
};

std::string_view TrimmedEnd(std::string_view value) {
  while (!value.empty() && IsWhiteSpace(value.back())) value.remove_suffix(1);
  return value;
}

std::string_view Trimmed(std::string_view value) {
  while (!value.empty() && IsWhiteSpace(value.front())) value.remove_prefix(1);
  return TrimmedEnd(value);
}

// Runs of white space as one space, as a header folded by a mail system may differ.
std::string OneSpaced(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (!IsWhiteSpace(c)) {
      out += c;
    } else if (out.empty() || out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// The next line of `bytes` from `pos` without its LF or CRLF; `ended` is false for a last line
// that has no line end.
std::string_view NextLine(std::string_view bytes, std::size_t& pos, bool& ended) {
  const std::size_t end = bytes.find('\n', pos);
  std::string_view line =
      bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  ended = end != std::string_view::npos;
  pos = ended ? end + 1 : bytes.size();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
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
    if (IsWhiteSpace(line.front())) {
      if (headers.empty()) return "malformed header: line 1 starts with white space";
      // Unfolding: the line end goes, the white space stays.
      headers.back().value.append(line);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      return "malformed header line " + std::to_string(number) + ": " + Shown(line);
    }
    for (const char c : line.substr(0, colon)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x21 || byte > 0x7E) {
        return "malformed header line " + std::to_string(number) + ": " + Shown(line);
      }
    }
    headers.push_back({std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
  }
  return "no blank line after the headers (the message is cut short or has no body)";
}

// Decodes the encoded text of a Q or B encoded word; false when it is malformed.
bool DecodeWordText(char encoding, std::string_view text, std::string& out) {
  if (encoding == 'q') {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '_') {
        out += ' ';
      } else if (text[i] == '=') {
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        out += text[i];
      }
    }
    return true;
  }
  // B: base64, the padding optional.
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return count < 6;  // a lone last character carries no whole byte
}

// A header value with its RFC 2047 encoded words decoded: white space between two encoded
// words goes, everything else stays as it is. An error text for a word that is malformed or in
// a character set other than code page 437 (or its ASCII part).
std::string DecodeEncodedWords(std::string_view value, std::string& out) {
  std::size_t pos = 0;
  std::string pendingSpace;
  bool afterWord = false;
  while (pos < value.size()) {
    if (IsWhiteSpace(value[pos])) {
      const std::size_t end = value.find_first_not_of(" \t", pos);
      pendingSpace = std::string(value.substr(pos, end - pos));
      pos = end == std::string_view::npos ? value.size() : end;
      continue;
    }
    std::size_t end = value.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view token = value.substr(pos, end - pos);
    pos = end;
    // =?charset?encoding?text?=
    std::vector<std::string_view> parts;
    if (token.size() >= 8 && token.substr(0, 2) == "=?" && token.substr(token.size() - 2) == "?=") {
      std::string_view inner = token.substr(2, token.size() - 4);
      for (std::size_t mark; (mark = inner.find('?')) != std::string_view::npos;) {
        parts.push_back(inner.substr(0, mark));
        inner.remove_prefix(mark + 1);
      }
      parts.push_back(inner);
    }
    const bool isWord = parts.size() == 3 && !parts[0].empty() && parts[1].size() == 1 &&
                        (AsciiLower(parts[1][0]) == 'q' || AsciiLower(parts[1][0]) == 'b');
    if (!isWord) {
      out += pendingSpace;
      out += token;
      pendingSpace.clear();
      afterWord = false;
      continue;
    }
    // A language after "*" (RFC 2231) does not change the bytes.
    const std::string charset = AsciiLowerCased(parts[0].substr(0, parts[0].find('*')));
    if (charset != "ibm437" && charset != "cp437" && charset != "us-ascii") {
      return "a player name in the character set " + Shown(parts[0]) + " (only IBM437 is read)";
    }
    if (!afterWord) out += pendingSpace;
    pendingSpace.clear();
    if (!DecodeWordText(AsciiLower(parts[1][0]), parts[2], out)) {
      return "a malformed encoded word in a player name: " + Shown(token);
    }
    afterWord = true;
  }
  return "";
}

bool ParseNumber(std::string_view text, long long limit, long long& number) {
  if (text.empty() || text.size() > 18) return false;
  number = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return number <= limit;
}

// Decodes a quoted-printable body. Trailing white space on a line is dropped (mail systems may
// add it), "=" at a line's end joins it to the next, and the line ends at the body's end are not
// part of the text; any other line end stays in the text as CRLF (and makes it refused).
std::string DecodeQuotedPrintable(std::string_view body, std::string& text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < body.size();) {
    bool ended = false;
    lines.push_back(TrimmedEnd(NextLine(body, pos, ended)));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    const bool soft = !line.empty() && line.back() == '=';
    if (soft) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=') {
        text += line[i];
        continue;
      }
      const int high = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
      const int low = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
      if (high < 0 || low < 0) return "a malformed quoted-printable escape in the body";
      text += static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (!soft && n + 1 < lines.size()) text.append(kCrlf);
  }
  return "";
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
      kFromHeader, kToHeader, kDateHeader, kMessageIdHeader, kSubjectHeader,
      kTransferEncodingHeader, kGameHeader, kMoveHeader, kKindHeader, kPlayerHeader,
      kNextHeader, kLengthHeader};
  for (const Header& header : list) {
    const auto known = std::find_if(kKnown.begin(), kKnown.end(), [&](std::string_view name) {
      return SameIgnoringAsciiCase(header.name, name);
    });
    if (known == kKnown.end()) continue;
    if (headers.count(*known) != 0) return "the header " + Shown(header.name) + " appears twice";
    headers[*known] = std::string(Trimmed(header.value));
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
      kFromHeader, kToHeader, kDateHeader, kMessageIdHeader, kSubjectHeader,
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
    return "not a player's address in " + std::string(kFromHeader) + ": " + Shown(turn.from);
  }
  if (!IsValidAddress(turn.to)) {
    return "not a player's address in " + std::string(kToHeader) + ": " + Shown(turn.to);
  }
  turn.date = headers.at(kDateHeader);
  std::string id = headers.at(kMessageIdHeader);
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  if (id.empty()) return "an empty " + std::string(kMessageIdHeader);
  // What the writer refuses is refused here too, so every turn taken can be written again.
  if (std::string fault = PlainValueFault(kDateHeader, turn.date); !fault.empty()) return fault;
  if (std::string fault = PlainValueFault(kMessageIdHeader, id); !fault.empty()) return fault;
  if (id.find_first_of("<> ") != std::string::npos) {
    return std::string(kMessageIdHeader) + " holds a space or an angle bracket: " + Shown(id);
  }
  turn.messageId = id;
  return "";
}

// The game identifier and the move number, and the Subject, which must name both.
std::string TakeGameAndMove(const TurnHeaders& headers, TurnMessage& turn) {
  const std::string& game = headers.at(kGameHeader);
  if (!IsValidGameIdent(game)) {
    return "not a game identifier in " + std::string(kGameHeader) + ": " + Shown(game);
  }
  turn.gameIdent = game;
  long long move = 0;
  const std::string& moveText = headers.at(kMoveHeader);
  if (!ParseNumber(moveText, std::numeric_limits<int>::max(), move)) {
    return "not a move number in " + std::string(kMoveHeader) + ": " + Shown(moveText);
  }
  turn.move = static_cast<int>(move);

  const std::string subject = OneSpaced(headers.at(kSubjectHeader));
  const std::string expected = SubjectBeforeMove(turn.gameIdent);
  long long subjectMove = 0;
  if (subject.compare(0, expected.size(), expected) != 0 ||
      !ParseNumber(std::string_view(subject).substr(expected.size()),
                   std::numeric_limits<int>::max(), subjectMove) ||
      subjectMove != move) {
    return "the " + std::string(kSubjectHeader) + " does not match the game and move: " +
           Shown(subject);
  }
  return "";
}

// The kind, the sender's player name and the next player's, which only a result may lack.
std::string TakeKindAndNames(const TurnHeaders& headers, TurnMessage& turn) {
  const std::string& kindText = headers.at(kKindHeader);
  const std::optional<TurnKind> kind = TurnKindOfHeader(kindText);
  if (!kind) return "not a kind of turn in " + std::string(kKindHeader) + ": " + Shown(kindText);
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
    return "not a length in " + std::string(kLengthHeader) + ": " + Shown(lengthText);
  }

  const std::string* encodingValue = Find(headers, kTransferEncodingHeader);
  const std::string encoding = encodingValue == nullptr ? "" : AsciiLowerCased(*encodingValue);
  if (encoding == "quoted-printable") {
    if (std::string error = DecodeQuotedPrintable(body, turn.text); !error.empty()) return error;
  } else if (encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary") {
    std::string_view text = body;
    while (!text.empty() && text.back() == '\n') {
      text.remove_suffix(1);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    }
    turn.text = std::string(text);
  } else {
    return "a body in the encoding " + Shown(*encodingValue) + " (not read)";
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
    Refuse(std::string(kFromHeader) + " is not an address: " + Shown(turn.from));
  }
  if (!IsValidAddress(turn.to)) {
    Refuse(std::string(kToHeader) + " is not an address: " + Shown(turn.to));
  }
  if (turn.messageId.find_first_of("<> ") != std::string::npos) {
    Refuse(std::string(kMessageIdHeader) + " holds a space or an angle bracket: " +
           Shown(turn.messageId));
  }
  if (!IsValidGameIdent(turn.gameIdent)) Refuse("not a game identifier: " + Shown(turn.gameIdent));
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

  const std::string move = std::to_string(turn.move);
  std::string out;
  AddHeader(out, kFromHeader, turn.from);
  AddHeader(out, kToHeader, turn.to);
  AddHeader(out, kDateHeader, turn.date);
  AddHeader(out, kMessageIdHeader, "<" + turn.messageId + ">");
  AddHeader(out, kSubjectHeader, SubjectBeforeMove(turn.gameIdent) + move);
  AddHeader(out, kMimeVersionHeader, "1.0");
  AddHeader(out, kContentTypeHeader, "text/plain; charset=IBM437");
  AddHeader(out, kTransferEncodingHeader, "quoted-printable");
  AddHeader(out, kGameHeader, turn.gameIdent);
  AddHeader(out, kMoveHeader, move);
  AddHeader(out, kKindHeader, kind);
  AddNameHeader(out, kPlayerHeader, turn.player);
  if (!turn.next.empty()) AddNameHeader(out, kNextHeader, turn.next);
  AddHeader(out, kLengthHeader, std::to_string(turn.text.size()));
  out.append(kCrlf);
  out.append(QuotedPrintable(turn.text));
  return out;
}

ParsedTurn ParseTurnMessage(std::string_view bytes) {
  TurnMessage turn;
  std::string error = TakeTurn(bytes, turn);
  if (!error.empty()) return {std::nullopt, std::move(error)};
  return {std::move(turn), ""};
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
