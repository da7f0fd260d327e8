#include "exchange/game_ident.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "rules/random.h"

std::string MakeGameIdent() {
  const double r = Rnd();
  const int n =
      std::clamp(static_cast<int>(std::floor(r * kGameIdentNumbers)), 0, kGameIdentNumbers - 1);
  std::string ident = TimeText() + "." + std::to_string(n);
  // The text's fields are separated by ":", so the time is written with ".".
  std::replace(ident.begin(), ident.end(), ':', '.');
  return ident;
}

std::string TodaysGameDate() {
  const std::string date = DateText();  // "MM-DD-YYYY"
  return date.substr(3, 2) + "-" + date.substr(0, 2) + "-" + date.substr(8, 2);
}
