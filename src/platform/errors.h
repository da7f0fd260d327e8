#pragma once

#include <string>

// The two ways a run ends early. Procedures that "never return" throw one of these; the program
// runner (program.h) and the tests catch them.

// A normal end: EndProgram, Esc at a prompt box, a closed window, an exhausted key script.
struct ProgramExit {
  int status = 0;
};

// A failed service: the DOS-style message ("File not found", "Disk full", ...) and the file it
// concerns (empty where no file is involved). Printed as "dropline: <message>: <path>".
struct FatalError {
  std::string message;
  std::string path;
};
