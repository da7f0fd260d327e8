/*
 * Keeps each record as one string whose length is set at construction or by Reset; field reads and
 * writes are clamped to the bytes present, so they never change that length.
 */
#include "platform/fixed_record.h"

#include <algorithm>

#include "platform/text.h"

FixedRecord::FixedRecord(std::size_t length, char fill) : bytes_(length, fill) {}

FixedRecord::FixedRecord(std::string_view bytes, std::size_t length)
    : bytes_(PaddedOrCut(bytes, length, '\0')) {}

void FixedRecord::Assign(std::string_view bytes) {
  // Taken first, because assign may shrink the string and lose the record's length.
  const std::size_t length = bytes_.size();
  bytes_.assign(bytes.substr(0, std::min(bytes.size(), length)));
  bytes_.resize(length, '\0');
}

void FixedRecord::Reset(std::size_t length, char fill) {
  bytes_.assign(length, fill);
}

std::string_view FieldIn(std::string_view text, RecordField field) {
  // Clamping the start keeps substr from throwing and the subtraction from wrapping: in 10 bytes,
  // field {8, 4} yields 2.
  const std::size_t start = std::min(field.offset, text.size());
  return text.substr(start, std::min(field.width, text.size() - start));
}

// The view points into bytes_, so a later Set shows through it.
std::string_view FixedRecord::Raw(RecordField field) const {
  return FieldIn(bytes_, field);
}

std::string FixedRecord::Get(RecordField field) const {
  return RightTrimmed(Raw(field));
}

void SetFieldIn(std::string& bytes, RecordField field, std::string_view text) {
  const std::size_t start = std::min(field.offset, bytes.size());
  const std::size_t width = std::min(field.width, bytes.size() - start);
  const std::size_t kept = std::min(text.size(), width);
  // replace, not a plain copy: the text may be a view of these very bytes.
  bytes.replace(start, kept, text.data(), kept);
  // Padding comes last, since text may overlap it: "MYBBS" in {2, 8} fills bytes 7 to 9.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start + kept), width - kept, ' ');
}

void FixedRecord::Set(RecordField field, std::string_view text) {
  SetFieldIn(bytes_, field, text);
}
