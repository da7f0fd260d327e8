/*
 * Turns the text of a settings file into HostSettings and back, and finds and opens the inboxes of
 * players in a shared folder. Reading takes the lines one by one and then checks what the settings
 * need of each other; writing leaves out the inbox that an imap line implies. The shared folder
 * keeps its state on disk: registering holds a lock while it makes the address's entry and then
 * the player's line. A lookup goes from name to address through the players file, then from
 * address to an open descriptor through the entry, whose owner is checked on the opened object.
 */
#include "host/host_settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host/host_files.h"
#include "host/mail_message.h"
#include "platform/text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// Bounds the installation's settings file and the shared players file alike; a longer one is
// refused, not cut.
constexpr std::size_t kSettingsLimitBytes = 1024 * 1024;

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone has no first character to measure from, so it ends here as an empty
  // string.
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
  // An empty value passes ("network =" gives ""), so callers that need one check it themselves; an
  // empty key makes the line no setting.
  return !key.empty();
}

// Lines "NAME = ADDRESS" of the network folder's players file.
std::map<std::string, std::string> ReadPlayerLines(const fs::path& file) {
  std::map<std::string, std::string> players;
  const std::optional<std::string> text = ReadFileIfPresent(file, kSettingsLimitBytes);
  // A folder where nobody has registered yet has no such file: that is an empty list, not a fault.
  if (!text) return players;
  std::istringstream lines(*text);
  std::string line, name, address;
  while (std::getline(lines, line)) {
    // A line that does not parse or holds no valid address is passed over, so that one bad entry
    // does not keep the others from being found. Of two lines with the same name the later counts.
    if (SplitSetting(line, name, address) && IsValidAddress(address)) players[name] = address;
  }
  return players;
}

// The owner of a directory and its group.
struct FolderOwner {
  uid_t uid;
  gid_t gid;
};
// Follows a link, so that a folder reached through one is judged by the owner of the directory
// itself.
FolderOwner OwnerOf(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) ThrowFileError("Cannot look at", folder, errno);
  return {info.st_uid, info.st_gid};
}

// "ann@localhost" gives "ann"; without an "@" the whole text comes back, since rfind then returns
// npos and substr takes everything.
std::string LocalPart(std::string_view address) {
  return std::string(address.substr(0, address.rfind('@')));
}

// The Unix user an address names by its local part, if there is one.
std::optional<uid_t> UserOfAddress(std::string_view address) {
  const std::string name = LocalPart(address);
  // Holds the strings that `entry` points into, so it must outlive their use; only the number is
  // taken from it here.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwnam_r returns 0 with a null `found` for an unknown user. A failed lookup is treated the
  // same way: no user is known, so no ownership can be granted on the strength of the address.
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return found->pw_uid;
}

// For messages only: a user without an account entry still gets a text, as "the user 1001",
// instead of a second fault hiding the first.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return "the user " + std::to_string(uid);
  }
  return found->pw_name;
}

// An inbox in a folder shared with a group, its modes whatever the umask: the group may pass
// through it and cur/ (not list them) and drop mail into tmp/ and new/, where the sticky bit
// keeps each message to its sender and the addressee. All of it in the folder's group.
// Whatever is there already is taken and finished.
void MakeGroupInbox(const fs::path& inbox, gid_t group) {
  // The inbox comes first because the others are made inside it. 02710 gives the owner everything,
  // the group only passage, and new entries the directory's group; 03730 adds writing for the
  // group and the sticky bit, but still no listing.
  const std::pair<fs::path, mode_t> parts[] = {
      {inbox, 02710}, {inbox / "tmp", 03730}, {inbox / "new", 03730}, {inbox / "cur", 02710}};
  for (const auto& [dir, mode] : parts) {
    // Made with 0700, so that nobody else can enter before the group and the final mode are set.
    // EEXIST is accepted so that a run cut short can be taken up again; the checks below decide
    // whether what exists may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      ThrowFileError("Cannot make the directory", dir, errno);
    }
    // From here on the work goes through the descriptor: O_NOFOLLOW refuses a link under this
    // name, and owner, group and mode then all concern the same directory.
    const platform::UniqueFd fd(
        ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) ThrowFileError("Cannot open", dir, errno);
    if (info.st_uid != ::geteuid()) throw HostError("Not this user's own inbox: " + dir.string());
    // The owner stays as it is (-1). The group is set before the mode, so that the wider rights
    // never go to a wrong group, and fchmod is not subject to the umask as mkdir is.
    if (::fchown(fd.get(), static_cast<uid_t>(-1), group) != 0 || ::fchmod(fd.get(), mode) != 0) {
      ThrowFileError("Cannot share with the folder's group", dir, errno);
    }
  }
}

