#include "platform/headless/key_script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"

namespace platform {
namespace {

constexpr int kScriptExhaustedStatus = 3;
constexpr int kSignalCheckMs = 100;

struct NamedKey {
  std::string_view name;
  std::string key;
};

// Ordinary keys by their character; extended keys as NUL + the PC keyboard's scan code.
const std::array<NamedKey, 16>& NamedKeys() {
  static const std::array<NamedKey, 16> keys = {{
      {"Enter", std::string(kEnterKey)},
      {"Esc", std::string(kEscKey)},
      {"Backspace", std::string(kBackspaceKey)},
      {"Tab", std::string(kTabKey)},
      {"Space", " "},
      {"F1", ExtendedKey(kScanF1)},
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

// The names of the script's commands and keys ignore the case of ASCII letters. Compared here
// rather than with the game's text services: every key of a run is looked up this way.
bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A screen coordinate below `limit`: digits alone, nothing else.
std::optional<int> CoordinateBelow(std::string_view digits, int limit) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value >= limit) return std::nullopt;  // before it could grow any further
  }
  return value;
}

// "X Y", the blanks around and between them any; nullopt unless both are a pixel of the screen.
std::optional<Click> ClickAt(std::string_view argument) {
  argument = TrimBlanks(argument);
  std::size_t blank = 0;
  while (blank < argument.size() && !IsBlank(argument[blank])) ++blank;
  const std::optional<int> x = CoordinateBelow(argument.substr(0, blank), kScreenWidth);
  const std::optional<int> y = CoordinateBelow(TrimBlanks(argument.substr(blank)), kScreenHeight);
  if (!x || !y) return std::nullopt;
  return Click{*x, *y};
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
    if (SameName(name, named.name)) return std::string(named.key);
  }
  return std::nullopt;
}

ScriptLineReader::ScriptLineReader(std::string text, std::string script_name,
                                   std::size_t block_size)
    : text_(std::move(text)),
      script_name_(std::move(script_name)),
      block_size_(std::max<std::size_t>(block_size, 1)) {}

ScriptLineReader::ScriptLineReader(UniqueFd file, std::string script_name, std::size_t block_size)
    : file_(std::move(file)),
      script_name_(std::move(script_name)),
      block_size_(std::max<std::size_t>(block_size, 1)) {}

bool ScriptLineReader::ReadBlock() {
  if (!file_.valid()) {
    const std::size_t count = std::min(block_size_, text_.size() - text_offset_);
    held_.append(text_, text_offset_, count);
    text_offset_ += count;
    return count > 0;
  }
  const std::size_t held = held_.size();
  held_.resize(held + block_size_);
  std::size_t got = 0;
  int error = 0;
  // A script on a pipe may keep the run waiting for its next line: the wait looks at the
  // signals that ask the run to stop at least every kSignalCheckMs, so a signal that comes
  // just before the read still ends the run.
  while (!WaitUntilReadable(file_.get(), kSignalCheckMs)) EndRunIfInterrupted();
  while ((error = ReadSome(file_.get(), held_.data() + held, block_size_, got)) == EINTR) {
    EndRunIfInterrupted();
  }
  held_.resize(held + got);
  if (error != 0) ThrowDosError(error, script_name_, true);
  return got > 0;
}

std::optional<std::string_view> ScriptLineReader::NextLine() {
  // The lines handed out stay in held_ until more of the script is read: dropping each one as
  // the next is asked for would move the rest of the block once per line.
  std::size_t start = line_end_;
  std::size_t searched = start;
  std::size_t end = std::string::npos;
  while ((end = held_.find('\n', searched)) == std::string::npos) {
    // Room for a "\r" before the "\n" that has not come yet.
    if (held_.size() - start > kMaxScriptLineLength + 1) break;
    held_.erase(0, start);
    start = 0;
    line_end_ = 0;
    searched = held_.size();
    if (at_end_ || !ReadBlock()) {
      at_end_ = true;
      if (held_.empty()) return std::nullopt;
      break;
    }
  }
  ++line_number_;
  std::string_view line = std::string_view(held_).substr(start);
  if (end != std::string::npos) line = line.substr(0, end - start);
  line_end_ = end == std::string::npos ? held_.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxScriptLineLength) {
    ThrowBadLine(line_number_,
                 "longer than " + std::to_string(kMaxScriptLineLength) + " characters",
                 script_name_);
  }
  return line;
}

