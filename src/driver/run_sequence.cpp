// The run sequence of a conversion.
#include "driver/run_sequence.h"

#include <new>

#include "base/memory_reserve.h"
#include "base/platform.h"
#include "driver/cave_check.h"
#include "driver/collection.h"
#include "driver/run_report.h"
#include "driver/serve.h"
#include "report/message_codes.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

// The usage text up to the check's IDs, which UsageText lists from their table.
constexpr const char* kUsageHead =
    "Usage: cavalith [CAVE-FILE]\n"
    "Turns the caves of a BDCFF cave file into pictures and an HTML page.\n"
    "\n"
    "  cavalith CAVE-FILE   converts the cave file and ends (batch form)\n"
    "  cavalith             asks for the cave file's name, converts it and waits\n"
    "                       for ENTER at the end (interactive form)\n"
    "  cavalith --help, -h  shows this text\n"
    "  cavalith --version, -V\n"
    "                       shows the version\n"
    "  cavalith --check [--ignore ID[,ID...]] [--check-format sarif] NAME...\n"
    "                       checks cave files for their authors: names, at its line\n"
    "                       and column, every decision the reader makes without a\n"
    "                       word, as FILE:LINE:COLUMN: warning: TEXT [ID] (or\n"
    "                       error: ... [error-N]) with the line and a caret, or as\n"
    "                       SARIF 2.1.0; a NAME that is a folder gives the .bd files\n"
    "                       of its whole tree; writes no file and needs no resource\n"
    "                       file. --ignore leaves kinds out. The IDs:\n";

// After the IDs, at the end of their last line.
constexpr std::string_view kUsageIdsEnd = "(docs/checks.md says what each means)";

constexpr const char* kUsageTail =
    "  cavalith --out DIR CAVE-FILE\n"
    "                       converts the cave file, its pictures and page written\n"
    "                       under the folder DIR, in the cave file's folders below\n"
    "                       the current folder\n"
    "  cavalith --collection [--jobs N] [--out DIR] NAME...\n"
    "                       converts many cave files in one run, each as cavalith\n"
    "                       NAME would, side by side on every core (at most N at\n"
    "                       once), and writes index.html over their pages from\n"
    "                       index_structure.txt; a NAME that is a folder gives the\n"
    "                       .bd files of its whole tree\n"
    "  cavalith --serve [--port N] NAME...\n"
    "                       a live preview: converts as above, serves the pictures\n"
    "                       and pages on http://127.0.0.1:N/ (8000; 0: any free\n"
    "                       port), converts again on every save of an input and\n"
    "                       reloads the open pages, which show the findings of\n"
    "                       --check; Ctrl+C ends it\n"
    "\n"
    "It works in the current folder: it reads preferences.txt, the item graphics\n"
    "file (graphics_original.txt) and html_structure.txt there (or, when the\n"
    "folder has none, the installed defaults), writes the log Cavalith_v1-2.log\n"
    "there, and the pictures and the page beside the cave file.\n"
    "Exit status: 0 after a complete run, 1 after an error; of --check: 0 without\n"
    "findings, 1 with warnings only, 2 when a file could not be read to its end;\n"
    "of --collection: 0 when every game converted, 1 otherwise, 2 for a usage\n"
    "mistake; of --out without a cave file: 2; --serve ends only when interrupted,\n"
    "with 1 when its port cannot be had and 2 for a usage mistake.\n";

constexpr const char* kVersionText = "Cavalith 1.2\n";

