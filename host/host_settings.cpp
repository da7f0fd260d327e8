#include "host/host_settings.h"

#include <cerrno>
#include <sstream>
#include <system_error>

#include "host/host_error.h"
#include "host/host_files.h"
#include "host/mail_message.h"
#include "platform/text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSettingsLimitBytes = 1024 * 1024;

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// "key = value" split at the last "=" (player names may hold one).
bool SplitSetting(std::string_view line, std::string& key, std::string& value) {
  const std::size_t equals = line.rfind('=');
  if (equals == std::string_view::npos) return false;
  key = Trimmed(line.substr(0, equals));
  value = Trimmed(line.substr(equals + 1));
  return !key.empty();
}

// Lines "NAME = ADDRESS" of the network folder's players file.
std::map<std::string, std::string> ReadPlayerLines(const fs::path& file) {
  std::map<std::string, std::string> players;
  const std::optional<std::string> text = ReadFileIfPresent(file, kSettingsLimitBytes);
  if (!text) return players;
  std::istringstream lines(*text);
  std::string line, name, address;
  while (std::getline(lines, line)) {
    if (SplitSetting(line, name, address) && IsValidAddress(address)) players[name] = address;
  }
  return players;
}

}  // namespace

HostSettings ReadHostSettings(const fs::path& file) {
  const std::string text = ReadExistingFile(file, kSettingsLimitBytes);
  HostSettings settings;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  const auto fault = [&](const std::string& what) {
    return HostError(file.string() + ", line " + std::to_string(number) + ": " + what);
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::string content = Trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    std::string key, value;
    if (!SplitSetting(content, key, value)) throw fault("not a setting (\"name = value\")");
    if (key.rfind("player ", 0) == 0) {
      const std::string name = Trimmed(std::string_view(key).substr(7));
      if (name.empty()) throw fault("a player line needs a name");
      if (!IsValidAddress(value)) throw fault("not an address: " + value);
      settings.players[name] = value;
    } else if (key == "address") {
      if (!IsValidAddress(value)) throw fault("not an address: " + value);
      settings.address = value;
    } else if (key == "transport") {
      if (value == "network") {
        settings.transport = Transport::kNetwork;
      } else if (value == "sendmail") {
        settings.transport = Transport::kSendmail;
      } else {
        throw fault("the transport is \"network\" or \"sendmail\", not \"" + value + "\"");
      }
    } else if (key == "network") {
      settings.network = value;
    } else if (key == "inbox") {
      settings.inbox = value;
    } else {
      throw fault("unknown setting \"" + key + "\"");
    }
  }
  if (settings.address.empty()) throw HostError(file.string() + ": no address setting");
  if (settings.inbox.empty()) throw HostError(file.string() + ": no inbox setting");
  if (settings.transport == Transport::kNetwork && settings.network.empty()) {
    throw HostError(file.string() + ": the network transport needs a network setting");
  }
  return settings;
}

void WriteHostSettings(const fs::path& file, const HostSettings& settings) {
  std::string text = "# drex-host settings of this installation (drex-host config changes them)\n";
  text += "address = " + settings.address + "\n";
  text += std::string("transport = ") +
          (settings.transport == Transport::kSendmail ? "sendmail" : "network") + "\n";
  if (!settings.network.empty()) text += "network = " + settings.network.string() + "\n";
  text += "inbox = " + settings.inbox.string() + "\n";
  for (const auto& [name, address] : settings.players) {
    text += "player " + name + " = " + address + "\n";
  }
  WriteFileAtomically(file, text);
}

std::map<std::string, std::string> NetworkFolder::Players() const {
  return ReadPlayerLines(root_ / "players");
}

void NetworkFolder::Register(std::string_view name, std::string_view address,
                             const fs::path& inbox) const {
  // The folder is shared with the other players: it keeps the modes the umask gives.
  MakeDirectories(root_, kSharedDirectory);
  FileLock lock(root_ / ".lock", 0644);
  const fs::path link = root_ / std::string(address);
  std::error_code error;
  const fs::path target = fs::absolute(inbox, error);
  if (error) ThrowFileError("Cannot find", inbox, error.value());
  if (fs::is_symlink(fs::symlink_status(link, error))) {
    if (fs::read_symlink(link, error) != target) {
      throw HostError("The address " + std::string(address) +
                      " is taken in the network folder by another inbox: " + link.string());
    }
  } else if (fs::exists(fs::symlink_status(link, error))) {
    throw HostError("The network folder holds something else under the address: " + link.string());
  } else {
    fs::create_symlink(target, link, error);
    if (error) ThrowFileError("Cannot make the link", link, error.value());
  }

  std::map<std::string, std::string> players = Players();
  const auto known = players.find(std::string(name));
  if (known != players.end()) {
    if (known->second != address) {
      throw HostError("The player " + std::string(name) + " has the address " + known->second +
                      " in the network folder " + root_.string());
    }
    return;
  }
  players[std::string(name)] = std::string(address);
  std::string text;
  for (const auto& [player, player_address] : players)
    text += player + " = " + player_address + "\n";
  WriteFileAtomically(root_ / "players", text, Flush::kYes, kSharedFile);
}

std::optional<std::string> NetworkFolder::AddressOf(std::string_view name) const {
  const std::map<std::string, std::string> players = Players();
  const auto known = players.find(std::string(name));
  if (known == players.end()) return std::nullopt;
  return known->second;
}

fs::path NetworkFolder::InboxOf(std::string_view address) const {
  return root_ / std::string(address);
}

std::optional<std::string> AddressOfPlayer(const HostSettings& settings, std::string_view name) {
  const auto own = settings.players.find(std::string(name));
  if (own != settings.players.end()) return own->second;
  if (settings.network.empty()) return std::nullopt;
  return NetworkFolder(settings.network).AddressOf(name);
}

}  // namespace drex_host
