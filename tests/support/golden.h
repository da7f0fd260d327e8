#pragma once

// Expected outputs kept as files in tests/golden, and comparisons that say where they differ.
//
//   EXPECT_TRUE(test_support::PageMatchesGolden("board-after-start-up", page));
//   EXPECT_TRUE(test_support::RecordsEqual(expected, actual, kRecordFields));
//
// A failed comparison with a golden file writes what the code produced beside it
// (tests/golden/<name>.actual.png or .actual.dat) and names that file. To accept a change, run
// the tests with DROPLINE_UPDATE_GOLDEN=1: every golden comparison then writes the actual output
// as the expected file, prints one line naming it, and passes. Look at a rewritten picture
// before keeping it; a golden file only freezes what the code does now.
//
// Records whose layout is written down are compared with expectations written out by hand
// (RecordsEqual); RecordMatchesGolden is for records nobody wrote down. The fields name the
// parts of the record, so a failure reads "field "name" (offset 4, width 8)" instead of a byte
// offset alone.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/png/png_file.h"
#include "platform/shown_text.h"

#ifndef DROPLINE_SOURCE_DIR
#error "DROPLINE_SOURCE_DIR names the source directory"
#endif

namespace test_support {

inline std::filesystem::path GoldenDirectory() {
  return std::filesystem::path(DROPLINE_SOURCE_DIR) / "tests" / "golden";
}

// tests/golden/<name><suffix>, e.g. GoldenPath("won-board", ".actual.png").
inline std::filesystem::path GoldenPath(std::string_view name, std::string_view suffix) {
  return GoldenDirectory() / (std::string(name) + std::string(suffix));
}

inline bool UpdatingGolden() {
  const char* value = ::getenv("DROPLINE_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

inline constexpr std::string_view kAcceptHint =
    "to accept the actual output, run the test again with DROPLINE_UPDATE_GOLDEN=1";

// A named part of a fixed-layout record: `width` bytes from `offset`.
struct NamedField {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
};

// The bytes in double quotes, with \xHH for bytes below 32 and above 126 and with \\ and \".
inline std::string EscapedBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126) {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      if (c == '\\' || c == '"') text += '\\';
      text += c;
    }
  }
  return text + "\"";
}

// Equal bytes, or: the field that holds the first differing byte (or the unnamed bytes around
// it) with both versions of it, the offset of that byte, and the lengths when they differ.
inline ::testing::AssertionResult RecordsEqual(std::string_view expected, std::string_view actual,
                                               std::span<const NamedField> fields) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::size_t shorter = std::min(expected.size(), actual.size());
  const std::size_t longer = std::max(expected.size(), actual.size());
  std::size_t first = 0;
  while (first < shorter && expected[first] == actual[first]) ++first;

  // The part to show: the lowest-starting field that holds `first`, or the run of bytes between
  // named fields that holds it.
  const NamedField* field = nullptr;
  std::size_t gap_begin = 0;
  std::size_t gap_end = longer;  // one past the last byte
  for (const NamedField& f : fields) {
    const std::size_t end = f.offset + f.width;
    if (f.offset <= first && first < end) {
      if (field == nullptr || f.offset < field->offset) field = &f;
    } else if (end <= first) {
      gap_begin = std::max(gap_begin, end);
    } else {
      gap_end = std::min(gap_end, f.offset);
    }
  }
  const std::size_t begin = field != nullptr ? field->offset : gap_begin;
  const std::size_t width = field != nullptr ? field->width : gap_end - gap_begin;
  auto part = [&](std::string_view bytes) {
    return EscapedBytes(begin < bytes.size() ? bytes.substr(begin, width) : std::string_view());
  };

  std::ostringstream out;
  if (field != nullptr) {
    out << "field \"" << field->name << "\" (offset " << field->offset << ", width " << field->width
        << ")";
  } else {
    out << "bytes " << gap_begin << ".." << gap_end - 1 << " (no field)";
  }
  out << " differ: expected " << part(expected) << ", got " << part(actual) << "\n";
  out << "first differing byte at offset " << first;
  if (expected.size() != actual.size()) {
    out << "\nlength differs: expected " << expected.size() << " bytes, got " << actual.size();
  }
  return ::testing::AssertionFailure() << out.str();
}

// Equal game message texts, or: the number of the first ":"-separated field that differs, with
// both versions of it, and the field counts when they differ.
inline ::testing::AssertionResult GameTextsEqual(std::string_view expected,
                                                 std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  auto split = [](std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find(':', start);
      fields.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) return fields;
      start = end + 1;
    }
  };
  const std::vector<std::string_view> want = split(expected);
  const std::vector<std::string_view> got = split(actual);
  std::size_t k = 0;
  while (k < want.size() && k < got.size() && want[k] == got[k]) ++k;
  auto field = [](const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? EscapedBytes(fields[i]) : std::string("(none)");
  };
  std::ostringstream out;
  out << "field " << k + 1 << " differs: expected " << field(want, k) << ", got " << field(got, k);
  if (want.size() != got.size()) {
    out << "\nfield count differs: expected " << want.size() << ", got " << got.size();
  }
  return ::testing::AssertionFailure() << out.str();
}

