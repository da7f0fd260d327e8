#pragma once

#include <string>
#include <string_view>

// Starting a mail game from the host's "NEW GAME" record: the number of players, the opponents
// from the player registry, the mail system that will carry the game.

// Asks the questions, fills the player table (the local user in slot 1, every slot's `answered`
// "Y"), empties the board, writes the chosen packet name and mail code into record 1 of the
// incoming file (every other byte as the host left it) and sets MessageLines 1 and 2 to the
// record's text and sender, the first two fields of every text the game will carry. Esc at a
// question, or leaving a list without a choice, ends the run with nothing written.
void SetUpNewMailGame();

// The packet file name for a mail-system line: its name (positions 1..8) right-trimmed, with
// ".QWK" or ".NEW" after it when its format (positions 10..19) is "QWK" or "BLUEWAVE" padded to
// ten; no extension for any other format. `entry` is the line right-trimmed.
std::string PacketNameFor(std::string_view entry);
// The mail code of a mail-system line: positions 21..23, fewer when the line is shorter.
std::string MailCodeFor(std::string_view entry);
