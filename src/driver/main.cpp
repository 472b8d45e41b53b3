// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
  cavalith::StandardConsole console;
  return cavalith::RunProcess(console, [&] {
    // The arguments as the user gave them, whatever their letters, in the UTF-8 that the
    // program holds every name in.
    int count = argc;
    const char* const* arguments = cavalith::ProgramArguments(count, argv);
    if (arguments == nullptr) throw std::bad_alloc();
    return std::vector<std::string>(arguments + 1, arguments + count);
  });
}
