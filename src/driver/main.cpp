// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include "driver/platform.h"
#include "driver/run_sequence.h"

int main(int argc, char** argv) {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
  return cavalith::RunConversion(argc, argv);
}
