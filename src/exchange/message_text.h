#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The rules by which a reader finds the sections of a game message text: fields separated by
// ":", recognised by their keywords rather than by their positions (except fields 1 to 5).

inline constexpr char kFieldSeparator = ':';

// A text's fields as the game keeps them: field k at index k (1..1000); index 0 is never
// written, and fields after the last one read as empty.
inline constexpr int kMessageLineLimit = 1000;
struct TextFields {
  std::vector<std::string> lines;  // indices 0..1000
  int count = 0;
};

// Cuts the text at every ":" into fields 1..count (an empty text is one empty field). Empty
// fields stay; nothing is trimmed. Fields beyond the 1000th are not stored.
TextFields SplitFields(std::string_view text);

// Field k of the lines, or "" for any k outside 1..1000 (or past the lines held): a section
// that addresses fields beyond the end of the text reads them as empty.
std::string_view FieldOf(const std::vector<std::string>& lines, int k);
inline constexpr std::string_view kMessKeyword = "MESS";
inline constexpr std::string_view kPlayKeyword = "PLAY=";
inline constexpr std::string_view kGameKeyword = "GAME=";
inline constexpr std::string_view kLastMoveKeyword = "LASTMOVE=";
// The addressee of the message block to every player.
inline constexpr std::string_view kAllPlayers = "ALL";
// A message block's body: three lines of 40 characters joined without a separator.
inline constexpr std::size_t kMessageLineWidth = 40;
inline constexpr std::size_t kMessageWidth = 3 * kMessageLineWidth;
// Fields 3, 4 and 5 are read by position.
inline constexpr int kGameDateField = 3;
inline constexpr int kGameIdentField = 4;
inline constexpr int kMoveCountField = 5;

// The digits 0..9 of the field in their order, every other character skipped, as a whole
// number; 0 when there is none. A number beyond the 16-bit range gives 32767.
int DigitsValue(std::string_view field);

// A MESS field: begins with "MESS" and is longer than 4 characters.
bool IsMessField(std::string_view field);

bool Contains(std::string_view field, std::string_view keyword);

// The decimal number at the start of the text, as BASIC's VAL reads it: leading blanks and a
// sign allowed, digits up to the first other character; 0 when there is none. Beyond the 16-bit
// range it gives -32767 or 32767.
int DecimalValue(std::string_view text);

// The column of a LASTMOVE field: the decimal number after its first nine characters.
int LastMoveColumn(std::string_view field);