// The words must be those ReadHostSettings accepts, since WriteHostSettings puts them in the file.
const char* TransportName(Transport transport) {
  switch (transport) {
    case Transport::kSendmail:
      return "sendmail";
    case Transport::kSmtp:
      return "smtp";
    case Transport::kNetwork:
      break;
  }
  return "network";
}

constexpr const char* kImapForm =
    "not an IMAP folder's address: imaps://USER@HOST[:PORT][/FOLDER], imap://... for STARTTLS, "
    "imap+plain://... for a test server without TLS; no password in it";
constexpr const char* kSmtpForm =
    "not an SMTP server's address: smtps://USER@HOST[:PORT], submission://... for STARTTLS, "
    "smtp+plain://... for a test server without TLS; no password in it";
// Thrown from both the imap and the inbox branch: whichever line comes second in the file is the
// one named.
constexpr const char* kImapWithoutInbox =
    "an imap setting and an inbox setting exclude each other (the turns of the IMAP folder are "
    "kept in the installation's own imap/)";
constexpr const char* kPasswordForm =
    "the password setting can only be \"secret-service\": a password is never kept in this file "
    "(password-command names a command that prints it)";
constexpr const char* kOnePasswordSource =
    "password-command and password = secret-service exclude each other";

}  // namespace

HostSettings ReadHostSettings(const fs::path& file) {
  const std::string text = ReadExistingFile(file, kSettingsLimitBytes);
  HostSettings settings;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // Captures `number` by reference, so each fault names the line being read when it is thrown.
  const auto fault = [&](const std::string& what) {
    return HostError(file.string() + ", line " + std::to_string(number) + ": " + what);
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::string content = Trimmed(line);
    // Only a "#" that opens the trimmed line makes a comment; later in a line it belongs to the
    // name or value.
    if (content.empty() || content[0] == '#') continue;
    std::string key, value;
    if (!SplitSetting(content, key, value)) throw fault("not a setting (\"name = value\")");
    if (key.rfind("player ", 0) == 0) {
      // 7 is the length of "player "; trimming again lets more blanks stand before the name. A
      // repeated name takes the later address.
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
      } else if (value == "smtp") {
        settings.transport = Transport::kSmtp;
      } else {
        throw fault("the transport is \"network\", \"sendmail\" or \"smtp\", not \"" + value +
                    "\"");
      }
    } else if (key == "network") {
      settings.network = value;
    } else if (key == "inbox") {
      if (settings.imap) throw fault(kImapWithoutInbox);
      settings.inbox = value;
    } else if (key == "imap") {
      // The value is not repeated: a password typed into the address would be shown.
      settings.imap = ParseImapAddress(value);
      if (!settings.imap) throw fault(kImapForm);
      if (!settings.inbox.empty()) throw fault(kImapWithoutInbox);
      // Derived from the place of the settings file, so the copies stay with the installation; it
      // also fills `inbox` for the check after the loop.
      settings.inbox = file.parent_path() / kImapCopiesName;
    } else if (key == "smtp") {
      settings.smtp = ParseSmtpAddress(value);
      if (!settings.smtp) throw fault(kSmtpForm);
    } else if (key == "password-command") {
      // The two password sources are checked in both branches, so that the order of their lines
      // makes no difference.
      if (settings.password.secretService) throw fault(kOnePasswordSource);
      settings.password.command = value;
    } else if (key == "password") {
      // Whatever else stands here is not repeated either: it may be a password.
      if (value != "secret-service") throw fault(kPasswordForm);
      if (!settings.password.command.empty()) throw fault(kOnePasswordSource);
      settings.password.secretService = true;
    } else if (key == "ca-file") {
      settings.caFile = value;
    } else {
      throw fault("unknown setting \"" + key + "\"");
    }
  }
  // What one setting needs of another can be judged only now, because the lines may come in any
  // order. These faults name the file but no line.
  if (settings.address.empty()) throw HostError(file.string() + ": no address setting");
  if (settings.inbox.empty()) throw HostError(file.string() + ": no inbox or imap setting");
  if (settings.transport == Transport::kNetwork && settings.network.empty()) {
    throw HostError(file.string() + ": the network transport needs a network setting");
  }
  if (settings.transport == Transport::kSmtp && !settings.smtp) {
    throw HostError(file.string() + ": the smtp transport needs an smtp setting");
  }
  // Asked only when a server is really used: an smtp line under another transport, without imap,
  // needs no password source.
  if (UsesMailAccount(settings) && settings.password.command.empty() &&
      !settings.password.secretService) {
    throw HostError(file.string() +
                    ": a mail account needs a password-command or password = secret-service");
  }
  return settings;
}

