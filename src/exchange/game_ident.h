#pragma once

#include <string>

// The date and identifier that a game gets when its first move is sent, and keeps.

// The random part of an identifier lies in 0 .. kGameIdentNumbers - 1.
inline constexpr int kGameIdentNumbers = 200000;

// The time of day and a number from the game's random generator: "hh.mm.ss.n", for example
// "14.03.07.88412", 10 to 15 characters.
std::string MakeGameIdent();

// Today's date as a game's date: "dd-mm-yy".
std::string TodaysGameDate();
