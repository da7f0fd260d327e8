// libFuzzer target: the reader of an incoming mail game, from the record's text to the rebuilt
// board, on the headless screen.
//
// The input is one incoming record:
//
//   [sender name] "\n" message text        when a "\n" is among the first 26 bytes
//   message text                           otherwise
//
// The sender name (at most 25 bytes) goes into kInSenderName, where the message panel looks for
// the slot its bubble's tail points at; the text goes into kInText, cut at 1500 bytes. Every
// other byte of the record is a space, as in a record the host wrote. The bytes are taken as
// they are, NUL and 128..255 included; "\n" followed by any text reaches every text.
//
// Each input runs the steps of a mail run in their order: split the text, read the mode letter,
// restore the players, draw the player panel, find the local user's slot, show the message
// panel (left with Enter), restore the board and ring the last move. When the local user is
// among the players, the text a move from there would send is written and read back again,
// which must give the same players, flags and board (unless fields taken over from the input
// hold keywords or the text outgrows its field). The drive is a private
// copy of the play directory with a configuration that names the local user BOB and gives ANN
// the owl's face, so messages to BOB are shown and a named face is drawn. Pictures and faces are
// named from the drive's root ("\" before their names), so the working directory stays where
// it was and relative paths given to libFuzzer (corpus, artifacts, an input to replay) hold.
//
// A fault is what the sanitizers see, an exception other than the end of the key script, a
// FatalError (the drive is complete, so no input may make a file go missing) or a broken
// invariant of the state the run leaves behind.
//
//   BUILD-fuzz/message_text_fuzz -max_len=1526 <corpus dir>     fuzz
//   BUILD-fuzz/message_text_fuzz <input file>                   replay one input

#include <stdlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "board/board_screen.h"
#include "board/player_panel.h"
#include "config/config_file.h"
#include "config/local_user.h"
#include "driver/all_state.h"
#include "driver/driver.h"
#include "exchange/game_restore.h"
#include "exchange/game_text_writer.h"
#include "exchange/incoming_file.h"
#include "exchange/incoming_state.h"
#include "exchange/message_text.h"
#include "fuzz_drive.h"
#include "mail/board_restore.h"
#include "mail/message_panel.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/shown_text.h"
#include "platform/text.h"
#include "rules/game_state.h"

const char* const fuzz_drive::kTargetName = "message_text_fuzz";

