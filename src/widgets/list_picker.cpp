/*
 * Draws a framed window and runs a blocking key loop over ConfigList in pages of ten. The caller
 * owns the ListPage and draws it first; RunListPicker then updates that same object from the keys,
 * redraws it, and returns an entry number or 0. Other single keys go to the caller's command.
 */
#include "widgets/list_picker.h"

#include <string>

#include "config/config_file.h"
#include "platform/colours.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

void DrawListFrame(int frameTop, int frameLeft, int frameBottom, int frameRight, int frameColour,
                   std::string_view title, std::string_view footer, int titleRow, int titleColumn,
                   int footerRow, int footerColumn) {
  DrawLine(frameLeft, frameTop, frameRight, frameBottom, kBlack, LineKind::FilledBox);
  DrawLine(frameLeft, frameTop, frameRight, frameBottom, frameColour, LineKind::Box);
  DrawLine(frameLeft - 1, frameTop - 1, frameRight + 1, frameBottom + 1, kBlack, LineKind::Box);
  SetTextColour(kWhite, kBlack);
  if (titleRow != 0) {
    MoveCursor(titleRow, titleColumn);
    PrintText(title, true);
  }
  if (footerRow != 0) {
    MoveCursor(footerRow, footerColumn);
    PrintText(footer, true);
  }
}

void DrawListPage(const ListLayout& layout, const ListPage& page) {
  for (int i = 1; i <= kListPageRows; ++i) {
    const int entry = page.top + i;
    SetTextColour(kWhite);
    MoveCursor(i + layout.rowOffset, layout.numberColumn);
    PrintNumberUsing("###", entry);
    SetTextColour(i == page.current ? kYellow : layout.entryColour(entry));
    MoveCursor(i + layout.rowOffset, layout.entryColumn);
    PrintText(ConfigList.at(static_cast<std::size_t>(entry)), true);
  }
}

int RunListPicker(const ListLayout& layout, ListPage& page,
                  const std::function<void(char key)>& command) {
  for (;;) {
    std::string key;
    while (key.empty()) key = PollKey();
    key = UpperCaseKey(std::move(key));

    if (key.size() >= 2) {
      switch (key.back()) {
        case platform::kScanPgUp:
          // top moves in tens from 0, so a page turned back never goes below 0. On the first page
          // the highlight stays where it is.
          if (page.top > 1) {
            page.top -= kListPageRows;
            page.current = 1;
          }
          DrawListPage(layout, page);
          break;
        case platform::kScanPgDn:
          // From 80 the page turns to 90, entries 91..100; there PgDn changes nothing.
          if (page.top < kLastListTop) {
            page.top += kListPageRows;
            page.current = 1;
          }
          DrawListPage(layout, page);
          break;
        case platform::kScanUp:
          if (page.current > 1) {
            --page.current;
            DrawListPage(layout, page);
          }
          break;
        case platform::kScanDown:
          // With 13 entries loaded, row 3 of the second page is entry 13, and Down stops there.
          if (page.current < kListPageRows && page.entry() < ConfigListCount) {
            ++page.current;
            DrawListPage(layout, page);
          }
          break;
        default:
          break;
      }
    } else if (key == kEnterKey) {
      return page.entry();
    } else if (key == kEscKey) {
      // 0 cannot be mistaken for a choice, since entry numbers start at 1.
      return 0;
    } else if (command) {
      command(key[0]);
    }
  }
}
