#include <iostream>
#include <string>

#include "driver/driver.h"
#include "driver/help.h"
#include "platform/installed_drive.h"
#include "platform/runner/run_program.h"
#include "platform/shown_text.h"
#include "platform/window_icon.h"

namespace {

// The status of a command line that asks for no option the program has.
constexpr int kUsageErrorStatus = 2;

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
  const Arguments arguments = ReadArguments(argc, argv);
  switch (arguments.ask) {
    case Arguments::Ask::kHelp:
      return Print(HelpText());
    case Arguments::Ask::kVersion:
      return Print(VersionText());
    case Arguments::Ask::kUsageError:
      std::cerr << "dropline: unknown option " << platform::ShownInMessage(arguments.refused)
                << "\n"
                << UsageText() << std::flush;
      return kUsageErrorStatus;
    case Arguments::Ask::kPlay:
      break;
  }
  platform::SetWindowIcon(platform::DroplineIcon());
  return platform::RunProgram([&] {
    platform::ChooseDrive();
    StartUp(arguments.commandLine, arguments.mute);
  });
}