namespace {

namespace fs = std::filesystem;

// Where the run finds the pictures and the faces: the top of the drive.
constexpr std::string_view kPictureDirectory = "\\";
// The name of the local user in the configuration, and a player with a face of their own.
constexpr std::string_view kLocalUser = "BOB";
constexpr std::string_view kFacedPlayer = "ANN";
constexpr std::string_view kFacedPlayerFace = "OWL";

// The panel waits for Enter; the second one is spare. A run that asks for more keys ends with
// ProgramExit, which is not a fault.
constexpr std::string_view kKeyScript = "key Enter\nkey Enter\n";

// The longest sender name the input can give, and where the search for its "\n" ends.
constexpr std::size_t kSenderNameBytes = kInSenderName.width;

using fuzz_drive::Fail;

void Check(bool holds, const char* what) {
  if (!holds) Fail(std::string("broken invariant: ") + what);
}

// An 80-byte configuration record: the kind, then the text, space padded.
std::string ConfigRecordBytes(char kind, std::string_view text) {
  std::string record(1, kind);
  record += text;
  record.resize(kConfigRecordLength, ' ');
  return record;
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// The drive of every run with a configuration of a face-directory record ("P"), a local-user
// record ("A") and a face record ("C", in use).
void MakeDrive() {
  const fs::path& drive_dir = fuzz_drive::MakeDrive();
  std::ofstream config(drive_dir / "DREX" / "DREX-CFG.DAT", std::ios::binary | std::ios::trunc);
  config << ConfigRecordBytes('P', kPictureDirectory)
         << ConfigRecordBytes('A', Padded(kLocalUser, kNameWidth))
         << ConfigRecordBytes(
                'C', "N" + Padded(kFacedPlayer, kNameWidth) + std::string(kFacedPlayerFace));
  if (!config.flush()) Fail("cannot write the configuration");
}

// InRecord from the input, as the top comment lays it out.
void StoreInput(std::string_view input) {
  std::string_view text = input;
  const std::size_t newline = input.substr(0, kSenderNameBytes + 1).find('\n');
  if (newline != std::string_view::npos) {
    InRecord.Set(kInSenderName, input.substr(0, newline));
    text = input.substr(newline + 1);
  }
  InRecord.Set(kInText, text);
}

// `found_local_player`: the run got past FindLocalPlayer before the key script ended it.
void CheckState(bool found_local_player) {
  Check(MessageLineCount >= 1 && MessageLineCount <= kMessageLineLimit,
        "MessageLineCount in 1..1000");
  Check(MessageLines.size() == static_cast<std::size_t>(kMessageLineLimit) + 1,
        "MessageLines holds indices 0..1000");

  int pieces = 0;
  for (int r = 1; r <= kBoardRows; ++r) {
    const std::string& row = Board[static_cast<std::size_t>(r)];
    Check(row.size() == static_cast<std::size_t>(kBoardColumns), "every board row 10 cells");
    for (const char cell : row) {
      Check(cell == ' ' || (cell >= '1' && cell <= '4'), "every cell blank or a slot digit");
      if (cell != ' ') ++pieces;
    }
  }
  Check(PieceCount >= 0 && PieceCount <= kBoardCells, "PieceCount in 0..80");
  Check(PieceCount == pieces, "PieceCount is the number of pieces on the board");
  // A piece rests on the bottom row or on another piece.
  for (int r = 1; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardColumns; ++c) {
      Check(Board[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == ' ' ||
                Board[static_cast<std::size_t>(r + 1)][static_cast<std::size_t>(c)] != ' ',
            "no piece above an empty cell");
    }
  }

  Check(PlayerCount >= 0 && PlayerCount <= 4, "PlayerCount in 0..4");
  Check(CurrentPlayer >= 0 && CurrentPlayer <= 4, "CurrentPlayer in 0..4");
  if (found_local_player) {
    Check(CurrentPlayer == 0 ||
              IsLocalUser(PlayerTable.name[static_cast<std::size_t>(CurrentPlayer)]),
          "CurrentPlayer is 0 or the local user's slot");
    Check(PlayerCountText == std::to_string(PlayerCount), "PlayerCountText is PlayerCount");
  }
}

std::size_t Occurrences(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// The text a move from here would send, read back as the next player's copy does: the same
// players and flags, the same board, mode "P". Checked when the text fits its field and none of
// the fields taken over from the input holds a keyword, which would make the reader find a
// section where the writer put none.
void CheckWrittenTextReadsBack() {
  const std::array<std::string, kBoardRows + 1> board = Board;
  const PlayerSlots players = PlayerTable;
  const int count = PlayerCount;
  const std::string text =
      AssembleGameText(OutgoingMessages{BlankMessage(), {}}, MessageLine(kGameDateField),
                       MessageLine(kGameIdentField), "P");
  Check(text.ends_with(":LASTMOVE=" + std::to_string(CurrentColumn) + ":STOP"),
        "the written text ends with the last move and STOP");
  if (text.size() > kInText.width) return;
  for (const std::string_view keyword :
       {kMessKeyword, kPlayKeyword, kGameKeyword, kLastMoveKeyword}) {
    if (Occurrences(text, keyword) != 1) return;
  }

  InRecord.Set(kInText, text);
  SplitMessageText();
  ReadModeLetter();
  Check(ModeLetter == "P", "the written mode letter reads back");
  RestorePlayers();
  for (int s = 1; s <= 4; ++s) {
    const std::size_t slot = static_cast<std::size_t>(s);
    const std::string expected = s <= count ? RightTrimmed(players.name[slot]) : "";
    Check(RightTrimmed(PlayerTable.name[slot]) == expected, "the written players read back");
    if (s <= count)
      Check(PlayerTable.answered[slot] == players.answered[slot], "the written flags read back");
  }
  ClearBoard();
  RestoreBoard();
  Check(Board == board, "the written board reads back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeDrive();
  // No input steers how a pixel is painted: the screen keeps its state without drawing.
  SetPixelsDrawn(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetAllState();
  platform::HeadlessOptions options;
  options.script_text = std::string(kKeyScript);
  options.start_clock = platform::ClockReading{1994, 6, 1, 12.0 * 60 * 60};
  platform::UseBackend(platform::MakeHeadlessBackend(options));
  CommandLineText = kPictureDirectory;

  bool found_local_player = false;
  try {
    SetUpScreen();
    StoreInput(std::string_view(reinterpret_cast<const char*>(data), size));
    SplitMessageText();
    ReadModeLetter();
    RestorePlayers();
    ShowPlayerPanel();
    CopyPage(0, 1);
    FindLocalPlayer();
    found_local_player = true;
    ShowMessagePanel();
    RestoreBoard();
    MarkLastMove();
    CheckState(found_local_player);
    if (CurrentPlayer != 0) {
      CurrentColumn = 1 + static_cast<int>(size % kBoardColumns);
      CheckWrittenTextReadsBack();
    }
  } catch (const ProgramExit&) {
    // The key script ran out: the run ends as a player's would.
  } catch (const FatalError& error) {
    Fail("fatal error: " + error.message + ": " + platform::ShownInMessage(error.path));
  }
  CheckState(found_local_player);
  // Every allocation of the run freed by its end, so that libFuzzer runs an input again for a
  // leak check only when memory really is lost: the backend goes, the message fields give up
  // their strings' storage (a reset keeps it) and the rest is reset.
  platform::UseBackend(nullptr);
  std::vector<std::string>().swap(MessageLines);
  ResetAllState();
  return 0;
}
