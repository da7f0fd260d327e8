#include "host/mime_text.h"

#include <cstdint>
#include <vector>

#include "platform/shown_text.h"
#include "platform/text.h"

namespace drex_host {

namespace {

// No body line and no line of an encoded name is longer than this (RFC 2045, RFC 2047).
constexpr std::size_t kEncodedLineLimit = 76;
constexpr std::string_view kWordStart = "=?IBM437?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, unsigned char c) {
  out += '=';
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 0x0F];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A name stands as it is when it is printable ASCII, cannot be mistaken for an encoded word,
// keeps its spaces through reading and fits on one line.
bool NameStandsAsIs(std::string_view header, std::string_view name) {
  if (name.empty() || IsMailSpace(name.front()) || IsMailSpace(name.back())) return false;
  if (name.find("=?") != std::string_view::npos) return false;
  if (header.size() + 2 + name.size() > kEncodedLineLimit) return false;
  for (const char c : name) {
    if (!IsPrintableAscii(static_cast<unsigned char>(c))) return false;
  }
  return true;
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

// Decodes a quoted-printable body into `text`; an error text for a malformed escape.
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

// Decodes a base64 body (RFC 2045) into `text`: line ends, spaces and tabs between characters
// are ignored, a last group of two or three characters is padded to four with "=", and only
// white space follows the padding. An error text for any other byte or a group left incomplete.
std::string DecodeBase64(std::string_view body, std::string& text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint32_t bits = 0;
  int count = 0;    // characters of the group so far, "=" included
  int padding = 0;  // the "=" among them
  bool ended = false;
  for (const char c : body) {
    if (IsMailSpace(c) || c == '\r' || c == '\n') continue;
    if (ended) return "base64 after the padding at the body's end";
    if (c == '=') {
      if (count < 2) return "a misplaced \"=\" in the base64 body";
      ++padding;
    } else {
      const std::size_t value = kAlphabet.find(c);
      if (value == std::string_view::npos) {
        return "a byte outside base64 in the body: " + ShownValue(std::string_view(&c, 1));
      }
      if (padding > 0) return "a misplaced \"=\" in the base64 body";
      bits |= static_cast<std::uint32_t>(value) << (18 - 6 * count);
    }
    if (++count < 4) continue;
    // A group of four characters holds three bytes, less one for each "=".
    for (int byte = 0; byte < 3 - padding; ++byte) {
      text += static_cast<char>((bits >> (16 - 8 * byte)) & 0xFF);
    }
    ended = padding > 0;
    bits = 0;
    count = 0;
  }
  if (count != 0) return "the base64 body ends in an incomplete group";
  return "";
}

// The line ends at the end of decoded bytes, which are not part of the text.
std::string_view WithoutFinalLineEnds(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\n') {
    bytes.remove_suffix(1);
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
  }
  return bytes;
}

}  // namespace

std::string_view NextLine(std::string_view bytes, std::size_t& pos, bool& ended) {
  const std::size_t end = bytes.find('\n', pos);
  std::string_view line =
      bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  ended = end != std::string_view::npos;
  pos = ended ? end + 1 : bytes.size();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view TrimmedEnd(std::string_view value) {
  while (!value.empty() && IsMailSpace(value.back())) value.remove_suffix(1);
  return value;
}

std::string ShownValue(std::string_view value) {
  constexpr std::size_t kShownBytes = 40;
  std::string shown = platform::EscapedBytes(value.substr(0, kShownBytes),
                                             {.lower_case_hex = true, .escape_backslash = true});
  if (value.size() > kShownBytes) shown += "...";
  return shown;
}

void AddNameHeader(std::string& out, std::string_view header, std::string_view name) {
  if (NameStandsAsIs(header, name)) {
    out.append(header).append(": ").append(name).append(kCrlf);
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

std::string DecodeEncodedWords(std::string_view value, std::string& out) {
  std::size_t pos = 0;
  std::string pendingSpace;
  bool afterWord = false;
  while (pos < value.size()) {
    if (IsMailSpace(value[pos])) {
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
      return "a player name in the character set " + ShownValue(parts[0]) +
             " (only IBM437 is read)";
    }
    if (!afterWord) out += pendingSpace;
    pendingSpace.clear();
    if (!DecodeWordText(AsciiLower(parts[1][0]), parts[2], out)) {
      return "a malformed encoded word in a player name: " + ShownValue(token);
    }
    afterWord = true;
  }
  return "";
}

std::string QuotedPrintable(std::string_view text) {
  constexpr std::size_t kRoom = kEncodedLineLimit - 1;  // leaves place for the soft break "="
  const auto plain = [](unsigned char c) { return c >= 0x21 && c <= 0x7E && c != '='; };
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto token = [&](std::size_t at) {
      if (plain(byte)) return std::string(1, text[i]);
      if (IsMailSpace(text[i]) && i + 1 < text.size()) {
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

std::string DecodeBody(std::string_view encoding, std::string_view body, std::string& text) {
  if (SameIgnoringAsciiCase(encoding, kQuotedPrintable)) return DecodeQuotedPrintable(body, text);
  if (SameIgnoringAsciiCase(encoding, "base64")) {
    std::string bytes;
    if (std::string error = DecodeBase64(body, bytes); !error.empty()) return error;
    text.append(WithoutFinalLineEnds(bytes));
    return "";
  }
  if (encoding.empty() || SameIgnoringAsciiCase(encoding, "7bit") ||
      SameIgnoringAsciiCase(encoding, "8bit") || SameIgnoringAsciiCase(encoding, "binary")) {
    text.append(WithoutFinalLineEnds(body));
    return "";
  }
  return "a body in the encoding " + ShownValue(encoding) + " (not read)";
}

}  // namespace drex_host