std::optional<ScriptStep> ScriptSteps::Next() {
  std::optional<ScriptStep> step;
  if (typed_ < typing_.size()) {
    step = ScriptStep{ScriptStep::Kind::Key, std::string(1, typing_[typed_++]), typing_line_};
  } else {
    step = FromNextLine();
  }
  if (!step) return std::nullopt;
  aheads_in_a_row_ = step->kind == ScriptStep::Kind::Ahead ? aheads_in_a_row_ + 1 : 0;
  shots_in_a_row_ = step->kind == ScriptStep::Kind::Shot ? shots_in_a_row_ + 1 : 0;
  if (aheads_in_a_row_ > kKeyboardBufferKeys) {
    const std::string keys = std::to_string(kKeyboardBufferKeys);
    ThrowBadLine(step->line,
                 "more than " + keys + " keys typed ahead (the keyboard buffer holds " + keys + ")",
                 lines_.script_name());
  }
  if (shots_in_a_row_ > kMaxShotsInARow) {
    ThrowBadLine(step->line, "more than " + std::to_string(kMaxShotsInARow) + " shots in a row",
                 lines_.script_name());
  }
  return step;
}

std::optional<ScriptStep> ScriptSteps::FromNextLine() {
  const std::string& script_name = lines_.script_name();
  while (const std::optional<std::string_view> line = lines_.NextLine()) {
    const int line_number = lines_.line_number();
    std::string_view rest = *line;
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') continue;
    const std::size_t space = rest.find(' ');
    const std::string_view command = rest.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);

    if (SameName(command, "key") || SameName(command, "ahead")) {
      const std::optional<std::string> key = KeyStringForName(argument);
      if (!key) {
        ThrowBadLine(line_number, "unknown key name \"" + std::string(argument) + "\"",
                     script_name);
      }
      const auto kind = SameName(command, "key") ? ScriptStep::Kind::Key : ScriptStep::Kind::Ahead;
      return ScriptStep{kind, *key, line_number};
    }
    if (SameName(command, "type")) {
      if (argument.empty()) continue;  // "type" alone types nothing
      typing_.assign(argument);
      typed_ = 1;
      typing_line_ = line_number;
      return ScriptStep{ScriptStep::Kind::Key, std::string(1, typing_[0]), line_number};
    }
    if (SameName(command, "click")) {
      const std::optional<Click> click = ClickAt(argument);
      if (!click) {
        ThrowBadLine(line_number,
                     "click needs the x (0 to " + std::to_string(kScreenWidth - 1) +
                         ") and y (0 to " + std::to_string(kScreenHeight - 1) +
                         ") of a screen pixel, not \"" + std::string(argument) + "\"",
                     script_name);
      }
      return ScriptStep{ScriptStep::Kind::Click, "", line_number, *click};
    }
    if (SameName(command, "shot")) {
      const std::string_view path = TrimBlanks(argument);
      if (path.empty()) ThrowBadLine(line_number, "shot needs a file name", script_name);
      return ScriptStep{ScriptStep::Kind::Shot, std::string(path), line_number};
    }
    ThrowBadLine(line_number, "unknown command \"" + std::string(command) + "\"", script_name);
  }
  return std::nullopt;
}

void KeyScript::LookAhead() {
  while (!next_key_ && !used_up_) {
    std::optional<ScriptStep> step = steps_.Next();
    if (!step) {
      used_up_ = true;
    } else if (step->kind == ScriptStep::Kind::Shot) {
      shots_due_.push_back(std::move(step->text));
    } else {
      next_key_ = std::move(step);
    }
  }
}

Input KeyScript::Poll(bool wait, const ShotTaker& take_shot) {
  // The keyboard buffer is the run of `ahead` lines the script has reached: no shot comes
  // between them, so each is there at the next poll, as if all had been read into a buffer.
  LookAhead();
  const bool typed_ahead = next_key_ && next_key_->kind == ScriptStep::Kind::Ahead;
  // A scripted key is typed while the program waits for one; typed-ahead keys are there anyway.
  if (!typed_ahead && !wait) return {};
  while (!shots_due_.empty()) {
    take_shot(shots_due_.front());
    shots_due_.erase(shots_due_.begin());
  }
  if (!next_key_) {
    std::cerr << "dropline: key script exhausted" << std::endl;
    throw ProgramExit{kScriptExhaustedStatus};
  }
  Input input;
  if (next_key_->kind == ScriptStep::Kind::Click) {
    input.click = next_key_->click;
  } else {
    input.key = std::move(next_key_->text);
  }
  next_key_.reset();
  return input;
}

}  // namespace platform
