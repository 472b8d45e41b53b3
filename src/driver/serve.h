// The preview for cave authors: the outputs of a run served to a browser on 127.0.0.1, converted
// again whenever an input is saved, the open pages loading themselves again, and the findings
// of the check on every page.
#ifndef CAVALITH_DRIVER_SERVE_H_
#define CAVALITH_DRIVER_SERVE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "driver/run_start.h"

namespace cavalith {

// What `cavalith --serve [--port N] NAME...` asks for.
struct ServeRequest {
  uint16_t Port = 8000;  // 0: any free port
  std::vector<std::string> Names;
};

// Reads the arguments after "--serve" into request; false when they are none: no NAME, or a
// "--port" without a whole number of at most 65535 after it.
bool ReadServeRequest(const std::vector<std::string>& arguments, ServeRequest& request);

// The usage text of the preview, shown for a mistake in its arguments.
extern const char* const kServeUsageText;

// Runs the preview: the arguments are those after "--serve". Listens on 127.0.0.1 at the port
// (a port that cannot be had raises error 44, naming it), converts as a run of one cave file
// or, for several names or a folder, as a collection would, then writes "Serving
// http://127.0.0.1:PORT/ (Ctrl+C ends)" and serves the outputs until the process is
// interrupted, converting again after every change of an input. Returns 2 for a mistake in the
// arguments (with the usage text).
int RunServe(const std::vector<std::string>& arguments, Console& console,
             const RunEnvironment& environment);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_SERVE_H_
