/*
 * Keeps the inbox's books in memory as one text with an index of its lines, and matches messages
 * to lines in two passes. Find walks the lines in step with the folder listing; FindAmongTheRest
 * then looks up what was missed in a hash table of the lines still unmatched. Both mark the
 * matched line as present, and Save uses those marks to choose between appending the lines Add
 * gathered and rewriting the file. A scan therefore has to finish its lookups before it saves, or
 * lines of messages still in the inbox count as gone.
 */
#include "host/inbox_books.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "host/hex.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "platform/posix_file.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "drex-host inbox 2";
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

// Space is among the escaped bytes, so a written place holds none and a line can be split at its
// spaces.
bool NeedsEscape(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '%';
}

// The text on one line: control bytes become spaces.
std::string OneLine(std::string_view text) {
  // A line feed left in a reason would cut the record in two when the books are read again.
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return line;
}

// The whole file, or "" when there is none.
std::string ReadBooks(const fs::path& file) {
  // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO; the check for a
  // regular file comes after it.
  platform::UniqueFd fd = platform::OpenFile(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!fd.valid()) {
    if (errno == ENOENT) return "";
    ThrowFileError("Cannot open", file, errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot read", file, errno);
  // Counts as no books, so the next save writes them anew. The size limit also lets line offsets
  // fit in 32 bits.
  if (!S_ISREG(info.st_mode) || info.st_size > kBooksLimitBytes) return "";
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t got = 0;
  if (const int error = platform::ReadUpTo(fd.get(), bytes.data(), bytes.size(), got)) {
    ThrowFileError("Cannot read", file, error);
  }
  bytes.resize(got);
  return bytes;
}

// 64-bit FNV-1a over the folder, a slash, the unescaped name, a zero byte and the inode's bytes,
// lowest first. The keys are stored in the file, so a change here makes FindAmongTheRest miss
// lines written before it.
std::uint64_t KeyOf(std::string_view folder, std::string_view name, ino_t inode) {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const char c : folder) add(static_cast<unsigned char>(c));
  add('/');
  for (const char c : name) add(static_cast<unsigned char>(c));
  add(0);
  for (std::size_t i = 0; i < sizeof inode; ++i) add(static_cast<unsigned char>(inode >> (8 * i)));
  return hash;
}

// "new/NAME" with the name escaped.
std::string PlaceOf(std::string_view folder, std::string_view name) {
  // For folder "new" and name "a b%" this gives "new/a%20b%25". IsPlace has to follow the same
  // escaping, or no written place would match.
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

// Whether a place as the books write it is "folder/name", compared without building it.
bool IsPlace(std::string_view written, std::string_view folder, std::string_view name) {
  if (written.substr(0, folder.size()) != folder || written.size() <= folder.size() ||
      written[folder.size()] != '/') {
    return false;
  }
  std::size_t at = folder.size() + 1;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      if (at >= written.size() || written[at] != c) return false;
      ++at;
      continue;
    }
    const char escaped[3] = {'%', "0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 0x0F]};
    // The position moves on only after a match, so it never passes the end of the written place,
    // where substr would throw.
    if (written.substr(at, 3) != std::string_view(escaped, 3)) return false;
    at += 3;
  }
  // Anything left over means a longer name: "new/ab" is not the place of "a".
  return at == written.size();
}

// A line's fields: "<key> <kind> <inode> <place>[ <reason>]".
struct LineFields {
  std::uint64_t key = 0;
  SeenKind kind = SeenKind::kMail;
  std::string_view inode;
  std::string_view place;
  std::string_view reason;
};

// The key at the start of a line, or nothing.
std::optional<std::uint64_t> KeyAtStart(std::string_view line) {
  if (line.size() < 17 || line[16] != ' ') return std::nullopt;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const char c = line[i];
    // Lower-case digits only, as LineOf writes them.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    key = key << 4 | static_cast<std::uint64_t>(digit);
  }
  return key;
}

