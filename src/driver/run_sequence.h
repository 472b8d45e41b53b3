// The program's entry: the run sequence of a conversion, the banner, the file name.
#ifndef CAVALITH_DRIVER_RUN_SEQUENCE_H_
#define CAVALITH_DRIVER_RUN_SEQUENCE_H_

#include <cstdint>
#include <string>

#include "base/run_names.h"

namespace cavalith {

// Runs every stage of one conversion in order; returns the exit status: 0 after a complete run,
// 1 after an error.
int RunConversion(int argc, const char* const* argv);

// When the first argument is "--help" or "--version" and no file of that name exists, writes
// the usage text or the version to the console and returns true; the run then ends at once,
// with no log and no other file touched. Otherwise returns false.
bool AnswerHelpOrVersion(const std::string& first_argument);
// Writes the banner: the short one in the batch form, the boxed one in the interactive form.
void ShowBanner(bool short_form);
// Asks for the cave file name and reads it into InputFileName, as TypedFileName takes it.
void PromptInputFileName();
// The cave file's name from the line typed at the question: the line as it stands when a file
// of that name exists (links not followed); otherwise without the blanks and tabs at its ends
// and then without one pair of equal quotes (" or ') around the rest.
std::string TypedFileName(const std::string& typed);
// Sets BaseName from InputFileName: up to the first "." of its file-name part that follows the
// dots, if any, at the start of that part.
void DeriveBaseName();
// Writes "Press ENTER to exit." and waits for one line of standard input.
void PromptExit();
// Whether the run ends with PromptExit: always in the interactive form; in the batch form only
// when the console is the program's own, one that would vanish with it (console_processes 1:
// no other process shares it, as after a double-click or a drop of a file onto the exe) and
// standard input is that console. Started from a shell, a script or a pipe it does not wait.
bool WantsClosingWait(bool batch, uint32_t console_processes, bool input_is_console);

// Puts every program-wide record back to its starting value.
void ResetProgramState();

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_RUN_SEQUENCE_H_
