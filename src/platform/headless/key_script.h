#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The key script of a headless run: what a typist would press, and when to take screenshots.
//
//   key NAME     one key: Enter, Esc, Backspace, Tab, Space, Left, Right, Up, Down, Home, End,
//                PgUp, PgDn, Ins, Del (any case), or one character as it stands ("key y")
//   type TEXT    each character of the rest of the line, spaces included, one key at a time
//   ahead NAME   a key typed ahead: already waiting in the buffer when the script reaches it
//   shot FILE    save the last presented page as a PNG just before the next key is delivered
//   # ...        a comment; blank lines are ignored too
//
// Characters are taken byte for byte: they are code page 437 key codes.
namespace platform {

struct ScriptStep {
  enum class Kind { Key, Ahead, Shot };
  Kind kind = Kind::Key;
  std::string text;  // the key string, or the file of a shot
  int line = 0;      // 1-based line in the script
};

// The key string for a key name of the script; nullopt for an unknown name.
std::optional<std::string> KeyStringForName(std::string_view name);

// The steps of a script. Throws FatalError{"Bad key script line N: ...", script_name} for an
// unknown command or key name.
std::vector<ScriptStep> ParseKeyScript(std::string_view text, const std::string& script_name);

// Hands the script's keys to a polling program as a person at the keyboard would: a scripted key
// arrives only after the program has polled and found the buffer empty (so flushing loops end),
// typed-ahead keys are there at once.
class KeyScript {
 public:
  using ShotTaker = std::function<void(const std::string& path)>;

  KeyScript(std::string_view text, const std::string& script_name);

  // The answer to one poll: a key string or "". The shots due before the key that this poll
  // delivers are taken first. When the script is used up and the buffer is empty, prints
  // "dropline: key script exhausted" on stderr and throws ProgramExit{3}.
  std::string Poll(const ShotTaker& take_shot);

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_step_ = 0;
  std::deque<std::string> buffer_;  // keys typed ahead, not yet polled
  bool last_poll_empty_ = false;
};

}  // namespace platform