// The transport decides for sending, not the presence of `smtp`, which may be set and unused.
bool UsesMailAccount(const HostSettings& settings) {
  return settings.imap || settings.transport == Transport::kSmtp;
}

std::string InboxName(const HostSettings& settings) {
  return settings.imap ? settings.imap->text : settings.inbox.string();
}

void WriteHostSettings(const fs::path& file, const HostSettings& settings) {
  std::string text = "# drex-host settings of this installation (drex-host config changes them)\n";
  text += "address = " + settings.address + "\n";
  text += std::string("transport = ") + TransportName(settings.transport) + "\n";
  if (!settings.network.empty()) text += "network = " + settings.network.string() + "\n";
  // One or the other, never both: ReadHostSettings refuses a file with the two lines and derives
  // the inbox again from imap.
  if (settings.imap) {
    text += "imap = " + settings.imap->text + "\n";
  } else {
    text += "inbox = " + settings.inbox.string() + "\n";
  }
  if (settings.smtp) text += "smtp = " + settings.smtp->text + "\n";
  if (!settings.password.command.empty()) {
    text += "password-command = " + settings.password.command + "\n";
  } else if (settings.password.secretService) {
    text += "password = secret-service\n";
  }
  if (!settings.caFile.empty()) text += "ca-file = " + settings.caFile.string() + "\n";
  for (const auto& [name, address] : settings.players) {
    text += "player " + name + " = " + address + "\n";
  }
  // Replaces the file with what `settings` holds, so comments a user wrote in it are gone
  // afterwards. The default mode keeps it readable by its user alone.
  WriteFileAtomically(file, text);
}

// Read from disk at each call, so that players registered meanwhile by other hosts are found.
std::map<std::string, std::string> NetworkFolder::Players() const {
  return ReadPlayerLines(root_ / "players");
}

