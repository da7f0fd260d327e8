/*
 * Supplies the program's fixed texts: the usage, the full help and the version line. HelpText
 * begins with UsageText, so the synopsis is written once and a change to it shows in both. StartUp
 * also hands HelpText to the platform as the F1 page. The texts describe behaviour coded
 * elsewhere, such as the options ReadArguments accepts, so a change there needs a matching change
 * here.
 */
#include "driver/help.h"

#ifndef DROPLINE_VERSION
// A build may define the macro itself, but only as a quoted string literal: VersionText relies on
// adjacent literals being joined, which a bare number would break.
#define DROPLINE_VERSION "unknown"
#endif

// In a raw string, line breaks and spaces count as typed. The text starts right after the opening
// bracket, since a break there would print an empty first line, and later lines are indented seven
// spaces to stand under the first "dropline".
std::string UsageText() {
  return R"(Usage: dropline [--mute]          play at this keyboard
       dropline [--mute] PREFIX   take one mail turn, as the DREX host asks
       dropline -h | --help       show this text
       dropline -V | --version    show the version
)";
}

// The literal opens with a line break on purpose: UsageText already ends its last line, so this
// one leaves a blank line before the options. Backslashes in the DOS paths stay single because the
// string is raw; a closing bracket directly followed by a double quote would end the text early.
std::string HelpText() {
  return UsageText() + R"(
Options, before PREFIX:
  -h, --help        show this text and exit
  -V, --version     show the version and exit
  --mute            play no tunes, at this keyboard or in a mail turn

Dropline is four-in-a-row for two to four players. Drop pieces into a standing
board of 8 rows and 10 columns; a piece falls to the lowest free hole. Four or
more of your own in an unbroken line, across, down or diagonally, win; a full
board without a line is a game nobody won.

Keys:
  2, 3, 4, Enter    answer "How many players?" (Enter for 2)
  Left, Right       move the pointer under the board
  Enter             drop your piece into the column above the pointer
  Esc               in the chooser, end the game; at a question, quit
  Y, N              answer the questions of a mail turn
  Up, Down          move the highlight in a list of players or mail systems
  PgUp, PgDn        turn the list's page (ten entries a page)
  A, E, D           in the list of players: add, edit or delete a player
  F11, Alt+Enter    full screen on and off
  F1                this help over the game; Esc or F1 goes back to it

Mouse:
  A click on a column, on the board or under it, moves the pointer there and
  drops your piece, as the arrows and Enter would; a click anywhere answers a
  box that asks for any key. Questions, names and messages take keys only.

Mail play: a PREFIX starts a mail turn for the DREX host. The game reads the
incoming game from \DREX\DREX-IN.DAT on its drive, puts the prefix in front
of the names of its picture files, and writes the outgoing game to
\DREX\DREX-OUT.DAT for the host to send on. When it is your move you choose the
column, then may write three lines to all (more than two players) and to each
other player; the outgoing game is written after the last question.
When the host asks for a new game, you choose the number of players, each
opponent from the list of players (kept in the configuration at once), and the
mail system that carries the game; then you make the first move.

Files:
  The drive is $DROPLINE_DRIVE; else the current directory when it holds the
  board pictures; else, for an installed game, $XDG_DATA_HOME/dropline
  (~/.local/share/dropline), made on the first run with links to the pictures
  in <prefix>/share/dropline/data; the game then runs in it. On the drive:
  \DREX\DREX-CFG.DAT              players, faces, mail systems, music, your name
  \DREX\DREX-IN.DAT, DREX-OUT.DAT the incoming and outgoing game of a mail turn
  \DREX\CHARS.SET                 the letters names are written in
  In the current directory (in mail play: under PREFIX):
  BOARD.001-004, BUBBLE.001-004   the board and speech-bubble pictures
  In the face directory the configuration names, else the current directory:
  *.FCE                           the players' faces

Environment:
  DROPLINE_DRIVE=DIR        the directory that stands for the DOS drive
  DROPLINE_KEYS=FILE        no window and no sound: keys come from a script
  DROPLINE_CLOCK="YYYY-MM-DD HH:MM:SS"
                            where the clock of such a run starts
  DROPLINE_SCREENSHOT=FILE  save the screen as a PNG when the run ends
  DROPLINE_SOUND_LOG=FILE   append every tune played to FILE
  DROPLINE_TITLE_LOG=FILE   append every new title of the window to FILE
  XDG_DATA_HOME             where an installed game makes its drive

Exit status: 0 after a normal end; 1 after a fault, which the message names;
2 for an argument that is no option; 3 when a key script is used up; 128 + N
when stopped by signal N.
)";
}

// With DROPLINE_VERSION defined as "1.2" this gives "dropline 1.2" and a line break; with no
// definition it gives "dropline unknown".
std::string VersionText() {
  return "dropline " DROPLINE_VERSION "\n";
}
