#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_drive.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "platform/posix_file.h"
#include "platform/screen.h"

namespace {

// Which file a path named when it was read: any change to the file (its bytes, size, mode or
// name) gives it a new change time, and a new file a new inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// `entry` is what lstat said of the path's last part, when it was looked at: a regular file there
// is what stat would say of it too (it is no link to follow).
std::optional<FileIdentity> IdentityOf(const std::string& host_path,
                                       const std::optional<struct stat>& entry) {
  struct stat info {};
  if (entry && S_ISREG(entry->st_mode)) {
    info = *entry;
  } else if (::stat(host_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// A file's change time is kept in steps of the kernel's clock tick, so a file changed twice
// within one tick may keep its time. One changed less than a second ago is read again.
bool Settled(const FileIdentity& identity) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long changed_ns =
      static_cast<long long>(identity.changed.tv_sec) * 1000000000 + identity.changed.tv_nsec;
  const long long now_ns = static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return now_ns - changed_ns > 1000000000;
}

// A picture file read before, as it was then: its identity, what the header said of its bytes,
// and the data as words. The board and bubble pictures are loaded again for every game (and
// every input of a fuzz target); a file that had settled when it was read and is still the same
// file is taken from here, so each is read and decoded once per process. One read before it
// settled (a drive copied a moment ago) is read again, since a rewrite of the same size within
// the clock tick of that read keeps its identity, but decoded again only when its bytes differ.
// The file's bytes are not kept: the words and an odd last byte are all a load takes from them,
// and a digest tells whether a file read again holds what was decoded.
struct ReadImageFile {
  std::optional<FileIdentity> identity;
  bool settled = false;  // the file had settled before it was read
  bool decoded = false;  // the fields below are those of the bytes of `digest`
  std::uint64_t digest = 0;
  platform::ImageFileFault fault = platform::ImageFileFault::kNone;
  std::size_t data_bytes = 0;              // the announced data's length
  std::vector<std::uint16_t> whole_words;  // the data's pairs of bytes as words
  std::uint8_t odd_last_byte = 0;          // the data's last byte, when its length is odd
};

// 64-bit FNV-1a of a file's bytes.
std::uint64_t DigestOf(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

const ReadImageFile& Loaded(const std::string& path, const std::string& host_path,
                            const std::optional<struct stat>& entry) {
  // Nothing past the longest data a header can announce is ever used, so no more is read.
  constexpr std::size_t kMaxUsefulFileBytes =
      platform::kImageFileHeaderBytes + platform::kMaxImageFileData;
  static std::map<std::string, ReadImageFile, std::less<>> files;
  ReadImageFile& file = files[host_path];
  const std::optional<FileIdentity> identity = IdentityOf(host_path, entry);
  if (identity && file.identity == identity && file.settled) return file;
  // Judged before the read: any change after it gives the file a later change time.
  const bool settled = identity && Settled(*identity);
  // Read again: a fault (a missing file, a directory, no permission) is named as it was before.
  file.identity.reset();
  // Read into one buffer kept for every file, so that reading again costs no new storage.
  static std::vector<std::uint8_t> read;
  platform::ReadRegularFile(path, host_path, kMaxUsefulFileBytes, read);
  const std::uint64_t digest = DigestOf(read);
  if (!file.decoded || digest != file.digest) {
    file.decoded = false;
    const platform::ImageFileContents contents = platform::ParseImageFile(read);
    const std::span<const std::uint8_t> data = contents.data;
    file.fault = contents.fault;
    file.data_bytes = data.size();
    file.whole_words = platform::BytesToWords(data.first(data.size() - data.size() % 2));
    file.odd_last_byte = data.size() % 2 != 0 ? data.back() : 0;
    file.digest = digest;
    file.decoded = true;
  }
  file.settled = settled;
  file.identity = identity;
  return file;
}

}  // namespace

// Bytes after the announced data (such as a trailing end-of-file mark) are ignored. Words of the
// array past the data keep what they held.
void LoadImageFile(const std::string& path, ImageArray& array) {
  std::optional<struct stat> entry;
  const std::string host_path = platform::ResolveDosPathText(path, entry);
  const ReadImageFile& file = Loaded(path, host_path, entry);
  const std::string shown_path(platform::DosName(path));
  switch (file.fault) {
    case platform::ImageFileFault::kNone:
      break;
    case platform::ImageFileFault::kNotAnImageFile:
      throw FatalError{"Bad file mode", shown_path};
    case platform::ImageFileFault::kHeaderCutShort:
    case platform::ImageFileFault::kDataCutShort:
      throw FatalError{"Bad image file", shown_path};
  }
  if (file.data_bytes > 2 * array.words.size()) throw FatalError{"Bad image file", shown_path};
  std::copy(file.whole_words.begin(), file.whole_words.end(), array.words.begin());
  // An odd last byte is the low half of its word; the high half keeps what it held.
  if (file.data_bytes % 2 != 0) {
    std::uint16_t& word = array.words[file.whole_words.size()];
    word = static_cast<std::uint16_t>((word & 0xFF00) | file.odd_last_byte);
  }
  array.source_path = shown_path;
}