// The entry is made before the player's line, so that a name others can look up already has its
// inbox. A run killed between the two finds its own entry again and adds the line.
void NetworkFolder::Register(std::string_view name, std::string_view address,
                             const fs::path& inbox) const {
  // The folder is shared with the other players: it keeps the modes the umask gives.
  MakeDirectories(root_, kSharedDirectory);
  const FolderOwner owner = OwnerOf(root_);
  // Held until the function returns: the players file is read, extended and replaced as a whole,
  // and two hosts doing so at once would lose one of the lines.
  FileLock lock(root_ / ".lock", kGroupFile);
  const uid_t me = ::geteuid();
  // An address that names no Unix user gives an empty optional, which differs from `me` as well
  // and is refused. The owner of the folder may use any address, since OpenInbox accepts the
  // owner's entries.
  if (owner.uid != me && UserOfAddress(address) != me) {
    // The others' hosts deliver only to an entry of the user the address names.
    throw HostError("The network folder " + root_.string() + " belongs to " + UserName(owner.uid) +
                    ": an address there names its Unix user, as " + UserName(me) +
                    "@localhost (--email), not " + std::string(address));
  }
  const fs::path entry = EntryOf(address);
  std::error_code error;
  // A link's relative target would be taken from the folder, not from the current directory, so
  // the path is made absolute before it is stored or compared.
  const fs::path target = fs::absolute(inbox, error);
  if (error) ThrowFileError("Cannot find", inbox, error.value());
  struct stat info {};
  // lstat looks at the entry itself, so a link counts as present even when what it names is gone.
  const bool present = ::lstat(entry.c_str(), &info) == 0;
  if (!present && errno != ENOENT) ThrowFileError("Cannot look at", entry, errno);
  if (target == entry) {
    // The inbox is the entry itself; one of this user's left by a killed init is finished.
    if (present && (!S_ISDIR(info.st_mode) || info.st_uid != me)) {
      throw HostError("The address " + std::string(address) +
                      " is taken in the network folder by another inbox: " + entry.string());
    }
    MakeGroupInbox(entry, owner.gid);
  } else if (present) {
    if (!S_ISLNK(info.st_mode)) {
      throw HostError("The network folder holds something else under the address: " +
                      entry.string());
    }
    // Only this user's link to the very same path is taken as its own from an earlier run. When
    // the link cannot be read, read_symlink returns an empty path, which differs from the target
    // and is refused too.
    if (info.st_uid != me || fs::read_symlink(entry, error) != target) {
      throw HostError("The address " + std::string(address) +
                      " is taken in the network folder by another inbox: " + entry.string());
    }
  } else if (::symlink(target.c_str(), entry.c_str()) != 0) {
    ThrowFileError("Cannot make the link", entry, errno);
  }

  std::map<std::string, std::string> players = Players();
  const auto known = players.find(std::string(name));
  if (known != players.end()) {
    if (known->second != address) {
      throw HostError("The player " + std::string(name) + " has the address " + known->second +
                      " in the network folder " + root_.string());
    }
    // The same name with the same address is already on file, so running again rewrites nothing.
    return;
  }
  players[std::string(name)] = std::string(address);
  std::string text;
  for (const auto& [player, player_address] : players)
    text += player + " = " + player_address + "\n";
  // The map puts the lines in order of name, and lines that ReadPlayerLines passed over are not
  // carried into the new file. The group may read it, so that the other users' hosts find the
  // address.
  WriteFileAtomically(root_ / "players", text, Flush::kYes, kGroupFile);
}

std::optional<std::string> NetworkFolder::AddressOf(std::string_view name) const {
  const std::map<std::string, std::string> players = Players();
  const auto known = players.find(std::string(name));
  if (known == players.end()) return std::nullopt;
  return known->second;
}

// The address itself is the file name: ann@localhost in /srv/dropline-net is
// /srv/dropline-net/ann@localhost.
fs::path NetworkFolder::EntryOf(std::string_view address) const {
  return root_ / std::string(address);
}

// Both bits are needed: 02770 counts as shared, 0770 and 02750 do not. A folder that is missing or
// cannot be looked at counts as not shared.
bool NetworkFolder::SharedWithGroup() const {
  struct stat info {};
  return ::stat(root_.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & S_ISGID) != 0 && (info.st_mode & S_IWGRP) != 0;
}

