#include "host/installation.h"

#include <sys/stat.h>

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
  const fs::path root = fs::absolute(options.dir, error);
  if (error) ThrowFileError("Cannot find", options.dir, error.value());
  if (fs::exists(root / kSettingsFileName, error)) {
    throw HostError("Already an installation: " + root.string());
  }
  const fs::path drive = root / "drive";
  // The installation is its user's alone, made so whatever the umask: a directory given to
  // init becomes the installation.
  MakeDirectories(root);
  if (::chmod(root.c_str(), kPrivateDirectory) != 0) {
    ThrowFileError("Cannot make private", root, errno);
  }
  if (fs::exists(drive / "DREX" / "DREX-CFG.DAT", error)) {
    throw HostError("Already holds a configuration file: " +
                    (drive / "DREX" / "DREX-CFG.DAT").string());
  }
  MakeDirectories(drive / "DREX");
  MakeDirectories(drive / "PICTURES");
  MakeDirectories(drive / "FACES");
  CopyGameData(options.data, drive);

  const fs::path config = drive / "DREX" / "DREX-CFG.DAT";
  AppendConfigRecord(config, LocalUserRecord(user));
  AppendConfigRecord(config, MusicRecord(kMusicOn));
  AppendConfigRecord(config, FaceDirectoryRecord(kFaceDirectory));

  HostSettings settings;
  settings.address = address;
  settings.inbox = options.inbox ? fs::absolute(*options.inbox, error) : root / "Maildir";
  if (error) ThrowFileError("Cannot find", *options.inbox, error.value());
  // An init that fails from here on (an address taken in the network folder) takes its
  // configuration file back, so that it can be run again.
  try {
    // A Maildir that is there (one an MTA delivers to) is taken as it is.
    if (!Maildir(settings.inbox).Exists()) Maildir(settings.inbox).Create();
    if (options.sendmail) {
      settings.transport = Transport::kSendmail;
    } else {
      settings.transport = Transport::kNetwork;
      const fs::path network = options.network ? *options.network : DefaultNetworkFolder();
      settings.network = fs::absolute(network, error);
      if (error) ThrowFileError("Cannot find", network, error.value());
      NetworkFolder(settings.network).Register(user, address, settings.inbox);
    }
    MakeDirectories(root / "outbox");
    MakeDirectories(root / "history");
    MakeDirectories(root / "books");
    // The settings file last: a directory holding it is a whole installation.
    WriteHostSettings(root / kSettingsFileName, settings);
  } catch (...) {
    std::error_code ignored;
    fs::remove(config, ignored);
    throw;
  }
  return Installation::Open(root);
}

}  // namespace drex_host
