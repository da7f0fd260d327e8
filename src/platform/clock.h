#pragma once

#include <string>

// Seconds since local midnight, in ticks of 1/18.2 s; back to 0 at midnight.
float SecondsSinceMidnight();

// The local date as the DOS DATE$ gives it: "MM-DD-YYYY".
std::string DateText();

// The local time of day as the DOS TIME$ gives it: "HH:MM:SS", 24-hour clock.
std::string TimeText();

// Shows page 0 now and keeps it on screen for a moment (one step of an animation). The window
// holds about 40 ms; headless runs hold nothing.
void HoldFrame();

// Shows page 0 and lets `seconds` pass (midnight included), keys typed meanwhile kept for later.
// The window sleeps through it; in headless runs the virtual clock moves on at once.
void PauseSeconds(float seconds);
