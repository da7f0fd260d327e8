#pragma once

// Mail play: the run started by the host with a command-line argument. Reads the incoming
// game, restores its players, makes sure the local user is one of them, shows the news and
// the board, and ends in the mail turn, a cancel record or an end inside a question. Never
// returns.
[[noreturn]] void StartMailPlay();
