#include "platform/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <utility>

#include "platform/errors.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

constexpr int kScriptExhaustedStatus = 3;

struct NamedKey {
  std::string_view name;
  std::string key;
};

// Ordinary keys by their character; extended keys as NUL + the PC keyboard's scan code.
const std::array<NamedKey, 15>& NamedKeys() {
  static const std::array<NamedKey, 15> keys = {{
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"Backspace", "\b"},
      {"Tab", "\t"},
      {"Space", " "},
      {"Home", ExtendedKey(kScanHome)},
      {"Up", ExtendedKey(kScanUp)},
      {"PgUp", ExtendedKey(kScanPgUp)},
      {"Left", ExtendedKey(kScanLeft)},
      {"Right", ExtendedKey(kScanRight)},
      {"End", ExtendedKey(kScanEnd)},
      {"Down", ExtendedKey(kScanDown)},
      {"PgDn", ExtendedKey(kScanPgDn)},
      {"Ins", ExtendedKey(kScanIns)},
      {"Del", ExtendedKey(kScanDel)},
  }};
  return keys;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

[[noreturn]] void ThrowBadLine(int line, const std::string& what, const std::string& script) {
  throw FatalError{"Bad key script line " + std::to_string(line) + ": " + what, script};
}

}  // namespace

std::optional<std::string> KeyStringForName(std::string_view name) {
  // "key  " (a space) is one character as it stands; otherwise blanks around a name go.
  if (name.size() != 1) name = TrimBlanks(name);
  if (name.size() == 1) return std::string(name);
  for (const NamedKey& named : NamedKeys()) {
    if (EqualsIgnoringCase(name, named.name)) return std::string(named.key);
  }
  return std::nullopt;
}

std::vector<ScriptStep> ParseKeyScript(std::string_view text, const std::string& script_name) {
  std::vector<ScriptStep> steps;
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view rest = line;
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') continue;
    const std::size_t space = rest.find(' ');
    const std::string_view command = rest.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);

    if (EqualsIgnoringCase(command, "key") || EqualsIgnoringCase(command, "ahead")) {
      const std::optional<std::string> key = KeyStringForName(argument);
      if (!key) {
        ThrowBadLine(line_number, "unknown key name \"" + std::string(argument) + "\"",
                     script_name);
      }
      const auto kind =
          EqualsIgnoringCase(command, "key") ? ScriptStep::Kind::Key : ScriptStep::Kind::Ahead;
      steps.push_back({kind, *key, line_number});
    } else if (EqualsIgnoringCase(command, "type")) {
      for (const char c : argument) {
        steps.push_back({ScriptStep::Kind::Key, std::string(1, c), line_number});
      }
    } else if (EqualsIgnoringCase(command, "shot")) {
      const std::string_view path = TrimBlanks(argument);
      if (path.empty()) ThrowBadLine(line_number, "shot needs a file name", script_name);
      steps.push_back({ScriptStep::Kind::Shot, std::string(path), line_number});
    } else {
      ThrowBadLine(line_number, "unknown command \"" + std::string(command) + "\"", script_name);
    }
  }
  return steps;
}

KeyScript::KeyScript(std::string_view text, const std::string& script_name)
    : steps_(ParseKeyScript(text, script_name)) {}

std::string KeyScript::Poll(const ShotTaker& take_shot) {
  if (buffer_.empty()) {
    std::size_t step = next_step_;
    while (step < steps_.size() && steps_[step].kind == ScriptStep::Kind::Shot) ++step;
    const bool typed_ahead = step < steps_.size() && steps_[step].kind == ScriptStep::Kind::Ahead;
    const bool used_up = step == steps_.size();
    // A scripted key needs a poll that found the buffer empty; typed-ahead keys do not.
    if (!typed_ahead && !used_up && !last_poll_empty_) {
      last_poll_empty_ = true;
      return "";
    }
    for (; next_step_ < step; ++next_step_) take_shot(steps_[next_step_].text);
    if (used_up) {
      std::cerr << "dropline: key script exhausted" << std::endl;
      throw ProgramExit{kScriptExhaustedStatus};
    }
    if (typed_ahead) {
      while (next_step_ < steps_.size() && steps_[next_step_].kind == ScriptStep::Kind::Ahead) {
        buffer_.push_back(steps_[next_step_++].text);
      }
    } else {
      buffer_.push_back(steps_[next_step_++].text);
    }
  }
  last_poll_empty_ = false;
  std::string key = std::move(buffer_.front());
  buffer_.pop_front();
  return key;
}

}  // namespace platform