namespace golden_detail {

inline void RemoveIfThere(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

inline void WritePage(const std::filesystem::path& path, const platform::Page& page) {
  platform::WritePagePng(path.string(), page);
}

inline bool WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

inline void SayRewritten(const std::filesystem::path& path) {
  std::cout << "[ golden   ] rewrote " << path.string() << std::endl;
}

inline ::testing::AssertionResult Missing(const std::filesystem::path& expected,
                                          const std::filesystem::path& actual) {
  return ::testing::AssertionFailure()
         << "no golden file " << expected.string() << "\n"
         << "actual output written to " << actual.string() << "\n"
         << "to create the golden file, run the test with DROPLINE_UPDATE_GOLDEN=1 and look at "
            "what it wrote";
}

}  // namespace golden_detail

// Page against tests/golden/<name>.png (640 x 350, EGA palette numbers).
inline ::testing::AssertionResult PageMatchesGolden(std::string_view name,
                                                    const platform::Page& actual) {
  const std::filesystem::path expected_path = GoldenPath(name, ".png");
  const std::filesystem::path actual_path = GoldenPath(name, ".actual.png");
  try {
    if (UpdatingGolden()) {
      golden_detail::WritePage(expected_path, actual);
      golden_detail::RemoveIfThere(actual_path);
      golden_detail::SayRewritten(expected_path);
      return ::testing::AssertionSuccess();
    }
    if (!std::filesystem::exists(expected_path)) {
      golden_detail::WritePage(actual_path, actual);
      return golden_detail::Missing(expected_path, actual_path);
    }
    const platform::Picture expected = platform::ReadPng(expected_path.string());
    if (expected.width != platform::kScreenWidth || expected.height != platform::kScreenHeight) {
      golden_detail::WritePage(actual_path, actual);
      return ::testing::AssertionFailure()
             << expected_path.string() << " is " << expected.width << " x " << expected.height
             << ", not " << platform::kScreenWidth << " x " << platform::kScreenHeight << "\n"
             << "actual picture written to " << actual_path.string() << "\n"
             << kAcceptHint;
    }

    std::size_t differing = 0;
    int first_x = 0;
    int first_y = 0;
    int left = platform::kScreenWidth;
    int top = platform::kScreenHeight;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < platform::kScreenHeight; ++y) {
      for (int x = 0; x < platform::kScreenWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * platform::kScreenWidth + x;
        if (expected.pixels[i] == actual[i]) continue;
        if (differing++ == 0) {
          first_x = x;
          first_y = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    if (differing == 0) {
      golden_detail::RemoveIfThere(actual_path);
      return ::testing::AssertionSuccess();
    }
    golden_detail::WritePage(actual_path, actual);
    const std::size_t first = static_cast<std::size_t>(first_y) * platform::kScreenWidth + first_x;
    return ::testing::AssertionFailure()
           << expected_path.string() << ": " << differing << " pixels differ\n"
           << "first at (" << first_x << ", " << first_y << "): expected colour "
           << int{expected.pixels[first]} << ", got " << int{actual[first]} << "\n"
           << "all within left " << left << ", top " << top << ", right " << right << ", bottom "
           << bottom << " (inclusive), " << right - left + 1 << " x " << bottom - top + 1
           << " pixels\n"
           << "actual picture written to " << actual_path.string() << "\n"
           << kAcceptHint;
  } catch (const FatalError& error) {
    return ::testing::AssertionFailure() << error.message << ": " << error.path;
  }
}

// Record bytes against tests/golden/<name>.dat; differences are reported as by RecordsEqual.
inline ::testing::AssertionResult RecordMatchesGolden(std::string_view name,
                                                      std::string_view actual,
                                                      std::span<const NamedField> fields) {
  const std::filesystem::path expected_path = GoldenPath(name, ".dat");
  const std::filesystem::path actual_path = GoldenPath(name, ".actual.dat");
  if (UpdatingGolden()) {
    if (!golden_detail::WriteBytes(expected_path, actual)) {
      return ::testing::AssertionFailure() << "cannot write " << expected_path.string();
    }
    golden_detail::RemoveIfThere(actual_path);
    golden_detail::SayRewritten(expected_path);
    return ::testing::AssertionSuccess();
  }
  if (!std::filesystem::exists(expected_path)) {
    golden_detail::WriteBytes(actual_path, actual);
    return golden_detail::Missing(expected_path, actual_path);
  }
  std::ifstream in(expected_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string expected = bytes.str();
  ::testing::AssertionResult result = RecordsEqual(expected, actual, fields);
  if (result) {
    golden_detail::RemoveIfThere(actual_path);
    return result;
  }
  golden_detail::WriteBytes(actual_path, actual);
  return ::testing::AssertionFailure()
         << expected_path.string() << ": " << result.message() << "\n"
         << "actual record written to " << actual_path.string() << "\n"
         << kAcceptHint;
}

}  // namespace test_support
