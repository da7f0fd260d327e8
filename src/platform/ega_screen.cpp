/*
 * Holds the one screen, built on the first Screen() call.
 */
#include "platform/ega_screen.h"

namespace platform {

EgaScreen& Screen() {
  static EgaScreen screen;
  return screen;
}

}  // namespace platform
