#pragma once

// Mail play: the run started by the host with a command-line argument. Never returns.
[[noreturn]] void StartMailPlay();
