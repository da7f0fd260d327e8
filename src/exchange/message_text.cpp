/*
 * Cuts a message text into fields and reads keywords and numbers out of them, without touching
 * shared state. Malformed input gives an empty view, 0 or a limited number, so the section scans
 * can read past the end of a short text.
 */
#include "exchange/message_text.h"

#include <algorithm>

namespace {

constexpr int kLargestValue = 32767;

int AddDigit(int value, char digit) {
  // Limiting after each digit keeps the next product small, at most 32767 * 10 + 9, however long
  // the digit string is.
  return std::min(kLargestValue, value * 10 + (digit - '0'));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

TextFields SplitFields(std::string_view text) {
  // The count starts at 1 because a text without separators is still one field; "A::B" gives "A",
  // "", "B" and a count of 3.
  TextFields fields{std::vector<std::string>(kMessageLineLimit + 1), 1};
  for (const char c : text) {
    if (c == kFieldSeparator) {
      // The table holds 1000 fields; what follows the 1000th is dropped.
      if (fields.count == kMessageLineLimit) break;
      ++fields.count;
    } else {
      fields.lines[static_cast<std::size_t>(fields.count)] += c;
    }
  }
  return fields;
}

std::string_view FieldOf(const std::vector<std::string>& lines, int k) {
  if (k < 1 || k > kMessageLineLimit || static_cast<std::size_t>(k) >= lines.size()) return {};
  return lines[static_cast<std::size_t>(k)];
}

int DigitsValue(std::string_view field) {
  int value = 0;
  for (const char c : field) {
    // Digits on both sides of other characters join: "PLAY=3" gives 3, "1a2" gives 12.
    if (IsDigit(c)) value = AddDigit(value, c);
  }
  return value;
}

bool IsMessField(std::string_view field) {
  return field.size() > kMessKeyword.size() && field.starts_with(kMessKeyword);
}

bool Contains(std::string_view field, std::string_view keyword) {
  return field.find(keyword) != std::string_view::npos;
}

int DecimalValue(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) break;
    value = AddDigit(value, c);
  }
  return negative ? -value : value;
}

int LastMoveColumn(std::string_view field) {
  // The min keeps substr within a field shorter than the keyword, which then gives 0.
  return DecimalValue(field.substr(std::min(field.size(), kLastMoveKeyword.size())));
}