// In "<16 digits> mail 42 new/a" the spaces are at 16, 21 and 24, so the kind is 17 to 20, the
// inode 22 to 23 and the place runs from 25 to the end. The search stops at the fourth space, so a
// reason may hold spaces of its own. A missing field or an unknown kind gives nothing.
std::optional<LineFields> FieldsOf(std::string_view line) {
  LineFields fields;
  const std::optional<std::uint64_t> key = KeyAtStart(line);
  if (!key) return std::nullopt;
  fields.key = *key;
  // The spaces after the key, the kind and the inode, and the one after the place, if any: a
  // plain loop, as this runs for every message of a large inbox.
  std::size_t parts[4] = {16, 0, 0, std::string_view::npos};
  std::size_t found = 1;
  for (std::size_t i = 17; i < line.size() && found < 4; ++i) {
    if (line[i] == ' ') parts[found++] = i;
  }
  if (found < 3) return std::nullopt;
  const std::string_view kind = line.substr(17, parts[1] - 17);
  bool known = false;
  for (const auto& [value, name] : kKindNames) {
    if (kind == name) {
      fields.kind = value;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  fields.inode = line.substr(parts[1] + 1, parts[2] - parts[1] - 1);
  const std::size_t end = parts[3];
  // Without a reason the count is npos, which takes the rest of the line.
  fields.place =
      line.substr(parts[2] + 1, end == std::string_view::npos ? end : end - parts[2] - 1);
  if (end != std::string_view::npos) fields.reason = line.substr(end + 1);
  return fields;
}

std::string LineOf(std::uint64_t key, std::string_view place, ino_t inode,
                   const SeenMessage& seen) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
  std::string line = hex;
  for (const auto& [kind, name] : kKindNames) {
    if (kind == seen.kind) line += " " + std::string(name);
  }
  line += " " + std::to_string(static_cast<unsigned long long>(inode)) + " ";
  line += place;
  // An empty reason adds no space either, so the line ends with its place.
  if (!seen.reason.empty()) line += " " + OneLine(seen.reason);
  return line + "\n";
}

}  // namespace

// The header carries the format and the user, so one comparison of the file's start rejects books
// of another kind or user. The name is in hex, which keeps it on its line whatever bytes it holds.
InboxBooks::InboxBooks(fs::path file, std::string_view local_user)
    : file_(std::move(file)),
      header_(std::string(kFirstLine) + "\nuser " + HexOf(local_user) + "\n") {
  text_ = ReadBooks(file_);
  // Books of another user, or a last line cut short by a crash: written anew at the next save.
  if (text_.compare(0, header_.size(), header_) != 0 || text_.back() != '\n') {
    fresh_ = true;
    text_.clear();
    return;
  }
  // The text is known to end in a line feed, so each find succeeds.
  for (std::size_t pos = header_.size(); pos < text_.size();) {
    const std::size_t end = text_.find('\n', pos);
    lines_.push_back(Line{static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(end - pos)});
    pos = end + 1;
  }
  present_.assign(lines_.size(), 0);
}

// Open addressing with linear probing. The size is a power of two, so masking replaces a modulo,
// and at least twice the number of unmatched lines, so a probe meets an empty slot and ends. With
// 100 such lines it grows from 64 through 128 to 256.
void InboxBooks::BuildTable() {
  const std::size_t rest =
      lines_.size() - static_cast<std::size_t>(std::count(present_.begin(), present_.end(), 1));
  std::size_t size = 64;
  while (size < 2 * rest) size *= 2;
  slots_.assign(size, Slot{});
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    if (present_[line] != 0) continue;
    const std::optional<std::uint64_t> key = KeyAtStart(TextOf(line));
    // A line without a readable key can't be found by hash; unmatched, it counts as stale in Save.
    if (!key) continue;
    std::size_t i = *key & (size - 1);
    while (slots_[i].line != 0) i = (i + 1) & (size - 1);
    slots_[i] = Slot{*key, static_cast<std::uint32_t>(line + 1)};
  }
}

