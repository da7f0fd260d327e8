#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The host's own settings of an installation, in drex-host.conf beside its drive (not the
// game's configuration file). One setting per line, "#" starts a comment:
//
//   address = ann@example.org        the local user's address, the From of every turn sent
//   transport = network              or "sendmail"
//   network = /srv/dropline-net      the shared network folder (transport network)
//   inbox = /home/ann/drex/Maildir   the Maildir where turns arrive
//   player BOB = bob@example.org     a player's address; the name runs up to the last "="
namespace drex_host {

inline constexpr std::string_view kSettingsFileName = "drex-host.conf";

enum class Transport { kNetwork, kSendmail };

struct HostSettings {
  std::string address;
  Transport transport = Transport::kNetwork;
  std::filesystem::path network;
  std::filesystem::path inbox;
  std::map<std::string, std::string> players;  // player name -> address
};

// Reads the settings file; a line that is not a setting, an unknown setting, an address that
// IsValidAddress refuses or a missing address or inbox is a HostError naming the file and line.
HostSettings ReadHostSettings(const std::filesystem::path& file);
// Writes the whole file anew, atomically.
void WriteHostSettings(const std::filesystem::path& file, const HostSettings& settings);

// The shared network folder: for each address a Maildir (a link to the inbox of the installation
// that has that address), and the file "players" with a line "NAME = ADDRESS" for each player
// that set up an installation there, so that the others find the address by the name.
class NetworkFolder {
 public:
  explicit NetworkFolder(std::filesystem::path root) : root_(std::move(root)) {}

  // Makes the folder, links `address` to `inbox` and adds the player's line. An address
  // already linked to another inbox, or a name already given another address, is a HostError.
  void Register(std::string_view name, std::string_view address,
                const std::filesystem::path& inbox) const;
  // The address of a player registered here.
  std::optional<std::string> AddressOf(std::string_view name) const;
  // The inbox of an address, followed through its link.
  std::filesystem::path InboxOf(std::string_view address) const;

 private:
  std::map<std::string, std::string> Players() const;
  std::filesystem::path root_;
};

// The address of a player: the installation's own "player" line, else the network folder's.
std::optional<std::string> AddressOfPlayer(const HostSettings& settings, std::string_view name);

}  // namespace drex_host
