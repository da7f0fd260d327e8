#include <iostream>
#include <string_view>

#include "driver/driver.h"
#include "driver/help.h"
#include "platform/installed_drive.h"
#include "platform/runner/run_program.h"
#include "platform/window_icon.h"

namespace {

// Prints the text on standard output; status 1 (with a word on standard error) when it could
// not be written, so a failed --help is not reported as success.
int Print(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "dropline: cannot write to standard output" << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") return Print(HelpText());
  if (argc == 2 && std::string_view(argv[1]) == "--version") return Print(VersionText());
  const std::string commandLine = CommandLineTextFrom(argc, argv);
  platform::SetWindowIcon(platform::DroplineIcon());
  return platform::RunProgram([&] {
    platform::ChooseDrive();
    StartUp(commandLine);
  });
}
