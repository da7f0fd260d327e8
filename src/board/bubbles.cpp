/*
 * Paints the speech-bubble pictures band by band, then one slot's tail over them, so ShowBubbles
 * must run before DrawBubbleTail.
 */
#include "board/bubbles.h"

#include <string>

#include "board/board_screen.h"
#include "platform/colours.h"
#include "platform/screen.h"
#include "rules/game_state.h"

namespace {

constexpr std::array<const char*, 4> kBubbleFiles = {"BUBBLE.001", "BUBBLE.002", "BUBBLE.003",
                                                     "BUBBLE.004"};
constexpr int kTailLines = 11;

void TailLine(const BubbleTail& tail, int j, int colour) {
  DrawLine(tail.p.x, tail.p.y + j, tail.q.x, tail.q.y + j, colour);
}

}  // namespace

void ShowBubbles() {
  ImageArray& picture = ZeroedPictureArray();
  for (std::size_t i = 0; i < kBubbleFiles.size(); ++i) {
    // Each load reuses the one array, so a picture must be drawn before the next replaces it.
    LoadImageFile(CommandLineText + kBubbleFiles[i], picture);
    PutImage(0, kScreenBands[i].top, picture, 0);
  }
}

void DrawBubbleTail(int slot) {
  // Checked before the cast, which would turn a negative slot into a huge index.
  if (slot < 1 || slot > 4) return;
  const BubbleTail& tail = kBubbleTails[static_cast<std::size_t>(slot)];
  // Black goes first, over offsets 0 to 10; the white edges then overwrite 0, 1 and 10, leaving 2
  // to 9 black.
  for (int j = 0; j < kTailLines; ++j) TailLine(tail, j, kBlack);
  // The lower white edge lies on the last black line and the line below it.
  for (const int j : {0, 1, kTailLines - 1, kTailLines}) TailLine(tail, j, kWhite);
}
