#include "game/driver.h"
#include "platform/program.h"

int main(int argc, char* argv[]) {
  const std::string commandLine = CommandLineTextFrom(argc, argv);
  return platform::RunProgram([&] { StartUp(commandLine); });
}
