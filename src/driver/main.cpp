// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include <new>
#include <string>
#include <vector>

#include "base/platform.h"
#include "driver/run_sequence.h"

namespace {

int Run(int argc, const char* const* argv) {
  cavalith::OpenMissingStandardStreams();
  cavalith::UseBinaryStandardStreams();
  cavalith::IgnoreBrokenPipe();
  cavalith::IgnoreFileSizeLimitSignal();
  // An interruption removes the output file in progress; earlier files of its name stay.
  cavalith::InstallInterruptHandlers();
  return cavalith::RunConversion(argc, argv);
}

}  // namespace

#ifdef _WIN32
// The wide entry: the arguments as the user gave them, whatever their letters, turned into the
// UTF-8 that the program holds every name in.
int wmain(int argc, wchar_t** wide_argv) {
  std::vector<std::string> arguments;
  std::vector<const char*> argv;
  try {
    arguments = cavalith::ArgumentsFromWide(argc, wide_argv);
    argv.push_back("cavalith");
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  argv.push_back(nullptr);
  return Run(static_cast<int>(arguments.size()) + 1, argv.data());
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
