#include "platform/dos_drive.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// The entry of `dir` that `part` names: the exact name if it exists, else the smallest name
// equal to it ignoring case, else nothing.
std::optional<std::string> FindEntry(const fs::path& dir, const std::string& part) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / part, ec))) return part;
  std::optional<std::string> best;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // DOS names ignore the case of ASCII letters only; other bytes must match exactly.
    if (SameIgnoringAsciiCase(name, part) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

std::vector<std::string> SplitDosPath(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : text) {
    if (c == '\\' || c == '/') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

}  // namespace

fs::path DriveRoot() {
  const char* drive = std::getenv("DROPLINE_DRIVE");
  if (drive != nullptr && *drive != '\0') return fs::path(drive);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

std::string_view DosName(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

fs::path ResolveDosPath(std::string_view dos_path) {
  std::string_view rest = DosName(dos_path);
  // Any drive letter names the one drive there is.
  if (rest.size() >= 2 && rest[1] == ':' && AsciiLower(rest[0]) >= 'a' &&
      AsciiLower(rest[0]) <= 'z') {
    rest.remove_prefix(2);
  }
  const bool from_root = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  const fs::path base = from_root ? DriveRoot() : fs::path();

  // Below the base: names already resolved; ".." pops one, and never climbs above the root.
  std::vector<std::string> resolved;
  for (std::string& part : SplitDosPath(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!resolved.empty() && resolved.back() != "..") {
        resolved.pop_back();
      } else if (!from_root) {
        resolved.push_back(part);
      }
      continue;
    }
    resolved.push_back(std::move(part));
  }

  fs::path result = base;
  bool may_exist = true;  // once a part is missing, nothing below it can exist
  for (const std::string& part : resolved) {
    if (part != ".." && may_exist) {
      const fs::path dir = result.empty() ? fs::path(".") : result;
      if (std::optional<std::string> entry = FindEntry(dir, part)) {
        result /= *entry;
        continue;
      }
      may_exist = false;
    }
    result /= part;
  }
  return result.empty() ? fs::path(".") : result;
}

}  // namespace platform
