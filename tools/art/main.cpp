// dropline-art OUTDIR [--preview DIR]
// dropline-art --icons ICONDIR SOURCE [--preview DIR]
//
// Draws the game's pictures and writes them as image files into OUTDIR: BOARD.001..004,
// BUBBLE.001..004, the face pictures *.FCE (with NPY.FCE and NPH.FCE) and DREX/CHARS.SET.
// With --icons it draws the program's icon instead: ICONDIR/<N>x<N>/apps/dropline.png for each
// size, as an icon theme lays them out (PNGs of the 16 colours, transparent around the board),
// and SOURCE, a C++ file defining platform::DroplineIcon() with the icon the window shows.
// With --preview it also writes PNGs of the assembled screens (or enlarged icons on a chequered
// background) into DIR for a look at them.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "art.h"
#include "letters.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/font.h"
#include "platform/image_layout.h"
#include "platform/png/png_file.h"
#include "platform/window_icon.h"

namespace {

namespace fs = std::filesystem;

void MakeDirectory(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error)
    throw FatalError{"cannot create directory (" + error.message() + ")", directory.string()};
}

void WriteImageFile(const fs::path& path, const std::vector<std::uint8_t>& data) {
  if (data.size() > platform::kMaxImageFileData)
    throw FatalError{"picture too large for an image file", path.string()};
  platform::WriteFileAtomically(path.string(), platform::MakeImageFile(data));
}

// The picture as the game will see it: encoded and decoded again.
platform::Picture RoundTrip(const platform::Picture& picture) {
  return platform::DecodeImage(platform::EncodeImage(picture)).value();
}

struct Output {
  std::vector<platform::Picture> board_bands;
  std::vector<platform::Picture> bubble_bands;
  std::vector<std::pair<std::string, platform::Picture>> faces;
};

Output WriteAll(const fs::path& out_dir) {
  MakeDirectory(out_dir);
  MakeDirectory(out_dir / "DREX");
  Output output;

  const art::Canvas board = art::DrawBoardScreen();
  const art::Canvas bubble = art::DrawBubbleScreen();
  for (std::size_t i = 0; i < kScreenBands.size(); ++i) {
    const ScreenBand band = kScreenBands[i];
    const std::string suffix = ".00" + std::to_string(i + 1);
    output.board_bands.push_back(board.Cut(0, band.top, board.width(), band.height));
    output.bubble_bands.push_back(bubble.Cut(0, band.top, bubble.width(), band.height));
    WriteImageFile(out_dir / ("BOARD" + suffix), platform::EncodeImage(output.board_bands.back()));
    WriteImageFile(out_dir / ("BUBBLE" + suffix),
                   platform::EncodeImage(output.bubble_bands.back()));
  }

  for (const art::FaceArt& face : art::Faces()) {
    art::Canvas canvas(kFaceWidth, kFaceHeight);
    face.draw(canvas);
    output.faces.emplace_back(face.name, canvas.ToPicture());
    WriteImageFile(out_dir / (face.name + ".FCE"),
                   platform::EncodeImage(output.faces.back().second));
  }

  WriteImageFile(out_dir / "DREX" / "CHARS.SET", art::GlyphSetData());
  return output;
}

// The board screen with faces, names, pieces and a lit turn marker, as during a game.
art::Canvas PreviewGame(const Output& output) {
  art::Canvas screen(art::kScreenWidth, art::kScreenHeight);
  for (std::size_t i = 0; i < kScreenBands.size(); ++i) {
    screen.Draw(RoundTrip(output.board_bands[i]), 0, kScreenBands[i].top);
  }
  const char* const names[4][2] = {
      {"ADA", "LOVELACE"}, {"GRACE", "HOPPER"}, {"ALAN", "TURING"}, {"NOT PLAYING", "AT PRESENT"}};
  const std::size_t faces[4] = {0, 4, 2, output.faces.size() - 2};
  for (std::size_t s = 0; s < kPanelSlots.size(); ++s) {
    const SlotPlaces& slot = kPanelSlots[s];
    screen.Draw(RoundTrip(output.faces[faces[s]].second), slot.face.x, slot.face.y);
    art::DrawSmallText(screen, names[s][0], slot.name.x, slot.name.y, kWhite);
    art::DrawSmallText(screen, names[s][1], slot.name.x, slot.name.y + kNameLineSpacing, kWhite);
  }
  screen.FloodFill(kSlotPlaces[1].marker.x, kSlotPlaces[1].marker.y, kLightRed);
  const int pieces[][3] = {{8, 5, kLightRed}, {8, 6, kYellow}, {7, 5, kLightGreen},
                           {8, 4, kLightRed}, {7, 6, kYellow}, {6, 5, kLightRed}};
  for (const auto& [row, column, colour] : pieces) {
    const ScreenPoint hole = CellCentre(row, column);
    screen.FloodFill(hole.x, hole.y, colour);
  }
  return screen;
}

