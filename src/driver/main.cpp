// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include "base/platform.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
  // The arguments as the user gave them, whatever their letters, in the UTF-8 that the program
  // holds every name in.
  const char* const* arguments = cavalith::ProgramArguments(argc, argv);
  if (arguments == nullptr) return 1;
  return cavalith::RunConversion(argc, arguments);
}
