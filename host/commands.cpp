/*
 * Carries out the host's subcommands: each one sorts its arguments into positionals and options,
 * opens or makes an installation, leaves the real work to other modules, prints what came of it
 * and returns an exit code. A malformed command line is thrown as UsageError, and a value that
 * cannot be used mostly as HostError, so neither shows up as a return value here. The config, new,
 * run, send and resend commands take the installation's FileLock right after opening it and keep
 * it until they return. New, run and resend flush the outbox first, so turns kept by an earlier
 * command are tried before anything new is sent. Config checks the whole line first and then
 * applies its edits one by one in the order given.
 */
#include "host/commands.h"

#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "host/config_editor.h"
#include "host/game_runner.h"
#include "host/host_error.h"
#include "host/host_files.h"
#include "host/installation.h"
#include "host/outbox.h"
#include "host/play.h"
#include "host/player_names.h"
#include "host/returned_turns.h"
#include "host/status.h"
#include "host/turns.h"
#include "host/watch.h"
#include "platform/text.h"

namespace drex_host {
namespace fs = std::filesystem;

namespace {

// The text a new game carries as its first field when none is given.
constexpr const char* kDefaultNewGameText = "Dropline by mail";

// A command line sorted into positionals and options. Repeated options are all kept, since config
// applies each of them and play takes several --keys. A flag is stored with an empty value, so ask
// for it with Has and not by looking at its text.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // in the order given

  // Runs to the end instead of stopping at the first match, so a later option overrides an earlier
  // one: "--clock a --clock b" gives "b". Nothing comes back when the option was not given, which
  // differs from one given an empty value.
  std::optional<std::string> Last(const std::string& name) const {
    std::optional<std::string> value;
    for (const auto& [option, text] : options) {
      if (option == name) value = text;
    }
    return value;
  }
  bool Has(const std::string& name) const { return Last(name).has_value(); }
};

// "--name value", "--name=value" for the options that take a value, "--name" for the flags.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                     const std::set<std::string>& flags) {
  ParsedArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only a leading "--" with something after it makes an option: "-x" and a lone "--" are
    // positionals, and "--" does not end the options.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      parsed.positional.push_back(arg);
      continue;
    }
    // The first "=" splits, so "--text=a=b" is the option "--text" with the value "a=b". Without
    // one, equals is npos and substr takes the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (with_value.count(name) != 0) {
      if (equals != std::string::npos) {
        parsed.options.emplace_back(name, arg.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, even one that starts with "--".
        // Advancing i here keeps the loop from reading it again as a positional.
        parsed.options.emplace_back(name, args[++i]);
      } else {
        throw UsageError{name + " needs a value"};
      }
    } else if (flags.count(name) != 0 && equals == std::string::npos) {
      parsed.options.emplace_back(name, "");
    } else {
      // A flag with a value, such as "--run=1", ends here as well, because flags match only
      // without "=".
      throw UsageError{"unknown option " + arg};
    }
  }
  return parsed;
}

fs::path OneDirectory(const ParsedArgs& parsed, const char* command) {
  if (parsed.positional.size() != 1) {
    throw UsageError{std::string(command) + " takes one installation directory"};
  }
  return parsed.positional.front();
}

// Fills in what new, run and watch share. It leaves lockFd unset: a caller that starts a game must
// put its own lock's descriptor there afterwards.
GameRunOptions RunOptions(const ParsedArgs& parsed) {
  GameRunOptions options;
  const std::optional<std::string> game = parsed.Last("--game");
  options.game = FindGame(game ? std::optional<fs::path>(*game) : std::nullopt);
  if (const auto keys = parsed.Last("--keys")) options.keys = fs::path(*keys);
  options.clock = parsed.Last("--clock");
  return options;
}

