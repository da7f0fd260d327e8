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
// Used only when the build passes no DROPLINE_VERSION of its own; --version then prints "drex-host
// unknown". The #ifndef lets a value given on the compiler's command line win without a
// redefinition. The default is a string literal because main streams the macro straight to
// std::cout.
#define DROPLINE_VERSION "unknown"
#endif

namespace {

// A raw string: what stands between the opening parenthesis and the closing one with its quote is
// printed byte for byte, so line breaks, indents, quotes and backslashes need no escapes. A
// closing parenthesis followed directly by a double quote would end the literal early, so no such
// pair may appear in the text. It begins right at "Usage:" and ends with a line break, which is
// why main adds none. Nothing ties this text to the code: a command added to or taken out of
// Dispatch has to be changed here by hand.
constexpr const char* kHelp = R"(Usage: drex-host COMMAND DIR [OPTIONS]

The stand-in for the offline gaming host that carries Dropline's mail games. Each player has
an installation (a directory, its user's alone): the game's drive, the host's settings, its
books and an inbox (a Maildir, or a folder of an IMAP account). Turns travel as mail: straight
into the addressee's inbox in a network folder on this machine, through the system's sendmail,
or through the SMTP server of a mail account, so any mail system carries a game between
machines. Each turn carries the players' addresses, so only the player who
starts a game types the others'; each player gets only the private messages written to him.

Commands:
  init DIR --user NAME [--email ADDRESS] [--network FOLDER | --sendmail | --smtp URL]
           [--inbox MAILDIR | --imap URL] [--password-command CMD | --password-secret-service]
           [--ca-file FILE] [--data DIR]
      Make an installation for the player NAME (kept in capitals): the drive with the game's
      pictures, faces and glyph set, a configuration file with the local user, the inbox
      (MAILDIR as it is, else DIR/Maildir), and the settings (drex-host.conf), built beside
      DIR and renamed into place (DIR missing or empty). With the network folder (the
      default is ~/.local/share/drex-host/network) the address is registered there. In a
      folder several Unix users share (setgid, group-writable: 2770) the inbox is the
      user's entry there, and the address names his Unix user (USER@localhost).
      With --imap and --smtp the installation uses a mail account (see below); --imap goes
      with --smtp or --sendmail, never the network folder, which delivers to an inbox.
  config DIR [EDIT...]
      Show every record of the configuration file and the host's settings, after the edits:
      --user NAME, --music TEXT, --face-directory TEXT, --add-face NAME=BASE,
      --delete-face NAME, --add-mail-system KIND,PACKET,FORMAT,CODE[,PACKER[,UNPACKER[,DESC]]],
      --delete-mail-system PACKET, --add-player NAME[=ADDRESS], --delete-player NAME,
      --address NAME=ADDRESS, --forget-address NAME, --email ADDRESS, --network FOLDER,
      --sendmail, --inbox MAILDIR, --imap URL, --smtp URL, --password-command CMD,
      --password-secret-service, --ca-file FILE
  new DIR [--text TEXT]
      Start a game: a "NEW GAME" record (TEXT and the local user as its first fields,
      491 characters together at most), the game's set-up and first move, the turns sent.
  run DIR [--turn GAME]
      Take the first turn that waits in the inbox, play it, and send what the game wrote.
      A turn left waiting (abandoned, or naming a player without an address) goes behind
      the others, so the next run takes the turn after it. With --turn, the first turn of
      the game GAME (named as status names it) instead.
  send DIR
      Deliver what the outbox still holds (a turn without an address, a failed sendmail).
  resend DIR GAME [MOVE]
      Send again the turns of a move (the last this installation sent) that bounced, or all
      of that move's when none did, to the addresses the settings give now. GAME is the
      game's name as status shows it.
  status DIR
      The games, whose move each is, the turns that wait (in the order run takes them), the
      early ones that wait for a move before them, the messages refused and why, what is no
      mail (a FIFO, a link, a directory), the turns that bounced and what waits to go out.
      A game is named by its identifier; when games started at the same time of day on other
      days share it, by the identifier, "-" and a key of eight hex digits
      (14.03.07.88412-1a2b3c4d).
  play DIR DIR [DIR [DIR]] [--keys FILE]... [--text TEXT] [--wait SECONDS]
      A whole game among the installations on this screen: the first starts it, then each
      takes its turns until the result was shown to all. With one --keys FILE per
      installation it runs headless; a line "next-run" in FILE starts the keys of that
      installation's next run. Turns through sendmail or a mail account are waited for,
      SECONDS (60) each; an IMAP folder is asked again every 5 s meanwhile.
  watch DIR [--run]
      Wait for turns (inotify on the inbox, IDLE on an IMAP folder with a look once a
      minute besides: no looking at the disk in a loop) and announce each new one once,
      as a desktop notification ("Your move in game G against ANN") whose action Open
      plays it in the game's window (a run DIR --turn G); with --run, play each at once
      instead. One run at a time; a run that fails is named on standard error and watching
      goes on. Without a notification service, a line for each turn on standard output.
      The turns announced are kept in DIR/announced, so a watch started again announces
      none of them twice. SIGTERM or SIGINT ends it (after the run under way; a second
      signal at once). To start it at login with the desktop, enable the systemd user unit
      for the installation:
        systemctl --user enable --now drex-host-watch@$(systemd-escape --path DIR).service
      With --keys FILE each run is headless, on the keys between FILE's "next-run" lines.

Options of new, run, play and watch:
  --game PATH    the game (else dropline beside drex-host, else on the PATH)
  --keys FILE    run headless with this key script (DROPLINE_KEYS); without it the game
                 opens a window, which needs a display
  --clock TIME   headless start of the clock, "YYYY-MM-DD HH:MM:SS" (DROPLINE_CLOCK)

A mail system (--add-mail-system), which the game's set-up of a new game asks for:
  KIND         E or T: two classes of mail system, shown in two colours in the chooser
  PACKET       the packet's name, up to 8 characters: the game names the packet PACKET.QWK
               or PACKET.NEW
  FORMAT       QWK or BLUEWAVE, up to 10 characters
  CODE         the mail code, up to 3 characters
  PACKER, UNPACKER, DESC
               the programs that pack and unpack a packet (8 characters each) and a
               description (20); drex-host runs neither
  drex-host sends turns as mail whatever they say: E,MYBBS,QWK,001 does for every game.

The inbox may be the Maildir a mail client reads too: the host keeps its own books of the
turns it took (DIR/books), so a turn read, flagged or moved in the client still waits until
the host has played it. The host never moves, renames or changes a message that is not a
turn; a turn it played gets the flag S added (when the inbox cannot be changed, the move goes
out all the same and the next command tries the flag again). A message that claims to be a
turn and is none for this installation is left as it is and named once on standard error, and
by status. The host reads each message once: its books remember what was no turn. Anything
in new/ or cur/ that is no regular file is never opened.

A mail account of any provider: turns arrive in a folder of its IMAP server and leave through
its SMTP submission server, each reached with TLS verified against the system's CA certificates
(or --ca-file FILE, a test server's CA):
  --imap imaps://USER@HOST[:PORT][/FOLDER]
               the folder turns arrive in (INBOX when none is given); imap://... for STARTTLS
               on 143, imap+plain://... for a test server without TLS
  --smtp smtps://USER@HOST[:PORT]
               the submission server (465); submission://... for STARTTLS on 587,
               smtp+plain://... for a test server without TLS. The envelope sender is the
               player's address (--email), so a bounce comes back to him
  --password-command CMD
               the account's password is the first line CMD prints, run by /bin/sh once per
               command that reaches a server (as "pass show mail/ann")
  --password-secret-service
               the password is looked up in the desktop's secret service instead
No password is ever written to a file, given on a command line or printed. The host finds its
turns in the folder with a search of the server, reads them by UID without changing their
flags, keeps a copy of each in DIR/imap and books by the folder's UID validity and UID what it
fetched, so a turn read in a phone's mail app still waits. It changes nothing on the server
but this: a turn it played gets the keyword $DroplineDone (or the flag \Seen, where the folder
takes no keywords); when the server cannot be reached then, the move goes out all the same and
every later command tries the keyword again. A turn deleted from the folder is not taken. A
server that cannot be reached, or refuses the password or the certificate, ends run and status
with a message naming the server and the fault; a turn that cannot be submitted stays in the
outbox for send.

Every turn is judged against this installation's history of its game before the game sees
it: it must come from the address kept for its player (or, for a player without one, the
address its roster gives), be the next move (or move 1 of a game new here), be made by the
player whose move it was, and hold the board the game left plus that player's one piece where
the column lets it fall; a result must show four in a row or a full board. Anything else is
refused with the reason, and the genuine turn is taken all the same; of two different turns
for one move the first taken stands. A turn that comes after a move not taken here yet (in a
game of three or four the next move may come before the copy of the last) is listed by status
as early and taken once that move has been.

Environment: DREX_HOST_SENDMAIL=PROGRAM is the sendmail to hand turns to, instead of the
first sendmail on the PATH, /usr/sbin or /usr/lib.

Exit status: 0 done; 1 a fault (the message names it and the file); 2 a command line not
understood; 3 the game wrote nothing or abandoned the turn, which waits in the inbox; 4 no
turn waits.
)";

// Picks the handler by the exact, case-sensitive command word and passes its exit status back
// untouched. `args` no longer holds the command: for "drex-host run DIR --turn G" the command is
// "run" and args are DIR, --turn and G. Nothing is checked here beyond the word itself, so a
// missing directory or a bad option is for the command to judge. Errors leave as exceptions, which
// main turns into a message and a status.
int Dispatch(const std::string& command, const std::vector<std::string>& args) {
  using namespace drex_host;
  // std::string's == compares the characters, not pointers, and the whole word, so abbreviations
  // such as "ini" match nothing. The words are all different, so the order of these tests does not
  // change the result.
  if (command == "init") return InitCommand(args);
  if (command == "config") return ConfigCommand(args);
  if (command == "new") return NewCommand(args);
  if (command == "run") return RunCommand(args);
  // Equality rather than a search within the word keeps "resend", tested further down, from being
  // taken here.
  if (command == "send") return SendCommand(args);
  if (command == "status") return StatusCommand(args);
  if (command == "resend") return ResendCommand(args);
  if (command == "play") return PlayCommand(args);
  // A new command needs its own test above the throw that follows, or its word is reported as
  // unknown.
  if (command == "watch") return WatchCommand(args);
  // Reached when no word matched, an option placed before the command included: "drex-host --turn
  // G run DIR" ends here with "--turn" as the unknown command. Throwing instead of printing gives
  // this the same wording and status as the usage errors main catches: drex-host: unknown command
  // "foo"; drex-host --help tells more.
  throw UsageError{"unknown command \"" + command + "\""};
}

}  // namespace

// Answers help and version requests itself and leaves the rest to Dispatch. Requested text goes to
// standard output and complaints to standard error, so piped output holds no error lines from
// here. Each path returns a status; no exit() is called here, so the locals are destroyed
// normally.
int main(int argc, char** argv) {
  // Skips argv[0], the program's own name: "drex-host status DIR" has an argc of 3 and gives two
  // strings, "status" and "DIR".
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Has to come before the first args.front(), which is undefined on an empty vector.
  if (args.empty()) {
    std::cerr << "drex-host: no command; drex-host --help tells them\n";
    return drex_host::kExitUsage;
  }
  // Only the first argument is looked at, so "drex-host run --help" is not answered here: --help
  // reaches RunCommand as an ordinary argument.
  if (args.front() == "--help" || args.front() == "-h") {
    std::cout << kHelp;
    return drex_host::kExitDone;
  }
  if (args.front() == "--version") {
    std::cout << "drex-host " << DROPLINE_VERSION << "\n";
    return drex_host::kExitDone;
  }
  // A status the command returns goes to the shell as it is; only exceptions are translated below.
  // Handlers are tried from top to bottom, so the particular types must stay above std::exception:
  // a type derived from it would otherwise be caught there and lose its own wording or status.
  try {
    // begin() + 1 is valid because args is known not to be empty. For a bare "drex-host run" the
    // new vector is empty, so every command must cope with having no arguments.
    return Dispatch(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const drex_host::UsageError& error) {
    // The one handler that returns by itself: a mistyped command line gets the usage status and a
    // pointer to the help, while the other handlers fall through to the shared status at the end.
    std::cerr << "drex-host: " << error.message << "; drex-host --help tells more\n";
    return drex_host::kExitUsage;
  } catch (const drex_host::HostError& error) {
    std::cerr << "drex-host: " << error.what() << "\n";
  } catch (const FatalError& error) {
    // FatalError is named without drex_host:: because it lives outside that namespace. It keeps
    // the path apart from the message, so the two are joined here as "message: path".
    std::cerr << "drex-host: " << error.message << ": " << error.path << "\n";
  } catch (const std::exception& error) {
    // Catches what the standard library throws, such as std::bad_alloc or a std::filesystem error.
    // An exception that neither derives from std::exception nor has a handler above would leave
    // main and end the program through std::terminate, so a new error type needs one or the other.
    std::cerr << "drex-host: " << error.what() << "\n";
  }
  // Reached only after one of the last three handlers, since the try block and the usage handler
  // return. Without this line main would run off its end, which in C++ means returning 0, and a
  // failed command would look like a success to the calling shell.
  return drex_host::kExitError;
}
