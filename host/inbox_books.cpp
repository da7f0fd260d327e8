#include "host/inbox_books.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "host/hex.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "platform/posix_file.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "drex-host inbox 1";
// Far more than an inbox holds: a file larger is not these books.
constexpr off_t kBooksLimitBytes = off_t{1} << 30;
// Books that hold this many messages no longer in the inbox, and more of them than of those
// still there, are written anew.
constexpr std::size_t kStaleLimit = 256;

constexpr std::array<std::pair<SeenKind, std::string_view>, 5> kKindNames = {{
    {SeenKind::kMail, "mail"},
    {SeenKind::kReport, "report"},
    {SeenKind::kDone, "done"},
    {SeenKind::kRefused, "refused"},
    {SeenKind::kSpecial, "special"},
}};

bool NeedsEscape(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

// The text on one line: control bytes become spaces.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

// The whole file, or "" when there is none.
std::string ReadBooks(const fs::path& file) {
  platform::UniqueFd fd = platform::OpenFile(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) {
    if (errno == ENOENT) return "";
    ThrowFileError("Cannot open", file, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot read", file, errno);
  if (!S_ISREG(info.st_mode) || info.st_size > kBooksLimitBytes) return "";
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t got = 0;
  if (const int error = platform::ReadUpTo(fd.get(), bytes.data(), bytes.size(), got)) {
    ThrowFileError("Cannot read", file, error);
  }
  bytes.resize(got);
  return bytes;
}

std::string LineOf(std::string_view place, ino_t inode, const SeenMessage& seen) {
  std::string line;
  for (const auto& [kind, name] : kKindNames) {
    if (kind == seen.kind) line = std::string(name);
  }
  line += " " + std::to_string(static_cast<unsigned long long>(inode)) + " ";
  line += place;
  if (!seen.reason.empty()) line += " " + OneLine(seen.reason);
  return line + "\n";
}

}  // namespace

std::string InboxBooks::PlaceOf(std::string_view folder, std::string_view name) {
  std::string place(folder);
  place += '/';
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsEscape(byte)) {
      place += '%';
      place += "0123456789abcdef"[byte >> 4];
      place += "0123456789abcdef"[byte & 0x0F];
    } else {
      place += c;
    }
  }
  return place;
}

InboxBooks::InboxBooks(fs::path file, std::string_view local_user)
    : file_(std::move(file)),
      header_(std::string(kFirstLine) + "\nuser " + HexOf(local_user) + "\n") {
  const std::string text = ReadBooks(file_);
  if (text.compare(0, header_.size(), header_) != 0) {
    fresh_ = true;
    return;
  }
  std::size_t pos = header_.size();
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line cut short by a crash is dropped; the message is looked at again.
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    const std::size_t third = line.find(' ', second + 1);
    Line entry;
    bool known = false;
    for (const auto& [kind, name] : kKindNames) {
      if (line.substr(0, first) == name) {
        entry.seen.kind = kind;
        known = true;
      }
    }
    char* number_end = nullptr;
    const std::string number(line.substr(first + 1, second - first - 1));
    entry.inode = static_cast<ino_t>(std::strtoull(number.c_str(), &number_end, 10));
    if (!known || number.empty() || *number_end != '\0') continue;
    if (third != std::string_view::npos) entry.seen.reason = std::string(line.substr(third + 1));
    lines_.insert_or_assign(std::string(line.substr(second + 1, third - second - 1)),
                            std::move(entry));
  }
}

const SeenMessage* InboxBooks::Find(std::string_view folder, std::string_view name, ino_t inode) {
  const auto it = lines_.find(PlaceOf(folder, name));
  if (it == lines_.end() || it->second.inode != inode) return nullptr;
  it->second.present = true;
  return &it->second.seen;
}

void InboxBooks::Add(std::string_view folder, std::string_view name, ino_t inode,
                     SeenMessage seen) {
  std::string place = PlaceOf(folder, name);
  lines_.insert_or_assign(place, Line{inode, std::move(seen), true});
  added_.push_back(std::move(place));
}

void InboxBooks::Save() {
  std::size_t present = 0;
  for (const auto& [place, line] : lines_) present += line.present ? 1 : 0;
  const std::size_t stale = lines_.size() - present;
  if (added_.empty() && !(stale > kStaleLimit && stale > present)) return;
  MakeDirectories(file_.parent_path());
  if (fresh_ || (stale > kStaleLimit && stale > present)) {
    std::string text = header_;
    for (const auto& [place, line] : lines_) {
      if (line.present) text += LineOf(place, line.inode, line.seen);
    }
    WriteFileAtomically(file_, text);
    fresh_ = false;
    added_.clear();
    return;
  }
  std::string text;
  for (const std::string& place : added_) {
    const Line& line = lines_.at(place);
    text += LineOf(place, line.inode, line.seen);
  }
  platform::UniqueFd fd = platform::OpenFile(file_, O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (!fd.valid()) ThrowFileError("Cannot write", file_, errno);
  int error = platform::WriteAll(fd.get(), text);
  if (error == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  if (error == 0 && !fd.Close()) error = errno;
  if (error != 0) ThrowFileError("Cannot write", file_, error);
  added_.clear();
}

}  // namespace drex_host
