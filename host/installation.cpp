#include "host/installation.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "host/config_editor.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/mail_message.h"
#include "host/maildir.h"
#include "host/player_names.h"
#include "platform/posix_file.h"
#include "platform/text.h"
#include "platform/user_directories.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// clang-format off
// What the game reads from its drive, by where it lies in the data directory.
constexpr std::array<const char*, 8> kPictures = {
    "BOARD.001", "BOARD.002", "BOARD.003", "BOARD.004",
    "BUBBLE.001", "BUBBLE.002", "BUBBLE.003", "BUBBLE.004"};
// clang-format on
constexpr const char* kGlyphSet = "CHARS.SET";
constexpr const char* kMusicOn = "ON";

void CopyDataFile(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::is_regular_file(from, error))
    throw HostError("Missing game data file: " + from.string());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) ThrowFileError("Cannot copy " + from.string() + " to", to, error.value());
  // The copy is the installation's, not the shipped file's mode.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, error);
  if (error) ThrowFileError("Cannot make private", to, error.value());
}

void CopyGameData(const fs::path& data, const fs::path& drive) {
  for (const char* picture : kPictures) CopyDataFile(data / picture, drive / "PICTURES" / picture);
  CopyDataFile(data / "DREX" / kGlyphSet, drive / "DREX" / kGlyphSet);
  std::error_code error;
  int faces = 0;
  for (fs::directory_iterator it(data, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".FCE" && it->is_regular_file(error)) {
      CopyDataFile(it->path(), drive / "FACES" / it->path().filename());
      ++faces;
    }
  }
  if (error) ThrowFileError("Cannot read", data, error.value());
  if (faces == 0) throw HostError("No faces (*.FCE) in the game data directory " + data.string());
}

std::string DefaultAddress(std::string_view user) {
  std::string local;
  for (const char c : AsciiLowerCased(user)) {
    local += (c == ' ') ? '.' : c;
  }
  return local + "@localhost";
}

// The directory an init builds beside its target, renamed into place when whole. It is locked
// while it is built, so that an init cleaning up after a killed one leaves a running one alone.
class UnfinishedInit {
 public:
  explicit UnfinishedInit(const fs::path& target) {
    RemoveLeftovers(target);
    std::string pattern = (target.parent_path() / Prefix(target)).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ThrowFileError("Cannot build the installation (beside its place, then renamed) in",
                     target.parent_path(), errno);
    }
    path_ = pattern;
    lock_ = platform::OpenFile(path_, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!lock_.valid() || ::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      Remove();
      ThrowFileError("Cannot lock", path_, error);
    }
  }
  UnfinishedInit(const UnfinishedInit&) = delete;
  UnfinishedInit& operator=(const UnfinishedInit&) = delete;
  ~UnfinishedInit() {
    if (!placed_) Remove();
  }
  const fs::path& path() const { return path_; }

  // Renames the whole installation to `target`, which must be missing or an empty directory:
  // rename(2) of a directory replaces nothing else.
  void Place(const fs::path& target) {
    SyncDirectory(path_);
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      const int error = errno;
      if (error == ENOTEMPTY || error == EEXIST || error == ENOTDIR) {
        throw HostError("Neither missing nor an empty directory, so not made an installation: " +
                        target.string());
      }
      ThrowFileError("Cannot make the installation", target, error);
    }
    placed_ = true;
    SyncDirectory(target.parent_path());
  }

 private:
  static std::string Prefix(const fs::path& target) {
    return "." + target.filename().string() + ".init-";
  }
  // What a killed init left beside the target: its directories that no init holds locked.
  static void RemoveLeftovers(const fs::path& target) {
    const std::string prefix = Prefix(target);
    std::error_code error;
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
      const platform::UniqueFd fd =
          platform::OpenFile(it->path(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
      struct stat info {};
      if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || info.st_uid != ::geteuid() ||
          ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        continue;
      }
      std::error_code removal;
      fs::remove_all(it->path(), removal);
      if (removal) ThrowFileError("Cannot remove", it->path(), removal.value());
    }
  }
  void Remove() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  fs::path path_;
  platform::UniqueFd lock_;
  bool placed_ = false;
};

}  // namespace

Installation Installation::Open(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_regular_file(dir / kSettingsFileName, error)) {
    throw HostError("Not a drex-host installation (no " + std::string(kSettingsFileName) +
                    "): " + dir.string());
  }
  // Absolute, since the game runs with its drive as the working directory.
  const fs::path root = fs::absolute(dir, error);
  if (error) ThrowFileError("Cannot find", dir, error.value());
  return Installation(root, ReadHostSettings(root / kSettingsFileName));
}

