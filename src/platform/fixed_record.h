#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Records of a fixed length with named fields, as the game's data files hold them. A record
// layout is a set of RecordField constants, one per field, each with its byte offset and width:
//
//   inline constexpr RecordField kPacketName{2, 8};
//   record.Set(kPacketName, "MYBBS");         // "MYBBS   "
//   record.Get(kPacketName);                  // "MYBBS"
//
// Fields are written padded with spaces or cut to their width, and read right-trimmed (Raw gives
// the stored bytes). A field that reaches past the end of the record holds only the bytes that
// are there.

struct RecordField {
  std::size_t offset = 0;
  std::size_t width = 0;
};

// The field's bytes in a text laid out by the same fields, which may end before the field does:
// only the bytes that are there ("" for a field that starts past the end).
std::string_view FieldIn(std::string_view text, RecordField field);
// Stores the text in the field of `bytes` as FixedRecord::Set does, in place.
void SetFieldIn(std::string& bytes, RecordField field, std::string_view text);

class FixedRecord {
 public:
  // A record of `length` bytes, each `fill`.
  explicit FixedRecord(std::size_t length, char fill = ' ');
  // The bytes as read from a file: cut to `length`, or padded with NUL bytes where the file
  // ended early.
  FixedRecord(std::string_view bytes, std::size_t length);

  // The bytes as read, in place of these: cut to the record's length or padded with NUL bytes,
  // as the constructor does, in the storage the record has (a reader of many records keeps one).
  void Assign(std::string_view bytes);
  // `length` bytes, each `fill`, as a new record of them would be, in the storage the record has.
  void Reset(std::size_t length, char fill = ' ');

  // The field's bytes as stored.
  std::string_view Raw(RecordField field) const;
  // The field's bytes without trailing spaces.
  std::string Get(RecordField field) const;
  // Stores the text padded with spaces or cut to the field's width.
  void Set(RecordField field, std::string_view text);

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};
