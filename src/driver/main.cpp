// Cavalith: turns the caves of a BDCFF cave file into BMP pictures and an HTML page.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "driver/run_sequence.h"

namespace {

// Gives each of standard input, output and error that the program was started without the
// null device. Otherwise the first file the run opens (the log) would take the place of the
// missing stream, and the console's lines would land in the log or the waits read from a file.
void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd != fd && null_fd >= 0) close(null_fd);  // fd was open after all
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenMissingStandardStreams();
  // A console that cannot be written, such as a pipe whose reader has gone, goes unnoticed like
  // every failed console write: it must not end the run.
  std::signal(SIGPIPE, SIG_IGN);
  return cavalith::RunConversion(argc, argv);
}
