#include "widgets/player_registry.h"

#include "config/config_file.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rules/game_state.h"
#include "widgets/line_editor.h"
#include "widgets/list_picker.h"

namespace {

constexpr int kRowOffset = 7;  // page rows 1..10 on text rows 8..17
constexpr int kFieldColumn = 27;
constexpr int kNameColumn = 28;
const std::string kFieldBrackets = "(" + std::string(kNameWidth, ' ') + ")";

int RegistryEntryColour(int /*entry*/) {
  return kLightBlue;
}

constexpr ListLayout kRegistryLayout{kRowOffset, 24, kNameColumn, RegistryEntryColour};

void PrintAt(int row, int column, int colour, std::string_view text) {
  SetTextColour(colour);
  MoveCursor(row, column);
  PrintText(text, true);
}

bool IsBlank(const std::string& entry) {
  return entry == std::string(kNameWidth, ' ');
}

const std::string& Entry(int i) {
  return ConfigList.at(static_cast<std::size_t>(i));
}

// Opens the bracketed field on a page row and lets the user type a name into it. True when a
// name was typed and confirmed with Enter: all spaces, or Escape, write nothing.
bool TypeName(int pageRow, const std::string& start) {
  const int row = pageRow + kRowOffset;
  PrintAt(row, kFieldColumn, kWhite, kFieldBrackets);
  EditLine(row, kNameColumn, kNameWidth, start, 0);
  // The editor leaves its light cyan set: the name stays in it until the page is drawn again.
  MoveCursor(row, kFieldColumn);
  PrintText(" " + EditText + " ", true);
  return !IsBlank(EditText) && EditExit != "EXIT";
}

void DeleteHighlighted(ListPage& page) {
  const int i = page.entry();
  if (IsBlank(Entry(i)) || i > ConfigListCount) return;
  DeletePlayerRecord(ConfigListRecNo.at(static_cast<std::size_t>(i)));
  LoadPlayerList();
  // The highlight follows the list up onto its new last name; row 1 stays where it is.
  if (page.current > 1) {
    if (page.top + page.current > ConfigListCount) page.current = ConfigListCount - page.top;
    if (ConfigListCount == 0) page.current = 1;
  }
  DrawListPage(kRegistryLayout, page);
}

void EditHighlighted(const ListPage& page) {
  const int i = page.entry();
  if (IsBlank(Entry(i))) return;
  const int recNo = ConfigListRecNo.at(static_cast<std::size_t>(i));
  if (TypeName(page.current, Entry(i))) RewritePlayerRecord(recNo, EditText);
  LoadPlayerList();
  DrawListPage(kRegistryLayout, page);
}

// The page row of the first blank entry of the page, or 0.
int FirstBlankRow(const ListPage& page) {
  for (int row = 1; row <= kListPageRows; ++row) {
    if (IsBlank(Entry(page.top + row))) return row;
  }
  return 0;
}

void AddPlayer(ListPage& page) {
  if (ConfigListCount >= kPlayerListLimit) return;
  int target = 1;
  if (ConfigListCount == 0) {
    page.top = 0;
  } else {
    if (ConfigListCount <= page.top) page.top = 0;
    // Entry ConfigListCount + 1 is blank, so the search ends on its page at the latest.
    while ((target = FirstBlankRow(page)) == 0 && page.top < kLastListTop) {
      page.top += kListPageRows;
      DrawListPage(kRegistryLayout, page);
    }
  }
  DrawListPage(kRegistryLayout, page);
  if (target == 0) return;
  // The field opens on the blank row, but the name is appended: it joins the end of the list.
  if (TypeName(target, std::string(kNameWidth, ' '))) AppendPlayerRecord(EditText);
  LoadPlayerList();
  DrawListPage(kRegistryLayout, page);
}

void RegistryCommand(char key, ListPage& page) {
  switch (key) {
    case 'D':
      DeleteHighlighted(page);
      break;
    case 'E':
      EditHighlighted(page);
      break;
    case 'A':
      AddPlayer(page);
      break;
    default:
      break;
  }
}

}  // namespace

std::string SelectPlayer(std::string_view prompt, int playerNo) {
  LoadPlayerList();
  CopyPage(1, 0);
  DrawListFrame(40, 125, 330, 500, kWhite, "Select A Player For New Game",
                "Select Item From List (PG-Up/Down)", 5, 26, 23, 23);
  PrintAt(7, kNameColumn, kLightGrey, "< Player Name           >");
  PrintAt(22, 20, kLightMagenta, prompt);
  PrintAt(19, 24, kWhite, "(A)");
  PrintAt(20, 24, kWhite, "(E)");
  PrintAt(21, 24, kWhite, "(D)");
  PrintAt(19, kNameColumn, kYellow, "Add New Valid Player");
  PrintAt(20, kNameColumn, kYellow, "Edit Existing Player");
  PrintAt(21, kNameColumn, kYellow, "Delete Existing Player");

  ListPage page;
  DrawListPage(kRegistryLayout, page);
  const int chosen =
      RunListPicker(kRegistryLayout, page, [&page](char key) { RegistryCommand(key, page); });

  CopyPage(1, 0);
  PlayerTable.answered.at(static_cast<std::size_t>(playerNo)) = "Y";
  return chosen == 0 ? std::string() : Entry(chosen).substr(0, kNameWidth);
}
