// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "driver/run_sequence.h"

namespace {

int Run(const std::vector<std::string>& arguments) {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
  cavalith::StandardConsole console;
  return cavalith::RunConversion(arguments, console, cavalith::ProcessEnvironment());
}

}  // namespace

#ifdef _WIN32
// The wide entry: the arguments as the user gave them, whatever their letters, turned into the
// UTF-8 that the program holds every name in.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments;
  try {
    arguments = cavalith::ArgumentsFromWide(argc, wide_argv);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return Run(arguments);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  try {
    arguments.assign(argv + 1, argv + argc);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return Run(arguments);
}
#endif
