// libFuzzer target: the list of players and the list of mail systems over a configuration file
// that another program prepared, driven by keys.
//
// The input is:
//
//   byte 0           n, the number of key bytes that follow (fewer when the input is shorter)
//   bytes 1..n       one key each (kKeys below: paging, highlight, Enter, Esc, the registry's
//                    A, E and D, letters, Backspace, Ins, Left and Right for typing)
//   the rest         the whole configuration file, NUL and 128..255 included, any length
//
// Each input opens the player registry for slot 2 with those keys, then the mail-system list
// with the same keys, each over the board screen. A run of keys that does not end a list ends
// the run as a player's would (the key script runs out).
//
// A fault is what the sanitizers see, an exception other than the end of the key script, a
// FatalError (the drive is complete and writable), or a broken invariant: a list returns "" or
// an entry of its width; the registry changes only player records it listed or appended, each
// change a whole player record; the mail-system list changes nothing; no other byte of the file
// moves, and the file only grows by whole player records.
//
//   BUILD-fuzz/config_lists_fuzz -max_len=12000 <corpus dir>     fuzz
//   BUILD-fuzz/config_lists_fuzz <input file>                    replay one input

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "board/board_screen.h"
#include "config/config_file.h"
#include "driver/all_state.h"
#include "fuzz_drive.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/posix_file.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/shown_text.h"
#include "rules/game_state.h"
#include "widgets/mail_system_chooser.h"
#include "widgets/player_registry.h"

const char* const fuzz_drive::kTargetName = "config_lists_fuzz";

