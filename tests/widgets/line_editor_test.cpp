/*
 * Drives the one-line text editor with scripted keys and checks the text and exit word it leaves,
 * the field as drawn while it waits, and the field after it ends. Two tables hold the cases, and a
 * loop over each starts a new HeadlessSession per row before calling EditLine, because the session
 * supplies the keys. EditLine hands its outcome back through the shared EditText and EditExit, so
 * they are read straight after the call, before another edit overwrites them.
 */
#include "widgets/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_test.h"
#include "support/headless_session.h"

namespace {

using test_support::HeadlessSession;

// Row and column count from 1: a five-cell field at column 20 covers columns 20 to 24.
constexpr int kRow = 23;
constexpr int kColumn = 20;
// Code page 437's full block. It has to stand above kScreenCases, which builds strings from it at
// start-up: constants in one source file are initialised in the order they are defined.
const std::string kBlock(1, static_cast<char>(219));

using LineEditorTest = test_support::GameTest;

struct EditCase {
  const char* what;
  std::string text;
  // Cells in the field. The row with 0 expects one cell, so typing XY there leaves "Y": the second
  // letter overwrites the first at the sole position.
  int width;
  // A number, not a flag: 1 keeps lower case, while the row with 2 still turns abc into ABC.
  int lowerCaseAllowed;
  std::string script;  // key script lines; the editor must end within it
  std::string editText;
  // Left empty by rows that end with Enter; the Esc row expects "EXIT" and still gets its typed
  // text.
  std::string editExit = "";
};

// clang-format off
const EditCase kEditCases[] = {
    {"empty text is a line of spaces", "", 5, 0, "key Enter", "     "},
    {"shorter text is padded", "AB", 5, 0, "key Enter", "AB   "},
    {"a width below 1 is one cell", "", 0, 0, "type XY\nkey Enter", "Y"},
    {"longer text is cut", "ABCDEFG", 5, 0, "key Enter", "ABCDE"},
    {"lower case stored as capitals", "", 6, 0, "type ab1Z.\nkey Enter", "AB1Z. "},
    {"lower case kept when allowed", "", 6, 1, "type ab1Z.\nkey Enter", "ab1Z. "},
    {"a to z when allowed", "", 3, 1, "type `az\nkey Enter", "az "},
    {"only 1 allows lower case", "", 3, 2, "type abc\nkey Enter", "ABC"},
    {"overwrite replaces and moves on", "HELLO", 5, 0, "key Right\ntype XY\nkey Enter", "HXYLO"},
    {"insert shifts the rest right", "AB   ", 5, 0, "key Ins\ntype X\nkey Enter", "XAB  "},
    {"insert on a full line drops the last", "HELLO", 5, 0, "key Ins\nkey Right\ntype X\nkey Enter", "HXELL"},
    {"Ins twice is overwrite again", "HELLO", 5, 0, "key Ins\nkey Ins\ntype X\nkey Enter", "XELLO"},
    {"last position, overwrite: stays there", "HELLO", 5, 0, "key End\ntype XY\nkey Enter", "HELLY"},
    {"last position, insert: replaces", "HELLO", 5, 0, "key Ins\nkey End\ntype XY\nkey Enter", "HELLY"},
    {"insert up to the last position", "ABCDE", 5, 0, "key Ins\ntype VWXYZ\nkey Enter", "VWXYZ"},
    {"Right stops at the last position", "", 3, 0, "key Right\nkey Right\nkey Right\nkey Right\ntype X\nkey Enter", "  X"},
    {"End on blanks keeps the cursor", "     ", 5, 0, "key Right\nkey Right\nkey End\ntype X\nkey Enter", "  X  "},
    {"End after two letters goes to 3", "AB   ", 5, 0, "key End\ntype X\nkey Enter", "ABX  "},
    {"End skips inner spaces", "A B  ", 5, 0, "key End\ntype X\nkey Enter", "A BX "},
    {"End on a full line goes to the last", "ABCDE", 5, 0, "key End\ntype X\nkey Enter", "ABCDX"},
    {"Home goes to 1", "ABCDE", 5, 0, "key End\nkey Home\ntype X\nkey Enter", "XBCDE"},
    {"Del closes the gap", "ABCDE", 5, 0, "key Right\nkey Del\nkey Enter", "ACDE "},
    {"Del keeps the cursor", "ABCDE", 5, 0, "key Right\nkey Del\ntype X\nkey Enter", "AXDE "},
    {"Del at the last position blanks it", "ABCDE", 5, 0, "key End\nkey Del\nkey Enter", "ABCD "},
    {"Backspace removes the one before", "ABCDE", 5, 0, "key Right\nkey Right\nkey Backspace\ntype X\nkey Enter", "AXDE "},
    {"Backspace in insert mode too", "ABCDE", 5, 0, "key Ins\nkey Right\nkey Right\nkey Backspace\ntype X\nkey Enter", "AXCDE"},
    {"Backspace at 1 does nothing", "ABCDE", 5, 0, "key Backspace\nkey Enter", "ABCDE"},
    {"Backspace and Left at 1 keep the cursor", "ABCDE", 5, 0, "key Backspace\nkey Left\ntype X\nkey Enter", "XBCDE"},
    {"Left moves back", "ABCDE", 5, 0, "key End\nkey Left\ntype X\nkey Enter", "ABCXE"},
    {"other extended keys are ignored", "ABCDE", 5, 0, "key Up\nkey Down\nkey PgUp\nkey PgDn\ntype X\nkey Enter", "XBCDE"},
    {"quote, colon and backquote refused", "", 5, 1, "type \":`a\nkey Enter", "a    "},
    {"control characters refused", "", 5, 1, "key Tab\nkey \x01\nkey \x1f\nkey \x7f\ntype a\nkey Enter", "a    "},
    {"characters from 128 refused", "", 5, 1, "key \x80\nkey \x82\nkey \xdb\nkey \xff\ntype a\nkey Enter", "a    "},
    {"every accepted character", "", 34, 0, "type !#~$%^&*()-=_+[]{};'@,./<>?|\\ AZ09\nkey Enter", "!#~$%^&*()-=_+[]{};'@,./<>?|\\ AZ09"},
    {"Esc keeps the typed text", "", 5, 0, "type AB\nkey Esc", "AB   ", "EXIT"},
    {"a name field of 25", "", 25, 0, "type anna\nkey Enter", "ANNA                     "},
};
// clang-format on

TEST_F(LineEditorTest, KeySequences) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.what);
    HeadlessSession session(c.script + "\n");
    // A value the editor must replace. Without it, the "" left by the row before would hide an
    // EditLine that forgot to clear the exit on Enter.
    EditExit = "not set";
    // Running out of keys ends the program by an exception; caught here, it fails this row and the
    // loop goes on to the next.
    EXPECT_NO_THROW(EditLine(kRow, kColumn, c.width, c.text, c.lowerCaseAllowed));
    EXPECT_EQ(EditText, c.editText);
    EXPECT_EQ(EditExit, c.editExit);
  }
}

