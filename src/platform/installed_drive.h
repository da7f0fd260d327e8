#pragma once

// Where an installed game keeps its files when nobody says where.
namespace platform {

// Chooses the drive the run works on. DROPLINE_DRIVE, when set, is the drive; otherwise the
// current directory is, when it holds the board pictures (the build's play directory, or a
// folder the player set up). Otherwise an installed game uses the user's drive: made on the
// first run with its DREX directory and a link to each shipped picture that it does not hold
// yet (a picture the player put there stays), and the run goes on in it, so the configuration
// file outlives a reinstall and nothing is written anywhere else. Faults are FatalErrors with
// the DOS message and the path.
void ChooseDrive();

}  // namespace platform
