#include "board/player_panel.h"

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "config/config_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "rules/game_state.h"

namespace {

void DrawFace(const std::string& path, const SlotPlaces& slot) {
  ImageArray& face = ZeroedPictureArray();
  LoadImageFile(path, face);
  PutImage(slot.face.x, slot.face.y, face, 0);
}

// The face entry of the list for this name: its base name, or "" when none has one.
std::string FaceBaseName(const std::string& name) {
  for (int i = 1; i <= ConfigListCount; ++i) {
    const FixedRecord entry(ConfigList[static_cast<std::size_t>(i)], kFaceEntryWidth);
    if (entry.Get(kFaceEntryName) != name) continue;
    const std::string base = entry.Get(kFaceEntryBaseName);
    if (!base.empty()) return base;
  }
  return "";
}

}  // namespace

void ShowPlayerPanel() {
  LoadFaceDirectory();
  LoadFaceList();
  for (int s = 1; s <= 4; ++s) {
    const SlotPlaces& slot = kSlotPlaces[static_cast<std::size_t>(s)];
    const std::string n = RightTrimmed(PlayerTable.name[static_cast<std::size_t>(s)]);
    PlayerTable.takingPart[static_cast<std::size_t>(s)] = n.empty() ? 0 : 1;

    const std::size_t space = n.find(' ');
    std::string first_line = space == std::string::npos ? n : n.substr(0, space);
    std::string second_line = space == std::string::npos ? "" : n.substr(space + 1);

    const std::string base = FaceBaseName(n);
    if (!base.empty()) {
      DrawFace(FaceDirectory + base + ".FCE", slot);
    } else {
      DrawFace(FaceDirectory + (n.empty() ? "NPY.FCE" : "NPH.FCE"), slot);
    }

    // A name that begins with a blank has an empty first word and shows as an empty slot,
    // although it takes part: kept as the game always showed it.
    if (RightTrimmed(first_line).empty()) {
      first_line = "NOT PLAYING";
      second_line = "AT PRESENT";
    }
    DrawGlyphText(first_line, slot.name.x, slot.name.y);
    DrawGlyphText(second_line, slot.name.x, slot.name.y + kNameLineSpacing);
  }
}
