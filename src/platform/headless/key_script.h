#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keyboard.h"
#include "platform/posix_file.h"

// The key script of a headless run: what a typist would press, and when to take screenshots.
//
//   key NAME     one key: Enter, Esc, Backspace, Tab, Space, F1, Left, Right, Up, Down, Home,
//                End, PgUp, PgDn, Ins, Del (any case), or one character as it stands ("key y")
//   type TEXT    each character of the rest of the line, spaces included, one key at a time
//   ahead NAME   a key typed ahead: already waiting in the buffer when the script reaches it
//   click X Y    a press of the left mouse button at pixel (X, Y) of the screen (0..639,
//                0..349), delivered as a key is, to a poll that waits
//   shot FILE    save the last presented page as a PNG just before the next key is delivered
//   # ...        a comment; blank lines are ignored too
//
// Characters are taken byte for byte: they are code page 437 key codes. The script is read as
// the run goes, a line when the next step is needed, so it may be a pipe or a FIFO that keys are
// typed into; a bad line ends the run when the run reaches it. A line holds at most 4096
// characters, at most 15 keys may be typed ahead in a row and at most 64 shots taken in a row.
namespace platform {

// The longest line of a script, its line ending not counted.
inline constexpr std::size_t kMaxScriptLineLength = 4096;
// The keys that may be typed ahead in a row: the PC's BIOS keyboard buffer holds 15, so a
// typist could never have more waiting.
inline constexpr int kKeyboardBufferKeys = 15;
// The shot lines that may follow each other: they are held until the key after them.
inline constexpr int kMaxShotsInARow = 64;
// How much one read of the script asks for.
inline constexpr std::size_t kScriptReadBlock = 4096;

// The lines of a script, read a block at a time (block_size bytes, at least 1) from an open file
// or from a text in memory. Besides such a text it holds no more than one line and one block.
class ScriptLineReader {
 public:
  ScriptLineReader(std::string text, std::string script_name,
                   std::size_t block_size = kScriptReadBlock);
  ScriptLineReader(UniqueFd file, std::string script_name,
                   std::size_t block_size = kScriptReadBlock);

  // The next line without its "\n" or "\r\n", valid until the next call; nullopt after the
  // last. Waits for a pipe's writer like any reader, ending the run at a signal that asks it to
  // stop. Throws FatalError{"Bad key script line N: longer than 4096 characters", script name}
  // for a long line and the DOS message with the script's name for a failed read.
  std::optional<std::string_view> NextLine();

  // The 1-based number of the line NextLine gave last.
  int line_number() const { return line_number_; }
  const std::string& script_name() const { return script_name_; }

 private:
  // Appends one block of the script to held_; false at its end.
  bool ReadBlock();

  UniqueFd file_;                // the script, when read from a file
  std::string text_;             // the script, when given as a text
  std::size_t text_offset_ = 0;  // how much of text_ has been read
  std::string script_name_;
  std::size_t block_size_;
  // Bytes read: the lines handed out since the last read, then from line_end_ on the rest.
  std::string held_;
  std::size_t line_end_ = 0;  // the end of the line handed out last, in held_
  bool at_end_ = false;
  int line_number_ = 0;
};

struct ScriptStep {
  enum class Kind { Key, Ahead, Click, Shot };
  Kind kind = Kind::Key;
  std::string text;  // the key string, or the file of a shot
  int line = 0;      // 1-based line in the script
  Click click{};     // where a click is
};

// The key string for a key name of the script; nullopt for an unknown name.
std::optional<std::string> KeyStringForName(std::string_view name);

// The steps of a script, each line parsed when its first step is asked for; a `type` line
// hands out its characters one at a time.
class ScriptSteps {
 public:
  explicit ScriptSteps(ScriptLineReader lines) : lines_(std::move(lines)) {}

  // The next step; nullopt after the last. Throws FatalError{"Bad key script line N: ...",
  // script name} for an unknown command or key name, a click not at a pixel of the screen, a
  // line that is too long, more than kKeyboardBufferKeys keys typed ahead in a row or more than
  // kMaxShotsInARow shots in a row.
  std::optional<ScriptStep> Next();

 private:
  // The first step of the next line that has one.
  std::optional<ScriptStep> FromNextLine();

  ScriptLineReader lines_;
  std::string typing_;  // the text of the `type` line being handed out
  std::size_t typed_ = 0;
  int typing_line_ = 0;
  int aheads_in_a_row_ = 0;
  int shots_in_a_row_ = 0;
};

// Hands the script's keys to a polling program as a person at the keyboard would: a scripted key
// arrives only while the program waits for one (so loops that empty the keyboard end), typed-ahead
// keys are there at once.
class KeyScript {
 public:
  using ShotTaker = std::function<void(const std::string& path)>;

  explicit KeyScript(ScriptLineReader lines) : steps_(std::move(lines)) {}
  // A script given as a text.
  KeyScript(std::string_view text, const std::string& script_name)
      : KeyScript(ScriptLineReader(std::string(text), script_name)) {}

  // The answer to one poll: a key string or "". A poll that does not wait gets only a key typed
  // ahead; one that waits gets the next scripted key. The shots due before the key that this
  // poll delivers are taken first. When the script is used up and the program waits, takes the
  // shots left, prints "dropline: key script exhausted" on stderr and throws ProgramExit{3}.
  // Reads the script only as far as the next key, and throws the FatalError of
  // ScriptSteps::Next for a bad line there. A click comes as a key does, at a poll that waits.
  Input Poll(bool wait, const ShotTaker& take_shot);

 private:
  // Reads on to the next key, keeping the shots before it; next_key_ stays empty at the end.
  void LookAhead();

  ScriptSteps steps_;
  // The shot files before next_key_: a vector, which makes no storage until a shot comes (a
  // deque makes some for every script).
  std::vector<std::string> shots_due_;
  std::optional<ScriptStep> next_key_;  // the next key, typed-ahead key or click, once read
  bool used_up_ = false;
};

}  // namespace platform
