// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "driver/run_sequence.h"

namespace {

void PrepareProcess() {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
}

}  // namespace

#ifdef _WIN32
// The wide entry: the arguments as the user gave them, whatever their letters, turned into the
// UTF-8 that the program holds every name in.
int wmain(int argc, wchar_t** wide_argv) {
  PrepareProcess();
  cavalith::StandardConsole console;
  return cavalith::RunProcess(console,
                              [&] { return cavalith::ArgumentsFromWide(argc, wide_argv); });
}
#else
int main(int argc, char** argv) {
  PrepareProcess();
  cavalith::StandardConsole console;
  return cavalith::RunProcess(console,
                              [&] { return std::vector<std::string>(argv + 1, argv + argc); });
}
#endif
