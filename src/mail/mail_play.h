#pragma once

// Mail play: the run started by the host with a command-line argument. Reads the incoming
// game, restores its players, makes sure the local user is one of them, shows the news and
// the board, and ends in the mail turn, a cancel record or an end inside a question. Never
// returns.
[[noreturn]] void StartMailPlay();

// Reads record 1 of the incoming file into InRecord. A game in progress has its text split into
// MessageLines; a "NEW GAME" record runs the new-game set-up, which writes the record back with
// the packet name and mail code and leaves the text and the sender in MessageLines 1 and 2.
void ReadIncomingGame();
