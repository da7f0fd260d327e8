#pragma once

// Where an installed game keeps its files when nobody says where.
namespace platform {

// Chooses the drive the run works on. DROPLINE_DRIVE, when set, is the drive; otherwise the
// current directory is, when it holds the board pictures (the build's play directory, or a
// folder the player set up). Otherwise an installed game uses the user's drive: made on the
// first run with its DREX directory and a link to each shipped picture in the data directory
// (<prefix>/share/dropline/data) that it does not hold yet, and the run goes on in it. A picture
// the player put there stays, and the install never writes into the drive, so what the player
// keeps there outlives a reinstall and nothing is written anywhere else. A drive made by an
// earlier version, which kept the shipped pictures in <prefix>/share/dropline, is brought up to
// date: its links into that place, links that lead nowhere, and the copies installed into the
// drive itself that still hold the shipped bytes become links to the data directory. Faults
// are FatalErrors with the DOS message and the path.
void ChooseDrive();

}  // namespace platform
