#include <sys/stat.h>
#include <time.h>

#include <algorithm>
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
// every input of a fuzz target); a file that has settled and is still the same file is taken
// from here, so each is read and decoded once per process. One that has not settled yet (a
// drive copied a moment ago) is read again, but decoded again only when its bytes differ.
struct ReadImageFile {
  std::optional<FileIdentity> identity;
  bool decoded = false;  // contents and whole_words are those of bytes
  std::vector<std::uint8_t> bytes;
  platform::ImageFileContents contents;
  std::vector<std::uint16_t> whole_words;  // the data's pairs of bytes as words
};

const ReadImageFile& Loaded(const std::string& path, const std::string& host_path,
                            const std::optional<struct stat>& entry) {
  // Nothing past the longest data a header can announce is ever used, so no more is read.
  constexpr std::size_t kMaxUsefulFileBytes =
      platform::kImageFileHeaderBytes + platform::kMaxImageFileData;
  static std::map<std::string, ReadImageFile, std::less<>> files;
  ReadImageFile& file = files[host_path];
  const std::optional<FileIdentity> identity = IdentityOf(host_path, entry);
  if (identity && file.identity == identity && Settled(*identity)) return file;
  // Read again: a fault (a missing file, a directory, no permission) is named as it was before.
  file.identity.reset();
  // Read into one buffer kept for every file, so that reading the same bytes again costs no
  // new storage.
  static std::vector<std::uint8_t> read;
  platform::ReadRegularFile(path, host_path, kMaxUsefulFileBytes, read);
  if (file.decoded && read == file.bytes) {
    file.identity = identity;
    return file;
  }
  file.decoded = false;
  file.bytes.swap(read);
  file.contents = platform::ParseImageFile(file.bytes);
  file.whole_words = platform::BytesToWords(
      file.contents.data.first(file.contents.data.size() - file.contents.data.size() % 2));
  file.decoded = true;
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
  const platform::ImageFileContents& contents = file.contents;
  const std::string shown_path(platform::DosName(path));
  switch (contents.fault) {
    case platform::ImageFileFault::kNone:
      break;
    case platform::ImageFileFault::kNotAnImageFile:
      throw FatalError{"Bad file mode", shown_path};
    case platform::ImageFileFault::kHeaderCutShort:
    case platform::ImageFileFault::kDataCutShort:
      throw FatalError{"Bad image file", shown_path};
  }
  const std::span<const std::uint8_t> data = contents.data;
  if (data.size() > 2 * array.words.size()) throw FatalError{"Bad image file", shown_path};
  std::copy(file.whole_words.begin(), file.whole_words.end(), array.words.begin());
  // An odd last byte is the low half of its word; the high half keeps what it held.
  if (data.size() % 2 != 0) {
    std::uint16_t& word = array.words[file.whole_words.size()];
    word = static_cast<std::uint16_t>((word & 0xFF00) | data.back());
  }
  array.source_path = shown_path;
}
