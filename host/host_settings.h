#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/mail_account.h"
#include "platform/posix_file.h"

// The host's own settings of an installation, in drex-host.conf beside its drive (not the
// game's configuration file). One setting per line, "#" starts a comment:
//
//   address = ann@example.org        the local user's address, the From of every turn sent
//   transport = network              or "sendmail"
//   network = /srv/dropline-net      the shared network folder (transport network)
//   inbox = /home/ann/drex/Maildir   the Maildir where turns arrive
//   player BOB = bob@example.org     a player's address; the name runs up to the last "="
//
// A mail account of the player's provider instead of this machine's mail:
//
//   imap = imaps://ann@mail.example.org/Dropline   the IMAP folder turns arrive in (no inbox)
//   smtp = submission://ann@mail.example.org       where turns leave (transport smtp)
//   transport = smtp
//   password-command = pass show mail/ann          the account's password, or instead
//   password = secret-service                      the desktop's secret service
//   ca-file = /etc/ssl/test-ca.pem                 the CA the servers' certificates come from
namespace drex_host {

inline constexpr std::string_view kSettingsFileName = "drex-host.conf";
// With an IMAP folder the host keeps a copy of each turn it fetched in this Maildir of its own
// in the installation, which is the inbox the scan reads.
inline constexpr std::string_view kImapCopiesName = "imap";

enum class Transport { kNetwork, kSendmail, kSmtp };

struct HostSettings {
  std::string address;
  Transport transport = Transport::kNetwork;
  std::filesystem::path network;
  std::filesystem::path inbox;  // with `imap`: the installation's copies of the folder's turns
  std::map<std::string, std::string> players;  // player name -> address
  std::optional<ServerAddress> imap;
  std::optional<ServerAddress> smtp;
  PasswordSource password;
  std::filesystem::path caFile;
};

// Reads the settings file; a line that is not a setting, an unknown setting, an address that
// IsValidAddress refuses, a server address ParseImapAddress or ParseSmtpAddress refuses, or a
// missing address, inbox or password source is a HostError naming the file and line. With an
// imap setting the inbox is kImapCopiesName beside the file.
HostSettings ReadHostSettings(const std::filesystem::path& file);
// Writes the whole file anew, atomically.
void WriteHostSettings(const std::filesystem::path& file, const HostSettings& settings);

// Whether the settings use a server of the account, so that a password source is needed.
bool UsesMailAccount(const HostSettings& settings);
// The inbox as messages name it: the IMAP folder's address, else the Maildir.
std::string InboxName(const HostSettings& settings);

// The shared network folder: for each address an entry, the inbox (a Maildir) of the
// installation that has that address or a link to it, and the file "players" with a line
// "NAME = ADDRESS" for each player that set up an installation there, so that the others find
// the address by the name. A folder several Unix users share (setgid and group-writable, as
// 2770) holds each user's inbox itself, made for the others to deliver into.
//
// Anyone who may write in the folder may put anything under any name, so an entry is trusted
// only when it belongs to the user its address names (the address's local part, as
// ann@localhost for the user ann) or to the folder's owner, and so is the directory a link
// leads to.
class NetworkFolder {
 public:
  explicit NetworkFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // Makes the folder, the address's entry (the inbox itself when `inbox` is that entry, else a
  // link to `inbox`) and the player's line. An address already taken by another inbox or
  // another user, a name already given another address, or, in a folder another user owns, an
  // address that does not name this user, is a HostError. Run again after a kill, it finds its
  // own entry and line and goes on.
  void Register(std::string_view name, std::string_view address,
                const std::filesystem::path& inbox) const;
  // The address of a player registered here.
  std::optional<std::string> AddressOf(std::string_view name) const;
  // The address's entry: in a folder shared by several users, the user's inbox.
  std::filesystem::path EntryOf(std::string_view address) const;
  // Whether several Unix users share the folder (setgid and group-writable).
  bool SharedWithGroup() const;

  // The inbox of an address, opened once (a link followed once), so that what was checked is
  // where the turn goes; nothing when there is none. An entry or a directory it leads to that
  // belongs to another user than the address's or the folder's owner is a HostError naming
  // the refusal.
  struct OpenedInbox {
    platform::UniqueFd fd;        // O_PATH: the deliverer may not list it
    std::filesystem::path shown;  // where it was found, for messages
    bool others = false;          // another user's: what is delivered there must be his to read
    // A path that reaches the opened directory, whatever happens to the names on the way.
    std::filesystem::path access() const;
  };
  std::optional<OpenedInbox> OpenInbox(std::string_view address) const;

 private:
  std::map<std::string, std::string> Players() const;
  std::filesystem::path root_;
};

// The address of a player: the installation's own "player" line, else the network folder's.
std::optional<std::string> AddressOfPlayer(const HostSettings& settings, std::string_view name);

}  // namespace drex_host