// "NAME=VALUE" split at the last "=".
std::pair<std::string, std::string> NameAndValue(const std::string& text,
                                                 const std::string& option) {
  // The last "=" splits, so the name may contain one but the value may not: "a=b=c" is the name
  // "a=b" and the value "c". Either side may come out empty, so callers check both.
  const std::size_t equals = text.rfind('=');
  if (equals == std::string::npos) throw UsageError{option + " takes NAME=VALUE"};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// A face's base name: the file FACES\<base>.FCE of the drive, which must be there.
std::string FaceBaseName(const Installation& installation, const std::string& base) {
  std::string upper;
  for (const char c : base) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    // The width test sits inside the loop, so a name that is too long throws at its first
    // character. An empty name never enters the loop and is caught by the upper.empty() test
    // below. As no separator or dot is allowed, the path built from the name stays inside FACES.
    if (!allowed || base.size() > kFaceBaseName.width) {
      throw HostError("A face's base name has 1 to 8 letters, digits, \"_\" or \"-\": " + base);
    }
    upper += AsciiUpper(c);
  }
  std::error_code error;
  // The file is looked for in upper case, whatever case was typed: "bob1" becomes FACES/BOB1.FCE.
  // On a case-sensitive file system a file named in lower case is not found.
  const fs::path file = installation.drive() / "FACES" / (upper + ".FCE");
  if (upper.empty() || !fs::is_regular_file(file, error)) {
    throw HostError("No face picture " + file.string());
  }
  return upper;
}

