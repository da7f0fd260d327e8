#pragma once

// What the sound log ($DROPLINE_SOUND_LOG) holds after each of the two tunes, started in the
// background: the music strings written out by hand as they are to be played.

#include <string>

namespace test_support {

inline const std::string kWinTuneLog =
    "MB\nL16O2CL16CL16CL16CL16EL16AL16GL16EL16CO1L16GL16GL16GL16GO2L16CO1L16AO2L16C\n";
inline const std::string kFullBoardTuneLog =
    "MB\nT90O3L4C+L12C+L16C+L4C+L12EL16DL12DL16C+L12C+L16C+L2C+\n";

}  // namespace test_support
