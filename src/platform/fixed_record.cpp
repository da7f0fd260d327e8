#include "platform/fixed_record.h"

#include <algorithm>

#include "platform/text.h"

FixedRecord::FixedRecord(std::size_t length, char fill) : bytes_(length, fill) {}

FixedRecord::FixedRecord(std::string_view bytes, std::size_t length)
    : bytes_(PaddedOrCut(bytes, length, '\0')) {}

std::string_view FixedRecord::Raw(RecordField field) const {
  const std::size_t start = std::min(field.offset, bytes_.size());
  return std::string_view(bytes_).substr(start, std::min(field.width, bytes_.size() - start));
}

std::string FixedRecord::Get(RecordField field) const {
  return RightTrimmed(Raw(field));
}

void FixedRecord::Set(RecordField field, std::string_view text) {
  const std::size_t start = std::min(field.offset, bytes_.size());
  const std::size_t width = std::min(field.width, bytes_.size() - start);
  bytes_.replace(start, width, PaddedOrCut(text, width));
}
