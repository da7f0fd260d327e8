#include "platform/dos_drive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Appends `name` to `path` as the path operator / joins them: a separator between them unless
// `path` is empty or ends in one.
void AppendName(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
}

// The smallest entry of `dir` ("" for the working directory) equal to `part` ignoring case, or
// nothing.
std::optional<std::string> EntryIgnoringCase(const std::string& dir, std::string_view part) {
  std::error_code ec;
  std::optional<std::string> best;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (ec) return std::nullopt;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // DOS names ignore the case of ASCII letters only; other bytes must match exactly.
    if (SameIgnoringAsciiCase(name, part) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

// The drive's root as text, with room for `more` bytes after it: DriveRoot without a path
// object, which every resolved name would otherwise build and take apart again.
std::string DriveRootText(std::size_t more) {
  std::string root;
  const char* drive = std::getenv("DROPLINE_DRIVE");
  if (drive != nullptr && *drive != '\0') {
    root.reserve(std::strlen(drive) + more);
    root += drive;
    return root;
  }
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  const std::string_view text = ec ? std::string_view(".") : std::string_view(cwd.native());
  root.reserve(text.size() + more);
  root += text;
  return root;
}

}  // namespace

fs::path DriveRoot() {
  return fs::path(DriveRootText(0));
}

std::string_view DosName(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

fs::path ResolveDosPath(std::string_view dos_path) {
  std::optional<struct stat> last_entry;
  return ResolveDosPath(dos_path, last_entry);
}

fs::path ResolveDosPath(std::string_view dos_path, std::optional<struct stat>& last_entry) {
  return fs::path(ResolveDosPathText(dos_path, last_entry));
}

std::string ResolveDosPathText(std::string_view dos_path, std::optional<struct stat>& last_entry) {
  last_entry.reset();
  std::string_view rest = DosName(dos_path);
  // Any drive letter names the one drive there is.
  if (rest.size() >= 2 && rest[1] == ':' && AsciiLower(rest[0]) >= 'a' &&
      AsciiLower(rest[0]) <= 'z') {
    rest.remove_prefix(2);
  }
  const bool from_root = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');

  // The parts below the root, as views of the text: ".." pops one, and never climbs above the
  // root. Their list is kept from one call to the next: every file the game opens comes here.
  thread_local std::vector<std::string_view> resolved;
  resolved.clear();
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find_first_of("\\/", start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!resolved.empty() && resolved.back() != "..") {
        resolved.pop_back();
      } else if (!from_root) {
        resolved.push_back(part);
      }
      continue;
    }
    resolved.push_back(part);
  }

  // Each part is the entry of that name when there is one (one lstat, the usual case: every
  // file the game opens is found here, a list's record file for each key), else the entry
  // equal to it ignoring case. The result is never longer than the root, a separator and the
  // text (a name found ignoring case is as long as the part), so its storage is made once.
  std::string result = from_root ? DriveRootText(rest.size() + 1) : std::string();
  if (!from_root) result.reserve(rest.size() + 1);
  bool may_exist = true;  // once a part is missing, nothing below it can exist
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const std::string_view part = resolved[i];
    const std::size_t parent_length = result.size();
    AppendName(result, part);
    if (part == ".." || !may_exist) continue;
    struct stat info {};
    if (::lstat(result.c_str(), &info) == 0) {
      if (i + 1 == resolved.size()) last_entry = info;
      continue;
    }
    result.resize(parent_length);
    if (std::optional<std::string> entry = EntryIgnoringCase(result, part)) {
      AppendName(result, *entry);
      continue;
    }
    may_exist = false;
    AppendName(result, part);
  }
  if (result.empty()) result.push_back('.');
  return result;
}

}  // namespace platform