// Descriptor 7 gives /proc/self/fd/7. The path holds only in this process and only while `fd`
// stays open, so the OpenedInbox must outlive its use.
fs::path NetworkFolder::OpenedInbox::access() const {
  return fs::path("/proc/self/fd") / std::to_string(fd.get());
}

std::optional<NetworkFolder::OpenedInbox> NetworkFolder::OpenInbox(std::string_view address) const {
  const fs::path entry = EntryOf(address);
  // O_PATH with O_NOFOLLOW opens a link itself instead of what it names, so the fstat below tells
  // who made the link.
  const platform::UniqueFd found(::open(entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!found.valid()) {
    if (errno == ENOENT) return std::nullopt;
    ThrowFileError("Cannot open", entry, errno);
  }
  const uid_t folder_owner = OwnerOf(root_).uid;
  const std::optional<uid_t> user = UserOfAddress(address);
  // Without a Unix user for the address only the folder's owner is left to accept.
  const auto trusted = [&](uid_t uid) { return uid == folder_owner || (user && uid == *user); };
  const auto refused = [&](const std::string& what, uid_t uid) {
    return HostError("refused to deliver to " + std::string(address) + ": " + what +
                     " belongs to " + UserName(uid) + ", neither " + LocalPart(address) +
                     " (whose address it is) nor the folder's owner");
  };
  struct stat info {};
  if (::fstat(found.get(), &info) != 0) ThrowFileError("Cannot look at", entry, errno);
  if (!trusted(info.st_uid)) throw refused(entry.string(), info.st_uid);

  OpenedInbox inbox;
  inbox.shown = entry;
  if (S_ISLNK(info.st_mode)) {
    // The link is read from the descriptor checked above, and what it names opened once.
    std::string target(4096, '\0');
    // The empty name makes readlinkat read the link behind the descriptor, even if the entry has
    // been replaced meanwhile. A result that fills all 4096 bytes may have been cut, so it is
    // refused as too long.
    const ssize_t length = ::readlinkat(found.get(), "", target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      ThrowFileError("Cannot read the link", entry, length < 0 ? errno : ENAMETOOLONG);
    }
    target.resize(static_cast<std::size_t>(length));
    inbox.shown = root_ / target;  // an absolute target replaces the folder
    inbox.fd = platform::UniqueFd(::open(inbox.shown.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!inbox.fd.valid()) {
      // A link that leads nowhere, or to something that is not a directory, counts as no inbox.
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      ThrowFileError("Cannot open", inbox.shown, errno);
    }
    // The owner of the link says nothing about the directory it leads to, so that one is checked
    // in its own right, again through its descriptor.
    if (::fstat(inbox.fd.get(), &info) != 0) ThrowFileError("Cannot look at", inbox.shown, errno);
    if (!trusted(info.st_uid)) {
      throw refused(entry.string() + " leads to " + inbox.shown.string() + ", which", info.st_uid);
    }
  } else if (S_ISDIR(info.st_mode)) {
    // Opening "." from the checked descriptor reaches that same directory without looking up its
    // name a second time.
    inbox.fd = platform::UniqueFd(::openat(found.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!inbox.fd.valid()) ThrowFileError("Cannot open", entry, errno);
  } else {
    throw HostError("refused to deliver to " + std::string(address) +
                    ": not an inbox: " + entry.string());
  }
  // `info` describes the directory finally opened: the entry itself, or after a link what the
  // second fstat found.
  inbox.others = info.st_uid != ::geteuid();
  return inbox;
}

// The installation's own line wins over the shared file, so a user can give a player another
// address locally. The folder is asked whenever it is set, whatever the transport.
std::optional<std::string> AddressOfPlayer(const HostSettings& settings, std::string_view name) {
  const auto own = settings.players.find(std::string(name));
  if (own != settings.players.end()) return own->second;
  if (settings.network.empty()) return std::nullopt;
  return NetworkFolder(settings.network).AddressOf(name);
}

}  // namespace drex_host
