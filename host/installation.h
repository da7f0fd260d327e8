#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/host_settings.h"

// An installation: one player's copy of the game as the host sees it.
//
//   DIR/drex-host.conf     the host's settings
//   DIR/drive/             the game's DOS drive (DROPLINE_DRIVE): DREX\ with the glyph set and
//                          the exchange files, PICTURES\ with the board and bubble pictures,
//                          FACES\ with the faces
//   DIR/Maildir/           the inbox, unless init or the settings name another
//   DIR/imap/              with an IMAP folder: the copies of its turns, the inbox the scan reads
//   DIR/outbox/            turns collected and not yet all delivered
//   DIR/history/<game>/    every turn sent and received, per game identifier
//   DIR/books/             what the host did with each turn, by Message-ID (books.h)
// The installation is its user's alone: its directories are made 0700 and its files 0600.
namespace drex_host {

// The argument the game is started with: the drive's pictures directory, ending in a separator,
// as the game puts it in front of the picture names.
inline constexpr const char* kPicturesArgument = "\\PICTURES\\";
// The face directory the configuration file names.
inline constexpr const char* kFaceDirectory = "\\FACES\\";

class Installation {
 public:
  // The installation in DIR; a directory without drex-host.conf is a HostError.
  static Installation Open(const std::filesystem::path& dir);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path settingsFile() const { return root_ / kSettingsFileName; }
  std::filesystem::path drive() const { return root_ / "drive"; }
  std::filesystem::path drexDirectory() const { return drive() / "DREX"; }
  std::filesystem::path configFile() const { return drexDirectory() / "DREX-CFG.DAT"; }
  std::filesystem::path incomingFile() const { return drexDirectory() / "DREX-IN.DAT"; }
  std::filesystem::path outgoingFile() const { return drexDirectory() / "DREX-OUT.DAT"; }
  std::filesystem::path outbox() const { return root_ / "outbox"; }
  std::filesystem::path history() const { return root_ / "history"; }
  std::filesystem::path books() const { return root_ / "books"; }
  std::filesystem::path lockFile() const { return root_ / ".lock"; }

  const HostSettings& settings() const { return settings_; }
  void SetSettings(HostSettings settings);  // written at once

  // The local user's name: the first "A" record of the configuration file, right-trimmed.
  std::string LocalUser() const;

 private:
  Installation(std::filesystem::path root, HostSettings settings)
      : root_(std::move(root)), settings_(std::move(settings)) {}
  std::filesystem::path root_;
  HostSettings settings_;
};

struct InitOptions {
  std::filesystem::path dir;
  std::string user;                              // the local user's player name, stored in capitals
  std::string address;                           // default: the name in lower case @localhost
  std::optional<std::filesystem::path> network;  // the shared network folder
  std::optional<std::filesystem::path> inbox;    // default: DIR/Maildir
  bool sendmail = false;
  std::filesystem::path data;  // where the pictures, faces and glyph set come from
  // A mail account: turns from the IMAP folder (instead of `inbox`), out through the SMTP
  // server (instead of the network folder or sendmail).
  std::optional<ServerAddress> imap;
  std::optional<ServerAddress> smtp;
  PasswordSource password;
  std::filesystem::path caFile;
};

// Makes an installation: the drive with its pictures, faces and glyph set copied from
// `data`, a configuration file with the local-user, music and face-directory records, the inbox
// and the settings; with the network transport the address is registered in the network folder.
// A directory that already holds an installation or a configuration file is refused.
Installation InitInstallation(const InitOptions& options);

// The default network folder: $XDG_DATA_HOME/drex-host/network (~/.local/share/...).
std::filesystem::path DefaultNetworkFolder();

}  // namespace drex_host
