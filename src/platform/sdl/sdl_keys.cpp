/*
 * Translates an SDL key press into the string a PC keyboard would have given for it. The four
 * plain keys are answered first by a switch; the rest are looked up in a table that pairs SDL keys
 * with scan codes. No state is kept: the Num Lock setting comes with the event itself.
 */
#include "platform/sdl/sdl_keys.h"

#include <array>

#include "platform/keyboard.h"

namespace platform {
namespace {

// clang-format off
// Extended keys: NUL + the PC keyboard's scan code. The keypad gives them with Num Lock off;
// with it on, the keypad types digits, which arrive as text.
struct ExtendedKeyMapping {
  SDL_Scancode scancode;
  bool keypad;
  char scan_code;
};
// The size must equal the number of rows. Spare entries would be all zero and so match
// SDL_SCANCODE_UNKNOWN, which is 0.
constexpr std::array<ExtendedKeyMapping, 21> kExtendedKeys = {{
    {SDL_SCANCODE_F1, false, kScanF1},
    {SDL_SCANCODE_HOME, false, kScanHome},  {SDL_SCANCODE_UP, false, kScanUp},
    {SDL_SCANCODE_PAGEUP, false, kScanPgUp}, {SDL_SCANCODE_LEFT, false, kScanLeft},
    {SDL_SCANCODE_RIGHT, false, kScanRight}, {SDL_SCANCODE_END, false, kScanEnd},
    {SDL_SCANCODE_DOWN, false, kScanDown},  {SDL_SCANCODE_PAGEDOWN, false, kScanPgDn},
    {SDL_SCANCODE_INSERT, false, kScanIns}, {SDL_SCANCODE_DELETE, false, kScanDel},
    {SDL_SCANCODE_KP_7, true, kScanHome},   {SDL_SCANCODE_KP_8, true, kScanUp},
    {SDL_SCANCODE_KP_9, true, kScanPgUp},   {SDL_SCANCODE_KP_4, true, kScanLeft},
    {SDL_SCANCODE_KP_6, true, kScanRight},   {SDL_SCANCODE_KP_1, true, kScanEnd},
    {SDL_SCANCODE_KP_2, true, kScanDown},   {SDL_SCANCODE_KP_3, true, kScanPgDn},
    {SDL_SCANCODE_KP_0, true, kScanIns},   {SDL_SCANCODE_KP_PERIOD, true, kScanDel},
}};
// clang-format on

}  // namespace

std::optional<std::string> KeyStringForKeyDown(const SDL_Keysym& key) {
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return std::string(1, kEnterCode);
    case SDL_SCANCODE_ESCAPE:
      return std::string(1, kEscCode);
    case SDL_SCANCODE_BACKSPACE:
      return std::string(1, kBackspaceCode);
    case SDL_SCANCODE_TAB:
      return std::string(1, kTabCode);
    default:
      break;
  }
  const bool num_lock = (key.mod & KMOD_NUM) != 0;
  for (const ExtendedKeyMapping& extended : kExtendedKeys) {
    if (extended.scancode != key.scancode) continue;
    // With Num Lock on, keypad 7 gives nothing here, because its digit comes as text; otherwise
    // one press would count as both Home and "7".
    if (extended.keypad && num_lock) return std::nullopt;
    return ExtendedKey(extended.scan_code);
  }
  return std::nullopt;
}

}  // namespace platform
