#pragma once

#include <functional>
#include <string_view>

// A framed list window showing ConfigList (entries 1..100, ConfigListCount of them loaded) ten
// entries at a time: the page layout, numbering, highlight and paging keys that the player
// registry and the mail-system chooser share.

// Draws the window: the rectangle (pixels) filled black, its outline in frameColour and a black
// outline one pixel outside, so the frame stands clear of the picture around it; then title and
// footer in white at their text cells. A row of 0 leaves that line out.
void DrawListFrame(int frameTop, int frameLeft, int frameBottom, int frameRight, int frameColour,
                   std::string_view title, std::string_view footer, int titleRow, int titleColumn,
                   int footerRow, int footerColumn);

inline constexpr int kListPageRows = 10;
inline constexpr int kLastListTop = 90;  // the page of entries 91..100

// Where a screen puts its page, and the colour of an entry that is not highlighted.
struct ListLayout {
  int rowOffset;  // page row i stands on text row i + rowOffset
  int numberColumn;
  int entryColumn;
  int (*entryColour)(int entry);
};

// The page shown, entries top + 1 .. top + 10, and its highlighted row.
struct ListPage {
  int top = 0;      // 0, 10, .., 90
  int current = 1;  // 1..10
  int entry() const { return top + current; }
};

// Each page row: its entry number right-aligned in three columns in white, then the entry in
// yellow when highlighted, else in the screen's colour.
void DrawListPage(const ListLayout& layout, const ListPage& page);

// The key loop over a page already drawn. PgUp and PgDn turn the page (entries 91..100 at the
// most, whatever is loaded) and highlight its first row; Up and Down move the highlight within
// the page, never past the last loaded entry; other extended keys are ignored. Enter returns
// the highlighted entry's number, blank or not; Escape returns 0. Any other key, upper-cased,
// goes to `command`, which may change the page and draw it; then the loop goes on.
int RunListPicker(const ListLayout& layout, ListPage& page,
                  const std::function<void(char key)>& command = {});
