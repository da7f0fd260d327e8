#include "platform/fixed_record.h"

#include <algorithm>

#include "platform/text.h"

FixedRecord::FixedRecord(std::size_t length, char fill) : bytes_(length, fill) {}

FixedRecord::FixedRecord(std::string_view bytes, std::size_t length)
    : bytes_(PaddedOrCut(bytes, length, '\0')) {}

void FixedRecord::Assign(std::string_view bytes) {
  const std::size_t length = bytes_.size();
  bytes_.assign(bytes.substr(0, std::min(bytes.size(), length)));
  bytes_.resize(length, '\0');
}

std::string_view FieldIn(std::string_view text, RecordField field) {
  const std::size_t start = std::min(field.offset, text.size());
  return text.substr(start, std::min(field.width, text.size() - start));
}

std::string_view FixedRecord::Raw(RecordField field) const {
  return FieldIn(bytes_, field);
}

std::string FixedRecord::Get(RecordField field) const {
  return RightTrimmed(Raw(field));
}

void FixedRecord::Set(RecordField field, std::string_view text) {
  const std::size_t start = std::min(field.offset, bytes_.size());
  const std::size_t width = std::min(field.width, bytes_.size() - start);
  bytes_.replace(start, width, PaddedOrCut(text, width));
}