void Installation::SetSettings(HostSettings settings) {
  WriteHostSettings(settingsFile(), settings);
  settings_ = std::move(settings);
}

std::string Installation::LocalUser() const {
  for (const ConfigRecord& record : ReadConfigRecords(configFile())) {
    if (record.kind() == 'A') return record.Get(kFirstMatchText);
  }
  return "";
}

fs::path DefaultNetworkFolder() {
  const std::optional<fs::path> base =
      platform::UserBaseDirectory("XDG_DATA_HOME", fs::path(".local") / "share");
  if (!base) throw HostError("No home directory for the default network folder: give --network");
  return *base / "drex-host" / "network";
}

Installation InitInstallation(const InitOptions& options) {
  const std::string user = PlayerNameFromUser(options.user, "--user");
  const std::string address = options.address.empty() ? DefaultAddress(user) : options.address;
  if (!IsValidAddress(address)) throw HostError("Not an address this host can use: " + address);

  std::error_code error;
  fs::path root = fs::absolute(options.dir, error).lexically_normal();
  if (error) ThrowFileError("Cannot find", options.dir, error.value());
  // "dir/" names dir, which is built beside it.
  if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
  if (fs::exists(root / kSettingsFileName, error)) {
    throw HostError("Already an installation: " + root.string());
  }
  if (fs::exists(fs::symlink_status(root, error)) &&
      !(fs::is_directory(fs::symlink_status(root, error)) && fs::is_empty(root, error))) {
    throw HostError("Neither missing nor an empty directory, so not made an installation: " +
                    root.string());
  }
  // The installation is built whole beside its place and renamed there, so that an init
  // stopped at any point leaves nothing (but what the next init removes) or all of it; the
  // installation is its user's alone whatever the umask (the directory is made 0700).
  MakeDirectories(root.parent_path());
  UnfinishedInit built(root);
  const fs::path drive = built.path() / "drive";
  MakeDirectories(drive / "DREX");
  MakeDirectories(drive / "PICTURES");
  MakeDirectories(drive / "FACES");
  CopyGameData(options.data, drive);
  const fs::path config = drive / "DREX" / "DREX-CFG.DAT";
  AppendConfigRecord(config, LocalUserRecord(user));
  AppendConfigRecord(config, MusicRecord(kMusicOn));
  AppendConfigRecord(config, FaceDirectoryRecord(kFaceDirectory));
  MakeDirectories(built.path() / "outbox");
  MakeDirectories(built.path() / "history");
  MakeDirectories(built.path() / "books");

  HostSettings settings;
  settings.address = address;
  std::optional<NetworkFolder> network;
  settings.imap = options.imap;
  settings.smtp = options.smtp;
  settings.password = options.password;
  settings.caFile = options.caFile;
  if (options.sendmail) {
    settings.transport = Transport::kSendmail;
  } else if (options.smtp) {
    settings.transport = Transport::kSmtp;
  } else {
    settings.transport = Transport::kNetwork;
    const fs::path folder = options.network ? *options.network : DefaultNetworkFolder();
    settings.network = fs::absolute(folder, error);
    if (error) ThrowFileError("Cannot find", folder, error.value());
    network.emplace(settings.network);
  }
  // In a folder several users share, the inbox is the user's entry there, which registering
  // makes; else the installation's own Maildir.
  if (options.imap) {
    settings.inbox = root / kImapCopiesName;
  } else if (options.inbox) {
    settings.inbox = fs::absolute(*options.inbox, error).lexically_normal();
    if (error) ThrowFileError("Cannot find", *options.inbox, error.value());
  } else if (network && network->SharedWithGroup()) {
    settings.inbox = network->EntryOf(address);
  } else {
    settings.inbox = root / "Maildir";
  }
  // An inbox inside the installation is built with it; a Maildir that is there (one an MTA
  // delivers to) is taken as it is.
  const fs::path inside = settings.inbox.lexically_relative(root);
  const bool within = !inside.empty() && *inside.begin() != "..";
  const Maildir inbox(within ? built.path() / inside : settings.inbox);
  if (!(network && settings.inbox == network->EntryOf(address)) && !inbox.Exists()) {
    inbox.Create();
  }
  if (network) network->Register(user, address, settings.inbox);
  // The settings file makes the directory an installation.
  WriteHostSettings(built.path() / kSettingsFileName, settings);
  built.Place(root);
  return Installation::Open(root);
}

}  // namespace drex_host