// KIND,PACKET,FORMAT,CODE[,PACKER[,UNPACKER[,DESCRIPTION]]]
MailSystem MailSystemFrom(const std::string& text) {
  // Starts with one empty part, so n commas make n + 1 parts and empty ones keep their place:
  // "E,A,,C" is four parts, the third empty.
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  // The length test on parts[0] also rules out an empty kind, which the parts[0][0] below depends
  // on. An eighth part is refused, so a description cannot contain a comma.
  if (parts.size() < 4 || parts.size() > 7 || parts[0].size() != 1) {
    throw UsageError{
        "--add-mail-system takes KIND,PACKET,FORMAT,CODE[,PACKER[,UNPACKER[,DESCRIPTION]]]"};
  }
  // Pads the optional parts with empty strings so that indexes 4 to 6 exist: "E,A,B,C" leaves
  // packer, unpacker and description empty.
  parts.resize(7);
  if (parts[0] != "E" && parts[0] != "T") throw HostError("A mail system's kind is E or T");
  return MailSystem{parts[0][0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
}

// The account options of config and init, checked as the settings file checks them: a value is
// repeated in no message, since a password typed into an address would be shown.
ServerAddress ImapOption(const std::string& value) {
  std::optional<ServerAddress> server = ParseImapAddress(value);
  if (!server) {
    throw HostError(
        "--imap takes imaps://USER@HOST[:PORT][/FOLDER] (imap:// for STARTTLS, imap+plain:// for "
        "a test server without TLS), with no password in it");
  }
  return std::move(*server);
}
ServerAddress SmtpOption(const std::string& value) {
  std::optional<ServerAddress> server = ParseSmtpAddress(value);
  if (!server) {
    throw HostError(
        "--smtp takes smtps://USER@HOST[:PORT] (submission:// for STARTTLS on 587, smtp+plain:// "
        "for a test server without TLS), with no password in it");
  }
  return std::move(*server);
}
std::string PasswordCommandOption(const std::string& value) {
  // An empty command must not get through: RequirePasswordSource takes an empty command to mean
  // that no command is set.
  if (value.empty() || value.find_first_of("\r\n") != std::string::npos) {
    throw HostError("--password-command takes one line: the command that prints the password");
  }
  return value;
}
fs::path CaFileOption(const std::string& value) {
  std::error_code error;
  // Kept as an absolute path, so that it names the same file when a later command runs from
  // another directory.
  const fs::path file = fs::absolute(value, error);
  if (error || !fs::is_regular_file(file, error)) throw HostError("No CA file " + value);
  return file;
}

// The settings' copies of an IMAP folder's turns: DIR/imap/, made when missing.
void UseImapFolder(HostSettings& settings, const fs::path& root, ServerAddress server) {
  // Changes only the settings object passed in, and makes the directory on disk; the caller still
  // has to store the settings with SetSettings.
  settings.imap = std::move(server);
  settings.inbox = root / kImapCopiesName;
  if (!Maildir(settings.inbox).Exists()) Maildir(settings.inbox).Create();
}

// Applies one option of the config command. Some options change the host settings, stored by
// SetSettings, others the records of the config file, and --add-player can change both. An option
// not handled here falls through without effect, so one newly accepted by ConfigCommand needs a
// branch here too.
void ApplyConfigEdit(Installation& installation, const std::string& option,
                     const std::string& value) {
  const fs::path config = installation.configFile();
  // A copy, taken anew for each option. Changes to it count only once SetSettings is called, so a
  // branch that throws before that leaves the stored settings as they were.
  HostSettings settings = installation.settings();
  if (option == "--imap") {
    UseImapFolder(settings, installation.root(), ImapOption(value));
    installation.SetSettings(settings);
  } else if (option == "--smtp") {
    settings.smtp = SmtpOption(value);
    // Giving an SMTP server also selects it as the transport, so kSmtp is never set here without
    // an address. --imap, in contrast, leaves the transport alone.
    settings.transport = Transport::kSmtp;
    installation.SetSettings(settings);
  } else if (option == "--password-command") {
    // The whole PasswordSource is replaced, here and in the next branch, so choosing one source
    // drops the other.
    settings.password = PasswordSource{PasswordCommandOption(value), false};
    installation.SetSettings(settings);
  } else if (option == "--password-secret-service") {
    settings.password = PasswordSource{"", true};
    installation.SetSettings(settings);
  } else if (option == "--ca-file") {
    settings.caFile = CaFileOption(value);
    installation.SetSettings(settings);
  } else if (option == "--user") {
    const std::string name = PlayerNameFromUser(value, option);
    // The other players find the new name's address in the network folder too.
    if (settings.transport == Transport::kNetwork) {
      // Registered before the config record changes: if this throws, the local user keeps the old
      // name.
      NetworkFolder(settings.network).Register(name, settings.address, settings.inbox);
    }
    SetFirstRecordOfKind(config, LocalUserRecord(name));
  } else if (option == "--music") {
    SetFirstRecordOfKind(config, MusicRecord(value));
  } else if (option == "--face-directory") {
    SetLastRecordOfKind(config, FaceDirectoryRecord(value));
  } else if (option == "--add-face") {
    const auto [name, base] = NameAndValue(value, option);
    AppendConfigRecord(
        config, FaceRecord(PlayerNameFromUser(name, option), FaceBaseName(installation, base)));
  } else if (option == "--delete-face") {
    // The number of records marked tells a hit from a miss; zero means that the name matched
    // nothing, and is reported as an error.
    if (MarkRecordsDeleted(config, 'C', kRecordName, PlayerNameFromUser(value, option)) == 0) {
      throw HostError("No face of that name: " + value);
    }
  } else if (option == "--add-mail-system") {
    AppendConfigRecord(config, MailSystemRecord(MailSystemFrom(value)));
  } else if (option == "--delete-mail-system") {
    // The counts are added so that both kinds are searched every time: a packet name may belong to
    // an E record, a T record or both. A short-circuiting "||" would leave the T records unmarked
    // after a match among the E records. Only a sum of zero is an error.
    if (MarkRecordsDeleted(config, 'E', kPacketName, value) +
            MarkRecordsDeleted(config, 'T', kPacketName, value) ==
        0) {
      throw HostError("No mail system with that packet name: " + value);
    }
  } else if (option == "--add-player") {
    const std::size_t equals = value.rfind('=');
    const std::string name = PlayerNameFromUser(value.substr(0, equals), option);
    if (equals != std::string::npos) {
      const std::string address = value.substr(equals + 1);
      if (!IsValidAddress(address)) throw HostError("Not an address this host can use: " + address);
      settings.players[name] = address;
      installation.SetSettings(settings);
    }
    AppendConfigRecord(config, PlayerRecord(name));
  } else if (option == "--delete-player") {
    // Marks only the player's record. An address kept in settings.players stays until
    // --forget-address removes it.
    if (MarkRecordsDeleted(config, 'R', kRecordName, PlayerNameFromUser(value, option)) == 0) {
      throw HostError("No player of that name: " + value);
    }
  } else if (option == "--address") {
    const auto [name, address] = NameAndValue(value, option);
    if (!IsValidAddress(address)) throw HostError("Not an address this host can use: " + address);
    settings.players[PlayerNameFromUser(name, option)] = address;
    installation.SetSettings(settings);
  } else if (option == "--forget-address") {
    if (settings.players.erase(PlayerNameFromUser(value, option)) == 0) {
      throw HostError("No address kept for that player: " + value);
    }
    installation.SetSettings(settings);
  } else if (option == "--email") {
    if (!IsValidAddress(value)) throw HostError("Not an address this host can use: " + value);
    settings.address = value;
    installation.SetSettings(settings);
  } else if (option == "--network") {
    settings.transport = Transport::kNetwork;
    settings.network = fs::absolute(value);
    // Edits run in the order given, so a --user that comes later on the same line is too late for
    // this check.
    const std::string local = installation.LocalUser();
    if (local.empty())
      throw HostError("No local user to register in the network folder: give --user first");
    // Registering comes before storing, so a failure here leaves the former transport in effect.
    NetworkFolder(settings.network).Register(local, settings.address, settings.inbox);
    installation.SetSettings(settings);
  } else if (option == "--sendmail") {
    settings.transport = Transport::kSendmail;
    installation.SetSettings(settings);
  } else if (option == "--inbox") {
    // A local inbox replaces the IMAP folder, as --imap replaces the inbox. In config the later of
    // the two wins, while init refuses them together.
    settings.imap.reset();
    settings.inbox = fs::absolute(value);
    // A Maildir that is there (one an MTA delivers to) is taken as it is.
    if (!Maildir(settings.inbox).Exists()) Maildir(settings.inbox).Create();
    installation.SetSettings(settings);
  }
}

// A command line that gives the account a server gives it a password source too, unless the
// settings have one: else the settings written would not be read again.
void RequirePasswordSource(const HostSettings& settings, const ParsedArgs& parsed) {
  // Looks at the stored settings and the command line together, because it runs before any edit is
  // applied.
  const bool server = parsed.Has("--imap") || parsed.Has("--smtp");
  const bool source = !settings.password.command.empty() || settings.password.secretService ||
                      parsed.Has("--password-command") || parsed.Has("--password-secret-service");
  if (server && !source) {
    throw UsageError{"a mail account needs --password-command CMD or --password-secret-service"};
  }
  // Stands apart from the server test, so the two sources exclude each other even when no mail
  // account is given.
  if (parsed.Has("--password-command") && parsed.Has("--password-secret-service")) {
    throw UsageError{"--password-command and --password-secret-service exclude each other"};
  }
}

// The network folder delivers into the inbox registered there, which an IMAP folder replaces:
// its turns would never be read. So a folder goes with the smtp or sendmail transport.
void RequireTransportForImap(Transport transport, const ParsedArgs& parsed) {
  if (!parsed.Has("--imap")) return;
  // Replays the transport options in order, as ApplyConfigEdit will, to find the transport the
  // line ends with. Starting from kNetwork, "--imap A --smtp B" ends as kSmtp and passes; with
  // "--network D" added after that it ends as kNetwork and is refused.
  for (const auto& [option, value] : parsed.options) {
    if (option == "--network") transport = Transport::kNetwork;
    if (option == "--sendmail") transport = Transport::kSendmail;
    if (option == "--smtp") transport = Transport::kSmtp;
  }
  if (transport == Transport::kNetwork) {
    throw UsageError{
        "--imap goes with --smtp or --sendmail: the network folder delivers to another inbox"};
  }
}

std::string TransportLine(const HostSettings& settings) {
  switch (settings.transport) {
    case Transport::kSendmail:
      return "by sendmail";
    case Transport::kSmtp:
      // Relies on settings.smtp being set whenever the transport is kSmtp; --smtp sets the two in
      // one edit.
      return "by SMTP " + settings.smtp->text;
    case Transport::kNetwork:
      break;
  }
  return "network folder " + settings.network.string();
}

void PrintNotices(const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) std::cerr << "drex-host: " << notice << "\n";
}

// Turns an outcome into the process's exit code. The switch has no default, so a compiler that
// checks enum switches can point out an outcome added later; until it has a case, it ends as
// kExitError.
int ExitFor(const TurnResult& result) {
  switch (result.outcome) {
    case TurnOutcome::kSent:
    case TurnOutcome::kShown:
      return kExitDone;
    case TurnOutcome::kLeftWaiting:
      return kExitWaiting;
    case TurnOutcome::kNoTurn:
      return kExitNoTurn;
  }
  return kExitError;
}

// Delivers what an earlier command left in the outbox; problems are told, not fatal here.
void FinishEarlierDeliveries(const Installation& installation) {
  // Prints nothing when the outbox had nothing to deliver and no problems or notices came up.
  // Problems do not affect the calling command's exit code, unlike in SendCommand.
  const DeliveryReport report = FlushOutbox(installation);
  if (report.delivered > 0) {
    std::cout << "Delivered " << report.delivered << " turn" << (report.delivered == 1 ? "" : "s")
              << " kept in the outbox\n";
  }
  for (const std::string& problem : report.problems) std::cerr << "drex-host: " << problem << "\n";
  PrintNotices(report.notices);
}

}  // namespace

