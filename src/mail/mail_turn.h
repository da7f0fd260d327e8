#pragma once

// The last step of a mail run, once the incoming game has been shown and its board rebuilt:
// the move or result it reports ("M", "R"), or the local user's move ("P"). Never returns.
[[noreturn]] void TakeMailTurn();
