/*
 * Runs a blocking key loop over one fixed-width field. EditLine loads the text into EditText,
 * passes each key to HandleExtendedKey or TypeCharacter, or deals with Backspace, Esc and Enter
 * itself, and leaves the outcome in EditText and EditExit. The text is shared state, while cursor,
 * mode and colour travel in a local Field. Between keys EditText is exactly field.width characters
 * long and the cursor lies in 1..width; the helpers index the string on the strength of that, so
 * an edit must restore both before it redraws.
 */
#include "widgets/line_editor.h"

#include <algorithm>
#include <string>

#include "platform/colours.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

std::string EditText;
std::string EditExit;

namespace {

using platform::kScanDel;
using platform::kScanEnd;
using platform::kScanHome;
using platform::kScanIns;
using platform::kScanLeft;
using platform::kScanRight;

// A space has no foreground pixels to colour, so the cursor on a blank is drawn as this solid
// block instead.
constexpr char kFullBlock = static_cast<char>(219);

constexpr int kTextColour = kLightCyan;
constexpr int kOverwriteCursorColour = kYellow;
constexpr int kInsertCursorColour = kLightRed;
constexpr int kBlankCursorColour = kYellow;

// The punctuation a field may hold. Never the double quote, the colon or the backquote: the
// text ends up in ":"-separated game messages.
constexpr std::string_view kAcceptedPunctuation = "!#~$%^&*()-=_+[]{};'@,./<>?|\\/";

bool IsAccepted(char ch, bool lowerCaseAllowed) {
  if (ch >= 'A' && ch <= 'Z') return true;
  if (ch >= '0' && ch <= '9') return true;
  if (ch == ' ') return true;
  if (lowerCaseAllowed && ch >= 'a' && ch <= 'z') return true;
  return kAcceptedPunctuation.find(ch) != std::string_view::npos;
}

// The cursor counts from 1: the character under it is EditText[cursor - 1], shown in text cell
// column + cursor - 1.
struct Field {
  int row;
  int column;
  int width;
  int cursor = 1;  // 1..width
  bool insert = false;
  int cursorColour = kOverwriteCursorColour;
};

// Also wipes the old cursor.
void ShowText(const Field& field) {
  SetTextColour(kTextColour, kBlack);
  MoveCursor(field.row, field.column);
  PrintText(EditText, true);
}

// A blank position shows a yellow block in both modes.
void ShowCursor(const Field& field) {
  const char ch = EditText[static_cast<std::size_t>(field.cursor - 1)];
  SetTextColour(ch != ' ' ? field.cursorColour : kBlankCursorColour, kBlack);
  MoveCursor(field.row, field.column + field.cursor - 1);
  PrintText(std::string(1, ch != ' ' ? ch : kFullBlock), true);
}

void Redisplay(const Field& field) {
  ShowText(field);
  ShowCursor(field);
}

void HandleExtendedKey(Field& field, char scanCode) {
  const std::size_t at = static_cast<std::size_t>(field.cursor - 1);
  switch (scanCode) {
    case kScanHome:
      field.cursor = 1;
      Redisplay(field);
      break;
    case kScanEnd: {
      // With "AB" in a field of 5, last is 1 and the cursor goes to 3, the blank after the text; a
      // full field stops at its width. An all-blank field leaves the cursor where it is.
      const std::size_t last = EditText.find_last_not_of(' ');
      if (last != std::string::npos) {
        field.cursor = std::min(static_cast<int>(last) + 2, field.width);
      }
      Redisplay(field);
      break;
    }
    case kScanLeft:
      if (field.cursor > 1) {
        --field.cursor;
        Redisplay(field);
      }
      break;
    case kScanRight:
      if (field.cursor < field.width) {
        ++field.cursor;
        Redisplay(field);
      }
      break;
    case kScanDel:
      // The added space keeps the length at the field width. On the last cell at + 1 equals the
      // size, for which substr gives an empty string rather than throwing.
      EditText = EditText.substr(0, at) + EditText.substr(at + 1) + " ";
      Redisplay(field);
      break;
    case kScanIns:
      field.insert = !field.insert;
      field.cursorColour = field.insert ? kInsertCursorColour : kOverwriteCursorColour;
      Redisplay(field);
      break;
    default:
      break;
  }
}

void TypeCharacter(Field& field, char ch) {
  const std::size_t at = static_cast<std::size_t>(field.cursor - 1);
  // On the last cell there is nothing left to push right, so insert mode falls through to
  // overwriting.
  if (field.insert && field.cursor < field.width) {
    EditText.insert(at, 1, ch);
    EditText.resize(static_cast<std::size_t>(field.width));  // the last character falls off
    ++field.cursor;
    Redisplay(field);
    return;
  }
  EditText[at] = ch;
  if (field.cursor < field.width) {
    ++field.cursor;
    Redisplay(field);
  } else {
    // The cursor cannot advance, so only its own cell needs drawing; further typing keeps
    // replacing this character.
    ShowCursor(field);
  }
}

}  // namespace

void EditLine(int row, int column, int width, std::string_view text, int lowerCaseAllowed) {
  Field field{row, column, std::max(width, 1)};
  const auto fieldWidth = static_cast<std::size_t>(field.width);
  EditText = std::string(text);
  EditText.resize(fieldWidth, ' ');  // an empty text becomes a line of spaces
  Redisplay(field);

  const bool keepCase = lowerCaseAllowed == 1;
  for (;;) {
    std::string key = PollKey();
    if (key.empty()) continue;
    if (!keepCase) key = UpperCaseKey(std::move(key));

    if (key.size() >= 2) {
      HandleExtendedKey(field, key.back());
      continue;
    }
    const char ch = key[0];
    if (IsAccepted(ch, keepCase)) {
      TypeCharacter(field, ch);
    } else if (ch == kBackspaceCode) {
      if (field.cursor > 1) {
        const std::size_t at = static_cast<std::size_t>(field.cursor - 1);
        // Takes out the character left of the cursor: "ABC" with the cursor on 3 gives at = 2, so
        // "A" + "C" + " ".
        EditText = EditText.substr(0, at - 1) + EditText.substr(at) + " ";
        --field.cursor;
        Redisplay(field);
      }
    } else if (ch == kEscCode) {
      EditExit = "EXIT";
      break;
    } else if (ch == kEnterCode) {
      EditExit = "";
      break;
    }
  }
  // Draws the text once more without a cursor, so no cursor cell stays behind on the screen.
  ShowText(field);
}

void ResetWidgetState() {
  EditText.clear();
  EditExit.clear();
}
