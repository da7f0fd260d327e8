#include "widgets/mail_system_chooser.h"

#include "config/config_file.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "widgets/list_picker.h"

namespace {

// Kind "E" systems stand in light magenta, every other entry (kind "T", blank rows) in magenta.
int MailSystemColour(int entry) {
  return ConfigListKind.at(static_cast<std::size_t>(entry)) == "E" ? kLightMagenta : kMagenta;
}

constexpr ListLayout kMailSystemLayout{6, 7, 11, MailSystemColour};

}  // namespace

std::string SelectMailSystem() {
  LoadMailSystemList();
  CopyPage(1, 0);
  DrawListFrame(30, 45, 260, 585, kWhite, "Select Local or National(Inter) BBS names",
                "Select item from list", 4, 20, 18, 30);
  // The headings stand over the fields of the lines below them.
  SetTextColour(kLightGrey);
  MoveCursor(6, 11);
  PrintText("<Name  > <Format  > <C> <Packer> <UnPack> <Description       >", true);

  ListPage page;
  DrawListPage(kMailSystemLayout, page);
  const int chosen = RunListPicker(kMailSystemLayout, page);

  CopyPage(1, 0);
  return chosen == 0 ? std::string() : ConfigList.at(static_cast<std::size_t>(chosen));
}
