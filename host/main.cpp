// drex-host: the stand-in for the offline gaming host that carries Dropline's mail games.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/host_error.h"
#include "platform/errors.h"

#ifndef DROPLINE_VERSION
#define DROPLINE_VERSION "unknown"
#endif

namespace {

constexpr const char* kHelp = R"(Usage: drex-host COMMAND DIR [OPTIONS]

The stand-in for the offline gaming host that carries Dropline's mail games. Each player has
an installation (a directory): the game's drive, the host's settings and an inbox (a Maildir).
Turns travel as mail: straight into the addressee's inbox in a network folder on this machine,
or through the system's sendmail, so any mail system carries a game between machines.

Commands:
  init DIR --user NAME [--email ADDRESS] [--network FOLDER | --sendmail] [--data DIR]
      Make an installation for the player NAME (kept in capitals): the drive with the game's
      pictures, faces and glyph set, a configuration file with the local user, the inbox
      DIR/Maildir, and the settings (drex-host.conf). With the network folder (the default
      is ~/.local/share/drex-host/network) the address is registered there.
  config DIR [EDIT...]
      Show every record of the configuration file and the host's settings, after the edits:
      --user NAME, --music TEXT, --face-directory TEXT, --add-face NAME=BASE,
      --delete-face NAME, --add-mail-system KIND,PACKET,FORMAT,CODE[,PACKER[,UNPACKER[,DESC]]],
      --delete-mail-system PACKET, --add-player NAME[=ADDRESS], --delete-player NAME,
      --address NAME=ADDRESS, --forget-address NAME, --email ADDRESS, --network FOLDER,
      --sendmail, --inbox MAILDIR
  new DIR [--text TEXT]
      Start a game: a "NEW GAME" record (TEXT and the local user as its first fields,
      491 characters together at most), the game's set-up and first move, the turns sent.
  run DIR
      Take the oldest turn that waits in the inbox, play it, and send what the game wrote.
  send DIR
      Deliver what the outbox still holds (a turn without an address, a failed sendmail).
  status DIR
      The games, whose move each is, the turns that wait and what waits to go out.
  play DIR DIR [DIR [DIR]] [--keys FILE]... [--text TEXT]
      A whole game among the installations on this screen: the first starts it, then each
      takes its turns until the result was shown to all. With one --keys FILE per
      installation it runs headless; a line "next-run" in FILE starts the keys of that
      installation's next run.

Options of new, run and play:
  --game PATH    the game (else dropline beside drex-host, else on the PATH)
  --keys FILE    run headless with this key script (DROPLINE_KEYS)
  --clock TIME   headless start of the clock, "YYYY-MM-DD HH:MM:SS" (DROPLINE_CLOCK)

Exit status: 0 done; 1 a fault (the message names it and the file); 2 a command line not
understood; 3 the game wrote nothing or abandoned the turn, which waits in the inbox; 4 no
turn waits. A message that is no turn for this installation is left in the inbox, moved to
cur/ and flagged, and named on standard error.
)";

int Dispatch(const std::string& command, const std::vector<std::string>& args) {
  using namespace drex_host;
  if (command == "init") return InitCommand(args);
  if (command == "config") return ConfigCommand(args);
  if (command == "new") return NewCommand(args);
  if (command == "run") return RunCommand(args);
  if (command == "send") return SendCommand(args);
  if (command == "status") return StatusCommand(args);
  if (command == "resend") return ResendCommand(args);
  if (command == "play") return PlayCommand(args);
  throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << "drex-host: no command; drex-host --help tells them\n";
    return drex_host::kExitUsage;
  }
  if (args.front() == "--help" || args.front() == "-h") {
    std::cout << kHelp;
    return drex_host::kExitDone;
  }
  if (args.front() == "--version") {
    std::cout << "drex-host " << DROPLINE_VERSION << "\n";
    return drex_host::kExitDone;
  }
  try {
    return Dispatch(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const drex_host::UsageError& error) {
    std::cerr << "drex-host: " << error.message << "; drex-host --help tells more\n";
    return drex_host::kExitUsage;
  } catch (const drex_host::HostError& error) {
    std::cerr << "drex-host: " << error.what() << "\n";
  } catch (const FatalError& error) {
    std::cerr << "drex-host: " << error.message << ": " << error.path << "\n";
  } catch (const std::exception& error) {
    std::cerr << "drex-host: " << error.what() << "\n";
  }
  return drex_host::kExitError;
}