// The usage text, the check's IDs filled in from their table in lines of at most 79 columns
// below the option's text.
std::string UsageText() {
  constexpr size_t kIndent = 23;
  constexpr size_t kWidth = 79;
  std::vector<std::string_view> words;
  for (int code = 0; code < kNoticeCount; ++code) {
    words.push_back(NoticeId(static_cast<NoticeCode>(code)));
  }
  words.push_back(kUsageIdsEnd);
  std::string text = kUsageHead;
  std::string line;
  for (const std::string_view word : words) {
    if (!line.empty() && kIndent + line.size() + 1 + word.size() > kWidth) {
      text.append(kIndent, ' ').append(line).append("\n");
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  text.append(kIndent, ' ').append(line).append("\n");
  return text + kUsageTail;
}

// Asks for the cave file's name and reads it as TypedFileName takes it.
std::string PromptInputFileName(Console& console) {
  console.WriteLine("Enter name of the input file:");
  console.Write(">> ");
  std::string typed;
  console.ReadLine(typed);
  return TypedFileName(typed);
}

// Writes "Press ENTER to exit." and waits for one line of the console's input.
void PromptExit(Console& console) {
  console.WriteLine("Press ENTER to exit.");
  std::string discarded;
  console.ReadLine(discarded);
}

// The stages of one conversion, from the log to the closing wait.
// out_folder: the output folder (--out); empty: the outputs beside the cave file.
void Convert(const std::vector<std::string>& arguments, const std::string& out_folder,
             Console& console, const RunEnvironment& environment, RunReport& report) {
  const bool batch = !arguments.empty();
  // The cave file's name of the batch form is known before the log is created, so that the log
  // is never created over it.
  RunStart start(batch ? std::vector<std::string>{arguments[0]} : std::vector<std::string>{}, batch,
                 environment, console, report);
  std::string input_file_name;
  if (batch) {
    input_file_name = arguments[0];
    if (arguments.size() > 1) {
      // Only the first name is converted; the others are said, not dropped without a word.
      report.ReportInfo(InfoCode::kFurtherNames, std::to_string(arguments.size() - 1));
    }
  } else {
    input_file_name = PromptInputFileName(console);
    start.files.AddInput(input_file_name);
  }
  ConvertGame({start.run.settings,
               start.run.graphics,
               start.files,
               start.resources,
               nullptr,
               environment.Processors,
               {},
               out_folder,
               nullptr},
              input_file_name, report);
  report.CommitLog();  // complete: in place before the closing wait
  if (WantsClosingWait(batch, environment.ConsoleProcesses, environment.InputIsConsole)) {
    PromptExit(console);
  }
}

}  // namespace

RunEnvironment ProcessEnvironment() {
  RunEnvironment environment;
  environment.InstalledFolder = InstalledDataFolder();
  environment.Processors = UsableProcessorCount();
  environment.ConsoleProcesses = ConsoleProcessCount();
  environment.InputIsConsole = StandardInputIsConsole();
  return environment;
}

bool AnswerHelpOrVersion(const std::string& first_argument, Console& console) {
  const bool help =
      first_argument == "--help" || first_argument == "-h" || IsSystemHelpOption(first_argument);
  if (!help && first_argument != "--version" && first_argument != "-V") return false;
  // A file of that name, of whatever kind, is the cave file as always.
  if (NameExists(first_argument)) return false;
  console.Write(help ? UsageText() : std::string(kVersionText));
  return true;
}

std::string TypedFileName(const std::string& typed) {
  // A file of the name as typed, of whatever kind (a link too, whether or not it leads
  // anywhere), is the cave file as typed.
  if (NameExists(typed)) return typed;
  // The forms in which a terminal or a file manager hands over a path: blanks or tabs around
  // it, a pair of quotes around it.
  const size_t first = typed.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  std::string name = typed.substr(first, typed.find_last_not_of(" \t") + 1 - first);
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
      name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}

bool WantsClosingWait(bool batch, uint32_t console_processes, bool input_is_console) {
  if (!batch) return true;
  return console_processes == 1 && input_is_console;
}

int RunProcess(Console& console, const std::function<std::vector<std::string>()>& arguments) {
  // Before anything else is allocated: an exception needs memory to be thrown.
  if (!HoldMemoryReserve()) {
    RunReport(console).ReportErrorWithoutMemory();
    return 1;
  }
  std::vector<std::string> taken;
  RunEnvironment environment;
  try {
    taken = arguments();
    environment = ProcessEnvironment();
  } catch (const std::bad_alloc&) {
    RunReport(console).ReportErrorWithoutMemory();
    return 1;
  }
  return RunConversion(taken, console, environment);
}

int RunConversion(const std::vector<std::string>& arguments, Console& console,
                  const RunEnvironment& environment) {
  RunReport report(console);
  if (!HoldMemoryReserve()) {
    report.ReportErrorWithoutMemory();
    return 1;
  }
  try {
    if (!arguments.empty() && AnswerHelpOrVersion(arguments[0], console)) return 0;
    if (!arguments.empty() && IsOption(arguments[0], "--check")) {
      return CheckCaveFiles({arguments.begin() + 1, arguments.end()}, console);
    }
    if (!arguments.empty() && IsOption(arguments[0], "--collection")) {
      return RunCollection({arguments.begin() + 1, arguments.end()}, console, environment, report);
    }
    if (!arguments.empty() && IsOption(arguments[0], "--serve")) {
      return RunServe({arguments.begin() + 1, arguments.end()}, console, environment);
    }
    if (!arguments.empty() && IsOption(arguments[0], "--out")) {
      // "--out DIR --collection ..." is the collection's own "--out DIR"; otherwise one cave
      // file must follow.
      if (arguments.size() >= 3 && IsOption(arguments[2], "--collection")) {
        std::vector<std::string> collection = {arguments[0], arguments[1]};
        collection.insert(collection.end(), arguments.begin() + 3, arguments.end());
        return RunCollection(collection, console, environment, report);
      }
      if (arguments.size() < 3 || arguments[1].empty()) {
        console.Write(UsageText());
        return 2;
      }
      Convert({arguments.begin() + 2, arguments.end()}, arguments[1], console, environment, report);
      return 0;
    }
    Convert(arguments, {}, console, environment, report);
  } catch (const Fault& fault) {
    report.ReportError(fault);
    return 1;
  } catch (const std::bad_alloc&) {
    // What the stage held is given back by then, so the report's few bytes are there; should
    // even they not be, the run ends without it rather than with a message of the system's on
    // standard error.
    try {
      report.ReportError(Fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}});
    } catch (const std::bad_alloc&) {
    }
    return 1;
  }
  return 0;
}

}  // namespace cavalith