// The picture as a 4:3 display shows it, `scale` display pixels per pixel across: each pixel
// 480/350 times as tall as wide.
platform::Picture AsDisplayed(const platform::Picture& picture, int scale = 2) {
  const int height = picture.height * scale * 480 / 350;
  platform::Picture shown{picture.width * scale, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      shown.pixels.push_back(picture.At(x / scale, y * 350 / (480 * scale)));
    }
  }
  return shown;
}

void WritePng(const fs::path& dir, const std::string& name, const platform::Picture& picture) {
  platform::WritePng((dir / (name + ".png")).string(), picture);
  platform::WritePng((dir / (name + "-4x3.png")).string(), AsDisplayed(picture));
}

// Text as the game prints it: 8 x 14 cells, each cell blanked to black first.
void PrintAt(art::Canvas& canvas, int row, int column, std::string_view text, int colour) {
  const auto& font = platform::Font8x14();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int left = 8 * (column - 1 + static_cast<int>(i)), top = 14 * (row - 1);
    const auto& glyph = font[static_cast<unsigned char>(text[i])];
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 8; ++x)
        canvas.Set(left + x, top + y, (glyph[y] << x) & 0x80 ? colour : kBlack);
    }
  }
}

void WritePreview(const fs::path& dir, const Output& output) {
  MakeDirectory(dir);
  const art::Canvas game = PreviewGame(output);
  WritePng(dir, "board", game.ToPicture());
  platform::WritePng((dir / "board-corner.png").string(),
                     AsDisplayed(game.Cut(20, 20, 120, 80), 6));
  platform::WritePng((dir / "panel-top.png").string(), AsDisplayed(game.Cut(392, 0, 248, 120), 4));

  // The bubble over the game screen with the tail of slot 2, as the game draws it.
  art::Canvas talk = game;
  for (std::size_t i = 0; i < kScreenBands.size(); ++i) {
    talk.Draw(RoundTrip(output.bubble_bands[i]), 0, kScreenBands[i].top);
  }
  for (int j = 0; j <= 10; ++j) talk.Line(555, 130 + j, 385, 180 + j, kBlack);
  for (int j : {0, 1, 10, 11}) talk.Line(555, 130 + j, 385, 180 + j, kWhite);
  PrintAt(talk, 9, 11, "P R O M P T", kLightGreen);
  PrintAt(talk, 11, 9, "Previous Moves 12", kLightGreen);
  PrintAt(talk, 13, 8, "Hello from the other side of the board,", kLightMagenta);
  PrintAt(talk, 14, 8, "your move was a good one. Mine is better", kLightMagenta);
  PrintAt(talk, 18, 8, "Congratulations GRACE HOPPER", kWhite);
  PrintAt(talk, 21, 8, "Press <ENTER> To Continue.", kWhite);
  WritePng(dir, "bubble", talk.ToPicture());

  // All faces side by side, four to a row.
  constexpr int kGap = 8;
  const int rows = static_cast<int>((output.faces.size() + 3) / 4);
  art::Canvas sheet(4 * (kFaceWidth + kGap) + kGap, rows * (kFaceHeight + kGap + 8) + kGap,
                    kDarkGrey);
  for (std::size_t i = 0; i < output.faces.size(); ++i) {
    const int x = kGap + static_cast<int>(i % 4) * (kFaceWidth + kGap);
    const int y = kGap + static_cast<int>(i / 4) * (kFaceHeight + kGap + 8);
    sheet.Draw(RoundTrip(output.faces[i].second), x, y);
    art::DrawSmallText(sheet, output.faces[i].first, x, y + kFaceHeight + 2, kWhite);
  }
  WritePng(dir, "faces", sheet.ToPicture());
  for (const auto& [name, picture] : output.faces) {
    platform::WritePng((dir / ("face-" + name + ".png")).string(), AsDisplayed(picture, 6));
  }
}