namespace {

namespace fs = std::filesystem;

// What one key byte stands for (byte % 16): a key that is one character (Esc, A, E, D, b,
// Backspace, 7, space) as that character, which a run of such keys gives as one "type" line (the
// script hands those out without a line to read for each); any other as its key line. Enter is
// a key line: a "\r" at the end of a line is taken for the line's end.
struct KeyOfByte {
  char typed;             // 0 for a key given by its line
  std::string_view line;  // "" for a typed key
};
constexpr KeyOfByte kKeys[] = {
    {0, "key Up"},    {0, "key Down"},  {0, "key PgUp"}, {0, "key PgDn"},
    {0, "key Enter"}, {'\x1b', ""},     {'A', ""},       {'E', ""},
    {'D', ""},        {'b', ""},        {'\b', ""},      {0, "key Ins"},
    {0, "key Left"},  {0, "key Right"}, {'7', ""},       {' ', ""},
};

// The key script of the key bytes.
std::string ScriptOf(std::string_view key_bytes) {
  std::string script;
  bool typing = false;
  for (const char byte : key_bytes) {
    const KeyOfByte& key = kKeys[static_cast<unsigned char>(byte) % std::size(kKeys)];
    if (key.typed != 0) {
      if (!typing) script += "type ";
      script += key.typed;
      typing = true;
      continue;
    }
    if (typing) script += '\n';
    typing = false;
    script += key.line;
    script += '\n';
  }
  if (typing) script += '\n';
  return script;
}

using fuzz_drive::Fail;

void Check(bool holds, const std::string& what) {
  if (!holds) Fail("broken invariant: " + what);
}

// The configuration file of the drive, read and written with plain calls: each input writes it
// once and reads it twice.
const std::string& ConfigPath() {
  static const std::string path = (fuzz_drive::DriveDirectory() / "DREX" / "DREX-CFG.DAT").string();
  return path;
}

// The whole file; "" when there is none.
std::string ReadConfig() {
  std::string bytes;
  const platform::UniqueFd fd = platform::OpenFile(ConfigPath().c_str(), O_RDONLY);
  if (!fd.valid()) return bytes;
  char buffer[16384];
  for (;;) {
    std::size_t got = 0;
    if (platform::ReadSome(fd.get(), buffer, sizeof buffer, got) != 0) {
      Fail("cannot read the configuration");
    }
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

void WriteConfig(std::string_view bytes) {
  const platform::UniqueFd fd =
      platform::OpenFile(ConfigPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!fd.valid() || platform::WriteAll(fd.get(), bytes) != 0)
    Fail("cannot write the configuration");
}

// Runs `body` on a fresh headless screen with the board on both pages; false when the key
// script ran out first.
template <class Body>
bool RunWithKeys(const std::string& script, Body body) {
  platform::HeadlessOptions options;
  options.script_text = script;
  options.start_clock = platform::ClockReading{1994, 6, 1, 12.0 * 60 * 60};
  platform::UseBackend(platform::MakeHeadlessBackend(options));
  // The pictures are named from the drive's root, so the working directory stays as it was.
  CommandLineText = "\\";
  bool ended = false;
  try {
    SetUpScreen();
    CopyPage(0, 1);
    body();
    ended = true;
  } catch (const ProgramExit&) {
    // The keys ran out: the list was left open, as a player may leave it.
  } catch (const FatalError& error) {
    Fail("fatal error: " + error.message + ": " + platform::ShownInMessage(error.path));
  }
  platform::UseBackend(nullptr);
  return ended;
}

// Record r as the game reads it, into `record`: bytes beyond the end of the file are NUL. The
// checks look at every record of each input, so one string is kept for them.
const std::string& RecordAt(std::string_view file, std::size_t r, std::string& record) {
  const std::size_t start = std::min((r - 1) * kConfigRecordLength, file.size());
  record.assign(file.substr(start, kConfigRecordLength));
  record.resize(kConfigRecordLength, '\0');
  return record;
}

// A player record as the registry writes one: "R", the flag, a name, spaces to the end.
bool IsWrittenPlayerRecord(std::string_view record) {
  return record.size() == kConfigRecordLength && record[0] == 'R' &&
         (record[1] == kInUseFlag || record[1] == kDeletedFlagValue) &&
         record.find_first_not_of(' ', 27) == std::string_view::npos;
}

void CheckRegistryWrites(std::string_view before, std::string_view after,
                         const std::set<long>& listed) {
  Check(after.size() >= before.size() - before.size() % kConfigRecordLength,
        "the file keeps its whole records");
  // Every record the count sees, a partial last one included, stays as it was unless it is a
  // player record in use that the registry rewrote or deleted.
  const long counted = ConfigRecordCount(static_cast<long>(before.size()));
  std::string old_record;
  std::string new_record;
  for (long r = 1; r <= counted; ++r) {
    const std::size_t at = static_cast<std::size_t>(r);
    if (RecordAt(before, at, old_record) == RecordAt(after, at, new_record)) continue;
    Check(listed.contains(r), "record " + std::to_string(r) + " changed without being listed");
    Check(IsWrittenPlayerRecord(new_record), "a changed record is a whole player record");
  }
  // After what the count saw, only appended player records.
  Check(after.size() % kConfigRecordLength == 0 || after.size() == before.size(),
        "the file grows only by whole records");
  for (std::size_t r = static_cast<std::size_t>(counted) + 1;
       r * kConfigRecordLength <= after.size(); ++r) {
    Check(IsWrittenPlayerRecord(RecordAt(after, r, new_record)),
          "an appended record is a player record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No input steers how a pixel is painted: the screen keeps its state without drawing.
  SetPixelsDrawn(false);
  fuzz_drive::MakeDrive();
  // Every input starts from this state and leaves it so (its last step), so none resets it first.
  ResetAllState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t key_count = std::min<std::size_t>(data[0], size - 1);
  const std::string script = ScriptOf(input.substr(1, key_count));
  const std::string before(input.substr(1 + key_count));
  WriteConfig(before);

  // Every record the registry may rewrite or delete: the player records in use, any of which a
  // deletion can bring into the list. What it appends lies beyond them.
  std::set<long> listed;
  std::string record;
  for (long r = 1; r <= ConfigRecordCount(static_cast<long>(before.size())); ++r) {
    RecordAt(before, static_cast<std::size_t>(r), record);
    if (record[0] == 'R' && record[1] == kInUseFlag) listed.insert(r);
  }

  std::string chosen_player = "not returned";
  RunWithKeys(script, [&] {
    PlayerTable.answered[2] = "N";
    chosen_player = SelectPlayer("          Enter Player 2's Name", 2);
    Check(PlayerTable.answered[2] == "Y", "the slot's flag is Y on return");
  });
  const std::string after_registry = ReadConfig();
  CheckRegistryWrites(before, after_registry, listed);
  if (chosen_player != "not returned") {
    Check(chosen_player.empty() || chosen_player.size() == kRecordName.width,
          "the registry returns \"\" or 25 characters");
  }

  ResetAllState();
  std::string chosen_system = "not returned";
  RunWithKeys(script, [&] { chosen_system = SelectMailSystem(); });
  Check(ReadConfig() == after_registry, "the mail-system list writes nothing");
  if (chosen_system != "not returned") {
    Check(chosen_system.empty() || chosen_system.size() == kMailSystemLineWidth,
          "the mail-system list returns \"\" or 62 characters");
  }

  // The state the next input starts from.
  ResetAllState();
  return 0;
}
