#include "board/player_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_geometry.h"
#include "board/board_screen.h"
#include "config/config_file.h"
#include "config/local_user.h"
#include "platform/ega_screen.h"
#include "platform/errors.h"
#include "platform/image_layout.h"
#include "rules/game_state.h"
#include "support/game_test.h"
#include "support/headless_session.h"
#include "support/mail_records.h"
#include "support/play_directory.h"

namespace {

using mail_records::Padded;

// A configuration record: kind, then the text space-padded to 79.
std::string Record(char kind, const std::string& text) {
  return Padded(kind + text, 80);
}
std::string FaceRecord(const std::string& name, const std::string& base) {
  return Record('C', std::string("N") + Padded(name, 25) + base);
}

struct Rect {
  int x, y, w, h;
};

std::vector<int> Pixels(const Rect& r) {
  std::vector<int> pixels;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) pixels.push_back(platform::Screen().Pixel(x, y));
  }
  return pixels;
}

// The face picture of a file as pixels, and the rectangle it covers at a slot corner.
platform::Picture FacePicture(const std::filesystem::path& file) {
  const std::string bytes = test_support::ReadWholeFile(file);
  const std::vector<std::uint8_t> data(bytes.begin() + 7, bytes.end());
  return *platform::DecodeImage(data);
}

std::vector<int> PicturePixels(const platform::Picture& picture) {
  return std::vector<int>(picture.pixels.begin(), picture.pixels.end());
}

ScreenPoint Face(int slot) {
  return kSlotPlaces[static_cast<std::size_t>(slot)].face;
}
ScreenPoint Name(int slot) {
  return kSlotPlaces[static_cast<std::size_t>(slot)].name;
}

// What DrawGlyphText draws for the two name lines of a slot, on a black strip.
std::vector<int> ExpectedName(const std::string& first, const std::string& second, int slot) {
  const auto [x, y] = Name(slot);
  const platform::Page saved = platform::Screen().pages[0];
  DrawLine(x, y, 639, y + 13, kBlack, LineKind::FilledBox);
  DrawGlyphText(first, x, y);
  DrawGlyphText(second, x, y + kNameLineSpacing);
  std::vector<int> pixels = Pixels({x, y, 640 - x, 14});
  platform::Screen().pages[0] = saved;
  return pixels;
}

std::vector<int> ShownName(int slot) {
  const auto [x, y] = Name(slot);
  return Pixels({x, y, 640 - x, 14});
}

class PlayerPanelTest : public test_support::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    SetUpScreen();
  }
  void WriteConfig(const std::string& records) {
    test_support::WriteWholeFile(play_ / "DREX" / "DREX-CFG.DAT", records);
  }
  // Blanks the name strips, so that only what the panel draws is compared.
  static void BlankNameStrips() {
    for (int s = 1; s <= 4; ++s) {
      const auto [x, y] = Name(s);
      DrawLine(x, y, 639, y + 13, kBlack, LineKind::FilledBox);
    }
  }

  test_support::PlayDirectory play_;
  test_support::HeadlessSession session_{""};
};