// Gathers and checks everything before InitInstallation is called, so a refused option or a game
// that is not found ends the command before that step.
int InitCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed =
      ParseArgs(args,
                {"--user", "--email", "--network", "--inbox", "--game", "--data", "--imap",
                 "--smtp", "--password-command", "--ca-file"},
                {"--sendmail", "--password-secret-service"});
  InitOptions options;
  options.dir = OneDirectory(parsed, "init");
  const std::optional<std::string> user = parsed.Last("--user");
  if (!user) throw UsageError{"init needs --user NAME"};
  options.user = *user;
  options.address = parsed.Last("--email").value_or("");
  if (const auto network = parsed.Last("--network")) options.network = fs::path(*network);
  if (const auto inbox = parsed.Last("--inbox")) options.inbox = fs::path(*inbox);
  options.sendmail = parsed.Has("--sendmail");
  if (options.sendmail && options.network)
    throw UsageError{"--network and --sendmail exclude each other"};
  if (parsed.Has("--smtp") && (options.sendmail || options.network)) {
    throw UsageError{"--smtp excludes --network and --sendmail"};
  }
  if (parsed.Has("--imap") && options.inbox)
    throw UsageError{"--imap and --inbox exclude each other"};
  // There are no stored settings yet, so default ones stand in for them and the password source
  // has to be on this command line.
  RequirePasswordSource(HostSettings{}, parsed);
  // Init starts from the network folder unless --sendmail is given, so --imap alone is refused; it
  // needs --smtp or --sendmail beside it.
  RequireTransportForImap(options.sendmail ? Transport::kSendmail : Transport::kNetwork, parsed);
  if (const auto imap = parsed.Last("--imap")) options.imap = ImapOption(*imap);
  if (const auto smtp = parsed.Last("--smtp")) options.smtp = SmtpOption(*smtp);
  if (const auto command = parsed.Last("--password-command")) {
    options.password.command = PasswordCommandOption(*command);
  }
  options.password.secretService = parsed.Has("--password-secret-service");
  if (const auto ca = parsed.Last("--ca-file")) options.caFile = CaFileOption(*ca);
  if (const auto data = parsed.Last("--data")) {
    // With --data the directory is taken as given and no game is looked for; --game then has no
    // effect.
    options.data = *data;
  } else {
    const std::optional<std::string> game = parsed.Last("--game");
    options.data = FindGameData(FindGame(game ? std::optional<fs::path>(*game) : std::nullopt));
  }
  const Installation installation = InitInstallation(options);
  std::cout << "Made an installation for " << installation.LocalUser() << " <"
            << installation.settings().address << "> in " << installation.root().string() << "\n";
  return kExitDone;
}

int ConfigCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(
      args,
      {"--user", "--music", "--face-directory", "--add-face", "--delete-face", "--add-mail-system",
       "--delete-mail-system", "--add-player", "--delete-player", "--address", "--forget-address",
       "--email", "--network", "--inbox", "--imap", "--smtp", "--password-command", "--ca-file"},
      {"--sendmail", "--password-secret-service"});
  Installation installation = Installation::Open(OneDirectory(parsed, "config"));
  // Held until the function returns or throws, so it covers the checks, the edits and the listing.
  const FileLock lock(installation.lockFile());
  // Both checks come before the first edit, so a combination they refuse changes nothing.
  RequirePasswordSource(installation.settings(), parsed);
  RequireTransportForImap(installation.settings().transport, parsed);
  // Each edit is stored as it is made. If a later one throws, the earlier ones stay in effect and
  // the listing below is not printed. With no options at all, the command only prints the
  // configuration.
  for (const auto& [option, value] : parsed.options) ApplyConfigEdit(installation, option, value);
  std::cout << DescribeConfigRecords(ReadConfigRecords(installation.configFile()));
  const HostSettings& settings = installation.settings();
  std::cout << "address " << settings.address << ", " << TransportLine(settings) << ", inbox "
            << InboxName(settings) << "\n";
  if (UsesMailAccount(settings)) {
    std::cout << "password "
              << (settings.password.secretService
                      ? "from the secret service"
                      : "printed by the command " + settings.password.command)
              << (settings.caFile.empty() ? ", the system's CA certificates"
                                          : ", CA certificates " + settings.caFile.string())
              << "\n";
  }
  for (const auto& [name, address] : settings.players) {
    std::cout << "player address  " << name << " = " << address << "\n";
  }
  return kExitDone;
}

int NewCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {"--text", "--keys", "--clock", "--game"}, {});
  const Installation installation = Installation::Open(OneDirectory(parsed, "new"));
  const FileLock lock(installation.lockFile());
  GameRunOptions options = RunOptions(parsed);
  // The descriptor belongs to the lock, so the lock has to outlive the game run; here both last
  // until the function returns.
  options.lockFd = lock.fd();
  FinishEarlierDeliveries(installation);
  const TurnResult result =
      StartNewGame(installation, options, parsed.Last("--text").value_or(kDefaultNewGameText));
  (result.outcome == TurnOutcome::kSent ? std::cout : std::cerr)
      << (result.outcome == TurnOutcome::kSent ? "" : "drex-host: ") << result.summary << "\n";
  PrintNotices(result.notices);
  return ExitFor(result);
}

int RunCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {"--keys", "--clock", "--game", "--turn"}, {});
  Installation installation = Installation::Open(OneDirectory(parsed, "run"));
  const FileLock lock(installation.lockFile());
  GameRunOptions options = RunOptions(parsed);
  options.lockFd = lock.fd();
  FinishEarlierDeliveries(installation);
  std::optional<GameIdentity> only_game;
  if (const auto name = parsed.Last("--turn")) {
    // With --turn, the inbox is scanned first just to learn which games the name may mean; the
    // turn itself is taken by TakeWaitingTurn below.
    const std::vector<GameIdentity> known =
        KnownGames(installation, ScanInbox(installation, Booking::kLookOnly));
    const FoundGame found =
        FindGameNamed(*name, known, installation.root().string() + " or its inbox");
    if (found.game == nullptr) throw HostError(found.error);
    // Copied, because the list of known games and the search result both end with this block.
    only_game = *found.game;
  }
  std::vector<std::string> notices;
  const TurnResult result = TakeWaitingTurn(installation, options, notices, only_game);
  PrintNotices(notices);
  for (const std::string& line : result.learned) std::cout << line << "\n";
  // These are the two outcomes that ExitFor maps to kExitDone. Their summary goes to standard
  // output; any other goes to standard error with the program's name before it.
  const bool done = result.outcome == TurnOutcome::kSent || result.outcome == TurnOutcome::kShown;
  (done ? std::cout : std::cerr) << (done ? "" : "drex-host: ") << result.summary << "\n";
  return ExitFor(result);
}

int SendCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {}, {});
  const Installation installation = Installation::Open(OneDirectory(parsed, "send"));
  const FileLock lock(installation.lockFile());
  const DeliveryReport report = FlushOutbox(installation);
  std::cout << "Delivered " << report.delivered << " turn" << (report.delivered == 1 ? "" : "s")
            << "\n";
  for (const std::string& problem : report.problems) std::cerr << "drex-host: " << problem << "\n";
  PrintNotices(report.notices);
  // One problem is enough for kExitError, even when other turns were delivered.
  return report.problems.empty() ? kExitDone : kExitError;
}

int ResendCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {}, {});
  if (parsed.positional.size() < 2 || parsed.positional.size() > 3) {
    throw UsageError{"resend takes an installation directory, a game and perhaps a move"};
  }
  const Installation installation = Installation::Open(parsed.positional[0]);
  const FileLock lock(installation.lockFile());
  // Zero means that no move was given, which is why a typed "0" is refused below.
  int move = 0;
  if (parsed.positional.size() == 3) {
    const std::string& text = parsed.positional[2];
    // The order of the tests matters: std::stoi runs only on one to six digits, so it can neither
    // throw nor overflow. "007" is move 7, and "000" is refused as zero.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) == 0) {
      throw UsageError{"a move is a number from 1: " + text};
    }
    move = std::stoi(text);
  }
  FinishEarlierDeliveries(installation);
  const std::set<std::string> bounced = BouncedMessageIds(installation);
  for (const std::string& line : ResendTurns(installation, parsed.positional[1], move, bounced)) {
    std::cout << line << "\n";
  }
  return kExitDone;
}

int StatusCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {}, {});
  const Installation installation = Installation::Open(OneDirectory(parsed, "status"));
  std::cout << DescribeStatus(installation);
  return kExitDone;
}

int PlayCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed =
      ParseArgs(args, {"--keys", "--text", "--clock", "--game", "--wait"}, {});
  PlayOptions options;
  for (const std::string& dir : parsed.positional) options.installations.emplace_back(dir);
  if (options.installations.size() < 2 || options.installations.size() > 4) {
    throw UsageError{"play takes two to four installation directories"};
  }
  // Every --keys is collected in the order given, where RunOptions would keep only the last; that
  // is why play fills in its game options itself.
  for (const auto& [option, value] : parsed.options) {
    if (option == "--keys") options.keyScripts.emplace_back(value);
  }
  const std::optional<std::string> game = parsed.Last("--game");
  options.game.game = FindGame(game ? std::optional<fs::path>(*game) : std::nullopt);
  options.game.clock = parsed.Last("--clock");
  options.text = parsed.Last("--text").value_or(kDefaultNewGameText);
  if (const auto wait = parsed.Last("--wait")) {
    // At most five digits, so std::stoi below yields 99999 at most and cannot overflow. Zero is
    // accepted, unlike for a move.
    if (wait->empty() || wait->size() > 5 ||
        wait->find_first_not_of("0123456789") != std::string::npos) {
      throw UsageError{"--wait takes seconds: " + *wait};
    }
    options.waitSeconds = std::stoi(*wait);
  }
  return PlayWholeGame(options, std::cout);
}

int WatchCommand(const std::vector<std::string>& args) {
  const ParsedArgs parsed = ParseArgs(args, {"--keys", "--clock", "--game"}, {"--run"});
  WatchOptions options;
  options.dir = OneDirectory(parsed, "watch");
  options.runAtOnce = parsed.Has("--run");
  std::error_code error;
  // On Linux this link leads to the running executable, so the program is found however it was
  // started, without relying on argv or PATH.
  options.host = fs::read_symlink("/proc/self/exe", error);
  if (error) throw HostError("Cannot find this program (/proc/self/exe): " + error.message());
  // Found now, so that a game that cannot be found ends watch before it begins.
  options.passOn = {"--game", RunOptions(parsed).game.string()};
  if (const auto clock = parsed.Last("--clock"))
    options.passOn.insert(options.passOn.end(), {"--clock", *clock});
  // Made absolute so that the script is still found if it is opened from another working
  // directory.
  if (const auto keys = parsed.Last("--keys")) options.keys = fs::absolute(*keys);
  return WatchForTurns(options);
}

}  // namespace drex_host