// The file name of the icon at `size` within an icon theme's folder.
fs::path IconPath(const fs::path& theme_dir, int size) {
  const std::string square = std::to_string(size) + "x" + std::to_string(size);
  return theme_dir / square / "apps" / "dropline.png";
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// C++ source defining platform::DroplineIcon() as `icon`: its palette numbers as hex digits,
// a row of the picture a line of the source.
std::string IconSource(const platform::Picture& icon) {
  std::string text =
      "// Made by dropline-art (tools/art/icon.cpp) at build time: the icon the window shows.\n"
      "// Edit the drawing, not this file.\n"
      "#include <cstddef>\n"
      "#include <cstdint>\n"
      "\n"
      "#include \"platform/window_icon.h\"\n"
      "\n"
      "namespace platform {\n"
      "namespace {\n"
      "\n"
      "constexpr int kWidth = " +
      std::to_string(icon.width) + ";\nconstexpr int kHeight = " + std::to_string(icon.height) +
      ";\n"
      "// clang-format off\n"
      "// Palette numbers in hex, row by row; kIconTransparent marks the transparent pixels.\n"
      "constexpr const char* kRows[kHeight] = {\n";
  for (int y = 0; y < icon.height; ++y) {
    text += "    \"";
    for (int x = 0; x < icon.width; ++x) text += kHexDigits[icon.At(x, y)];
    text += "\",\n";
  }
  text +=
      "};\n"
      "// clang-format on\n"
      "\n"
      "std::uint8_t FromHex(char digit) {\n"
      "  return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);\n"
      "}\n"
      "\n"
      "}  // namespace\n"
      "\n"
      "Picture DroplineIcon() {\n"
      "  Picture icon{kWidth, kHeight, {}};\n"
      "  icon.pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);\n"
      "  for (const char* row : kRows) {\n"
      "    for (int x = 0; x < kWidth; ++x) icon.pixels.push_back(FromHex(row[x]));\n"
      "  }\n"
      "  return icon;\n"
      "}\n"
      "\n"
      "}  // namespace platform\n";
  return text;
}

// A picture with its transparent pixels on a chequer of grey squares `check` pixels wide,
// enlarged `scale` times.
platform::Picture OnChequer(const platform::Picture& icon, int scale, int check) {
  platform::Picture shown{icon.width * scale, icon.height * scale, {}};
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const int colour = icon.At(x / scale, y / scale);
      const int chequer = (x / check + y / check) % 2 == 0 ? kLightGrey : kDarkGrey;
      shown.pixels.push_back(
          static_cast<std::uint8_t>(colour == platform::kIconTransparent ? chequer : colour));
    }
  }
  return shown;
}

// Every icon as drawn and enlarged 4 times, on a chequer that shows where it is transparent.
void WriteIconPreview(const fs::path& dir, const std::vector<platform::Picture>& icons) {
  constexpr int kScale = 4;
  constexpr int kCheck = 4;  // pixels of the icon a chequer square covers
  MakeDirectory(dir);
  for (const platform::Picture& icon : icons) {
    const std::string name = "icon-" + std::to_string(icon.width);
    platform::WritePng((dir / (name + ".png")).string(), OnChequer(icon, 1, kCheck));
    platform::WritePng((dir / (name + "-4x.png")).string(),
                       OnChequer(icon, kScale, kCheck * kScale));
  }
}

// Writes the icon at every size into the theme folder and the window's icon as C++ source;
// returns the icons in the order of art::kIconSizes.
std::vector<platform::Picture> WriteIcons(const fs::path& theme_dir, const fs::path& source) {
  std::vector<platform::Picture> icons;
  for (const int size : art::kIconSizes) {
    const fs::path path = IconPath(theme_dir, size);
    MakeDirectory(path.parent_path());
    icons.push_back(art::DrawIcon(size).ToPicture());
    platform::WritePng(path.string(), icons.back(), platform::kIconTransparent);
  }
  if (source.has_parent_path()) MakeDirectory(source.parent_path());
  const std::string text = IconSource(art::DrawIcon(art::kWindowIconSize).ToPicture());
  platform::WriteFileAtomically(
      source.string(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return icons;
}

int Usage() {
  std::fputs(
      "usage: dropline-art OUTDIR [--preview DIR]\n"
      "       dropline-art --icons ICONDIR SOURCE [--preview DIR]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const bool icons = !args.empty() && args[0] == "--icons";
  const std::size_t named = icons ? 3 : 1;  // the arguments before --preview
  const bool preview = args.size() == named + 2 && args[named] == "--preview";
  if (args.size() != named && !preview) return Usage();
  try {
    if (icons) {
      const auto pictures = WriteIcons(fs::path(args[1]), fs::path(args[2]));
      if (preview) WriteIconPreview(fs::path(args[4]), pictures);
    } else {
      const Output output = WriteAll(fs::path(args[0]));
      if (preview) WritePreview(fs::path(args[2]), output);
    }
  } catch (const FatalError& error) {
    std::fprintf(stderr, "dropline-art: %s: %s\n", error.message.c_str(), error.path.c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dropline-art: %s\n", error.what());
    return 1;
  }
  return 0;
}