TEST_F(PlayerPanelTest, NamesOnTwoLinesFacesAndEmptySlots) {
  WriteConfig(FaceRecord("JOHN A SMITH", "") + FaceRecord("JOHN A SMITH", "OWL") +
              FaceRecord("JOHN A SMITH", "CAT") + FaceRecord("BORIS", ""));
  PlayerTable.name[1] = Padded("JOHN A SMITH", 25);
  PlayerTable.name[3] = Padded("BORIS", 25);
  BlankNameStrips();
  ShowPlayerPanel();

  EXPECT_EQ(PlayerTable.takingPart[1], 1);
  EXPECT_EQ(PlayerTable.takingPart[2], 0);
  EXPECT_EQ(PlayerTable.takingPart[3], 1);
  EXPECT_EQ(PlayerTable.takingPart[4], 0);

  // The first face record with a file name wins; a blank one is passed over.
  const platform::Picture owl = FacePicture(play_ / "OWL.FCE");
  EXPECT_EQ(Pixels({Face(1).x, Face(1).y, owl.width, owl.height}), PicturePixels(owl));
  // Empty slots get the empty-slot picture, a player whose records name no file the other.
  const platform::Picture npy = FacePicture(play_ / "NPY.FCE");
  EXPECT_EQ(Pixels({Face(2).x, Face(2).y, npy.width, npy.height}), PicturePixels(npy));
  EXPECT_EQ(Pixels({Face(4).x, Face(4).y, npy.width, npy.height}), PicturePixels(npy));
  const platform::Picture nph = FacePicture(play_ / "NPH.FCE");
  EXPECT_EQ(Pixels({Face(3).x, Face(3).y, nph.width, nph.height}), PicturePixels(nph));

  EXPECT_EQ(ShownName(1), ExpectedName("JOHN", "A SMITH", 1));
  EXPECT_EQ(ShownName(2), ExpectedName("NOT PLAYING", "AT PRESENT", 2));
  EXPECT_EQ(ShownName(3), ExpectedName("BORIS", "", 3));
  EXPECT_EQ(ShownName(4), ExpectedName("NOT PLAYING", "AT PRESENT", 4));
  EXPECT_NE(ShownName(1), ExpectedName("JOHN", "", 1));
}

TEST_F(PlayerPanelTest, ANameStartingWithABlankTakesPartButShowsAsEmpty) {
  PlayerTable.name[2] = Padded(" ZOE", 25);
  BlankNameStrips();
  ShowPlayerPanel();
  EXPECT_EQ(PlayerTable.takingPart[2], 1);
  EXPECT_EQ(ShownName(2), ExpectedName("NOT PLAYING", "AT PRESENT", 2));
  const platform::Picture nph = FacePicture(play_ / "NPH.FCE");
  EXPECT_EQ(Pixels({Face(2).x, Face(2).y, nph.width, nph.height}), PicturePixels(nph));
}

TEST_F(PlayerPanelTest, FacesComeFromTheFaceDirectory) {
  std::filesystem::create_directory(play_ / "FACES");
  std::filesystem::copy_file(play_ / "PIRATE.FCE", play_ / "FACES" / "BOB.FCE");
  std::filesystem::copy_file(play_ / "NPY.FCE", play_ / "FACES" / "NPY.FCE");
  WriteConfig(Record('P', "C:\\FACES\\") + FaceRecord("BOB", "BOB"));
  PlayerTable.name[4] = Padded("BOB", 25);
  ShowPlayerPanel();
  EXPECT_EQ(FaceDirectory, "C:\\FACES\\");
  const platform::Picture pirate = FacePicture(play_ / "PIRATE.FCE");
  EXPECT_EQ(Pixels({Face(4).x, Face(4).y, pirate.width, pirate.height}), PicturePixels(pirate));
}

// A face that cannot be drawn ends the run naming the file. A base name of NUL bytes (a
// configuration written by another program) ends, as DOS ends a name, at the first NUL: what is
// left names the face directory, which is no picture.
TEST_F(PlayerPanelTest, AFaceThatCannotBeDrawnIsFatal) {
  std::filesystem::create_directory(play_ / "FACES");
  struct Case {
    std::string config;
    std::string message;
    std::string path;
  };
  const Case cases[] = {
      {FaceRecord("BOB", "GHOST"), "File not found", "GHOST.FCE"},
      {Record('P', "C:\\FACES\\") + FaceRecord("BOB", std::string(8, '\0')),
       "Path/File access error", "C:\\FACES\\"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.config);
    PlayerTable.name[1] = Padded("BOB", 25);
    try {
      ShowPlayerPanel();
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const FatalError& error) {
      EXPECT_EQ(error.message, c.message);
      EXPECT_EQ(error.path, c.path);
    }
  }
}

TEST_F(PlayerPanelTest, TheLocalUserComesFromTheFirstLocalUserRecord) {
  ReadLocalUserName();
  EXPECT_EQ(LocalUserName, std::string(25, ' '));
  WriteConfig(Record('R', "NSOMEONE") + Record('A', "JOHN A SMITH") + Record('A', "OTHER"));
  ReadLocalUserName();
  EXPECT_EQ(LocalUserName, Padded("JOHN A SMITH", 25));
}

}  // namespace
