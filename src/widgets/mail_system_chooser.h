#pragma once

#include <string>

// The mail systems of the configuration file (the bulletin-board systems whose mail packets
// carry a game), listed over the board screen for the starter of a mail game to pick one.

// Returns the MailSystemLine of the entry chosen with Enter (62 spaces for a blank row), or ""
// after Escape. Changes nothing in the configuration file; the board screen saved on page 1 is
// back on page 0 afterwards.
std::string SelectMailSystem();
