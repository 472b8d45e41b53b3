// The program's entry: the run sequence of a conversion, the banner, the file name.
#ifndef CAVALITH_DRIVER_RUN_SEQUENCE_H_
#define CAVALITH_DRIVER_RUN_SEQUENCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "driver/run_start.h"

namespace cavalith {

// The environment of the running process: its installed data folder, the processors it may
// use, its console.
RunEnvironment ProcessEnvironment();

// The program's run in its process: holds memory back for the report of a run that runs out,
// then takes the arguments (after the program's name) from arguments and the environment of the
// process, and runs the conversion. Returns the exit status.
int RunProcess(Console& console, const std::function<std::vector<std::string>()>& arguments);

// Runs every stage of one conversion in order for the arguments after the program's name,
// writing to console; returns the exit status: 0 after a complete run, 1 after an error.
int RunConversion(const std::vector<std::string>& arguments, Console& console,
                  const RunEnvironment& environment);

// When the first argument is "--help" or "-h" (on Windows also "/?"), or "--version" or "-V",
// and no file of that name exists, writes the usage text or the version to the console and
// returns true; the run then ends at once,
// with no log and no other file touched. Otherwise returns false.
bool AnswerHelpOrVersion(const std::string& first_argument, Console& console);
// The cave file's name from the line typed at the question: the line as it stands when a file
// of that name exists (links not followed); otherwise without the blanks and tabs at its ends
// and then without one pair of equal quotes (" or ') around the rest.
std::string TypedFileName(const std::string& typed);
// Whether the run ends with the closing wait: always in the interactive form; in the batch form
// only when the console is the program's own, one that would vanish with it (console_processes
// 1: no other process shares it, as after a double-click or a drop of a file onto the exe) and
// standard input is that console. Started from a shell, a script or a pipe it does not wait.
bool WantsClosingWait(bool batch, uint32_t console_processes, bool input_is_console);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_RUN_SEQUENCE_H_