// Both edits draw on one session: the first takes Esc, the second Enter, so "EXIT" from the first
// must not survive the second.
TEST_F(LineEditorTest, EnterAfterAnEscapedEditClearsTheExit) {
  HeadlessSession session("key Esc\nkey Enter\n");
  EditLine(kRow, kColumn, 5, "", 0);
  EXPECT_EQ(EditExit, "EXIT");
  EditLine(kRow, kColumn, 5, "", 0);
  EXPECT_EQ(EditExit, "");
}

// The field as shown while the editor waits for the next key: its text and the ink of each
// cell (0 for a blank cell). The whole row is compared, so nothing may spill out of the field.
struct ScreenCase {
  const char* what;
  std::string text;
  // Whole script lines, each with its newline, because the shot line is appended directly. Empty
  // means the field as first drawn.
  std::string keys;
  std::string shown;
  std::vector<int> inks;
};

// clang-format off
const ScreenCase kScreenCases[] = {
    {"blank field: yellow block at 1", "", "", kBlock + "    ", {14, 0, 0, 0, 0}},
    {"overwrite: yellow character", "ABC", "", "ABC  ", {14, 11, 11, 0, 0}},
    {"insert: light red character", "ABC", "key Ins\n", "ABC  ", {12, 11, 11, 0, 0}},
    {"insert on a blank: yellow block", "ABC", "key Ins\nkey End\n", "ABC" + kBlock + " ", {11, 11, 11, 14, 0}},
    {"old cursor removed", "ABC", "key Right\n", "ABC  ", {11, 14, 11, 0, 0}},
    {"typed at the last position", "ABCDE", "key End\ntype X\n", "ABCDX", {11, 11, 11, 11, 14}},
    {"Del redraws the line", "ABCDE", "key Del\n", "BCDE ", {14, 11, 11, 11, 0}},
};
// clang-format on

std::string FieldRow(const std::string& field) {
  // 19 blanks, the field, then blanks up to column 80: for five cells 80 - 20 + 1 - 5 = 56. The
  // field may have at most 61 characters, as the unsigned subtraction would wrap beyond that.
  return std::string(kColumn - 1, ' ') + field + std::string(80 - kColumn + 1 - field.size(), ' ');
}

TEST_F(LineEditorTest, CursorAndTextOnScreen) {
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.what);
    const std::string shot = test_support::ShotPath("field");
    // The shot is taken after the row's keys and before Enter, while the cursor is still drawn.
    HeadlessSession session(c.keys + "shot " + shot + "\nkey Enter\n");
    EditLine(kRow, kColumn, 5, c.text, 0);
    const platform::Page page = test_support::ReadShot(shot);
    EXPECT_EQ(test_support::RowText(page, kRow), FieldRow(c.shown));
    std::vector<int> inks;
    for (int i = 0; i < 5; ++i) inks.push_back(test_support::CellInk(page, kRow, kColumn + i));
    EXPECT_EQ(inks, c.inks);
  }
}

TEST_F(LineEditorTest, FinishShowsTheTextInLightCyanWithoutCursor) {
  for (const char* end : {"key Enter\n", "key Esc\n"}) {
    SCOPED_TRACE(end);
    // Insert mode puts the light red cursor on the A first, so both ways out have to repaint that
    // cell.
    HeadlessSession session(std::string("key Ins\n") + end);
    EditLine(kRow, kColumn, 5, "ABC", 0);
    EXPECT_EQ(test_support::RowText(kRow), FieldRow("ABC  "));
    // Three cells suffice: the two padding cells are blank and have no ink to compare.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test_support::CellInk(kRow, kColumn + i), 11);
  }
}

}  // namespace
