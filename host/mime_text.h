#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text of a mail message in its MIME forms, as a turn message uses them: the body in
// quoted-printable (RFC 2045; base64 is read too), player names in headers as encoded words
// (RFC 2047), and the lines, white space and quoted values the headers and the body share.
// Bytes are code page 437; what is written comes back byte for byte.
namespace drex_host {

inline constexpr std::string_view kCrlf = "\r\n";
// The Content-Transfer-Encoding of a body QuotedPrintable writes.
inline constexpr std::string_view kQuotedPrintable = "quoted-printable";

// Space or tab, the white space of a header line.
inline bool IsMailSpace(char c) {
  return c == ' ' || c == '\t';
}
inline bool IsPrintableAscii(unsigned char c) {
  return c >= 0x20 && c <= 0x7E;
}

// The next line of `bytes` from `pos` without its LF or CRLF; `ended` is false for a last line
// that has no line end.
std::string_view NextLine(std::string_view bytes, std::size_t& pos, bool& ended);
// The value without the spaces and tabs at its end.
std::string_view TrimmedEnd(std::string_view value);

// A value from a message as an error quotes it: its first 40 bytes with those outside printable
// ASCII and "\" as \xNN, and "..." after a longer one, so that an error stays one readable line.
std::string ShownValue(std::string_view value);

// Appends "Header: name" and CRLF when the name is printable ASCII that keeps its spaces and
// fits a line of 76 characters, else the name as encoded words in Q encoding
// (=?IBM437?Q?...?=), one word per line and the lines folded, none longer than 76.
void AddNameHeader(std::string& out, std::string_view header, std::string_view name);
// Appends a header value to `out` with its encoded words (Q or B) decoded: white space between
// two encoded words goes, everything else stays as it is. An error text for a word that is
// malformed or in a character set other than code page 437 (or its ASCII part), else "".
std::string DecodeEncodedWords(std::string_view value, std::string& out);

// The text quoted-printable, ending in CRLF: lines of at most 76 characters with soft breaks,
// "=" and every byte outside printable ASCII escaped as =XX. A space or tab is written as it is
// only where a printable character surely follows it on the same line, so that no line ends in
// white space (which mail systems may strip).
std::string QuotedPrintable(std::string_view text);
// Appends to `text` the body decoded by its Content-Transfer-Encoding (`encoding`, empty when
// there is none): quoted-printable, base64 (as a relay may encode a body again), or 7bit, 8bit
// and binary as they stand. Trailing white space on a quoted-printable line is dropped (mail
// systems may add it), "=" at a line's end joins it to the next, and any other line end stays
// in the text as CRLF. Base64 is read whatever its lines' lengths and the spaces between its
// characters; its decoded bytes are the text. In every encoding the line ends at the body's end
// are not part of the text. An error text for a malformed escape, malformed base64 or another
// encoding, else "".
std::string DecodeBody(std::string_view encoding, std::string_view body, std::string& text);

}  // namespace drex_host