// What the line says when it is the message's: its place and inode, not only its key.
std::optional<SeenMessage> InboxBooks::Take(std::size_t line, std::string_view folder,
                                            std::string_view name, ino_t inode) {
  // The inode is compared as decimal text, which spares parsing the field. A match changes the
  // state both searches share: the line is taken, and the cursor goes to the line after it.
  const std::optional<LineFields> fields = FieldsOf(TextOf(line));
  char number[24];
  const int digits =
      std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(inode));
  if (!fields || fields->inode != std::string_view(number, static_cast<std::size_t>(digits)) ||
      !IsPlace(fields->place, folder, name)) {
    return std::nullopt;
  }
  present_[line] = 1;
  cursor_ = line + 1;
  return SeenMessage{fields->kind, std::string(fields->reason)};
}

std::optional<SeenMessage> InboxBooks::Find(std::string_view folder, std::string_view name,
                                            ino_t inode) {
  // Messages gone since the books were written leave a few lines to step over.
  constexpr std::size_t kLookAhead = 8;
  for (std::size_t line = cursor_; line < lines_.size() && line < cursor_ + kLookAhead; ++line) {
    if (present_[line] != 0) continue;
    if (std::optional<SeenMessage> seen = Take(line, folder, name, inode)) return seen;
  }
  return std::nullopt;
}

std::optional<SeenMessage> InboxBooks::FindAmongTheRest(std::string_view folder,
                                                        std::string_view name, ino_t inode) {
  if (lines_.empty()) return std::nullopt;
  // Built once, at the first call, from the lines unmatched by then; calling this before the
  // listing is done would fill it with lines Find could still match.
  if (slots_.empty()) BuildTable();
  const std::uint64_t key = KeyOf(folder, name, inode);
  for (std::size_t i = key & (slots_.size() - 1); slots_[i].line != 0;
       i = (i + 1) & (slots_.size() - 1)) {
    const std::size_t line = slots_[i].line - 1;
    // Lines matched since the table was built stay in their slots and are passed over here. Equal
    // keys sit further along the same probe, so a line that fails Take does not end the search.
    if (slots_[i].key != key || present_[line] != 0) continue;
    if (std::optional<SeenMessage> seen = Take(line, folder, name, inode)) return seen;
  }
  return std::nullopt;
}

// The key is taken from the raw name, the place from the escaped one. The line waits in added_
// until Save, and neither search sees it.
void InboxBooks::Add(std::string_view folder, std::string_view name, ino_t inode,
                     const SeenMessage& seen) {
  added_ += LineOf(KeyOf(folder, name, inode), PlaceOf(folder, name), inode, seen);
}

void InboxBooks::Save() {
  const std::size_t present =
      static_cast<std::size_t>(std::count(present_.begin(), present_.end(), 1));
  const std::size_t stale = lines_.size() - present;
  // With 1000 lines and 300 present, 700 are stale, more than both 256 and 300, so the books are
  // rewritten. With 200 stale they are not, even if none is present.
  const bool rewrite = fresh_ || (stale > kStaleLimit && stale > present);
  if (added_.empty() && !rewrite) return;
  MakeDirectories(file_.parent_path());
  if (rewrite) {
    // Keeps the old order of the surviving lines and puts the new ones last. For fresh books there
    // are no old lines, so this is the header and what was added.
    std::string text = header_;
    for (std::size_t line = 0; line < lines_.size(); ++line) {
      if (present_[line] != 0) text.append(TextOf(line)).append("\n");
    }
    text += added_;
    WriteFileAtomically(file_, text);
    fresh_ = false;
    added_.clear();
    return;
  }
  // No O_CREAT: a missing file was noticed on reading and takes the rewrite above.
  platform::UniqueFd fd = platform::OpenFile(file_, O_WRONLY | O_APPEND | O_NOFOLLOW);
  if (!fd.valid()) ThrowFileError("Cannot write", file_, errno);
  int error = platform::WriteAll(fd.get(), added_);
  if (error == 0 && ::fdatasync(fd.get()) != 0) error = errno;
  // The first error is kept, and a failed close counts as a failed write.
  if (error == 0 && !fd.Close()) error = errno;
  if (error != 0) ThrowFileError("Cannot write", file_, error);
  // Reached only when all went well; after an error the lines are still held. An append cut short
  // leaves a last line without its end, which makes the next reading discard the books.
  added_.clear();
}

}  // namespace drex_host
