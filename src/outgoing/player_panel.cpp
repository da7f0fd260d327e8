#include "outgoing/player_panel.h"

#include <array>
#include <string_view>

#include "config/config_file.h"
#include "game/board_screen.h"
#include "game/game_state.h"
#include "platform/screen.h"

std::string LocalUserName(kNameWidth, ' ');

namespace {

struct SlotPlaces {
  int face_x, face_y;
  int name_x, name_y;  // first line; the second is 7 pixels lower
};

// clang-format off
// Top-left corners of each slot's face picture and name.
constexpr std::array<SlotPlaces, 5> kSlot = {{
    {0, 0, 0, 0},
    {405, 2, 510, 57}, {543, 75, 420, 157}, {405, 173, 510, 226}, {543, 245, 420, 327},
}};
// clang-format on

constexpr int kNameLineSpacing = 7;

std::string RightTrimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

void DrawFace(const std::string& path, const SlotPlaces& slot) {
  ImageArray face(kPictureArrayWords);
  LoadImageFile(path, face);
  PutImage(slot.face_x, slot.face_y, face, 0);
}

// The face entry of the list for this name: its base name, or "" when none has one.
std::string FaceBaseName(const std::string& name) {
  for (int i = 1; i <= ConfigListCount; ++i) {
    const std::string& entry = ConfigList[static_cast<std::size_t>(i)];
    if (RightTrimmed(std::string_view(entry).substr(0, kNameWidth)) != name) continue;
    const std::string base = RightTrimmed(entry.size() > 26 ? entry.substr(26, 8) : "");
    if (!base.empty()) return base;
  }
  return "";
}

}  // namespace

void ShowPlayerPanel() {
  LoadFaceDirectory();
  LoadFaceList();
  for (int s = 1; s <= 4; ++s) {
    const SlotPlaces& slot = kSlot[static_cast<std::size_t>(s)];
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
    DrawGlyphText(first_line, slot.name_x, slot.name_y);
    DrawGlyphText(second_line, slot.name_x, slot.name_y + kNameLineSpacing);
  }
}

void ReadLocalUserName() {
  LocalUserName = ReadFirstRecordText('A');
}
