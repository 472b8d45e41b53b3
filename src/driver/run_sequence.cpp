// The run sequence of a conversion.
#include "driver/run_sequence.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/messages.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "base/run_names.h"
#include "base/text_files.h"
#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "cavefile/random_fill.h"
#include "html/html_page.h"
#include "html/html_structure.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

namespace {

constexpr const char* kStars = "***********************************************";
constexpr const char* kBoxBlank = "*                                             *";

// One inner line of the boxed banner: the text centred in 45 columns between two "*".
std::string BoxLine(const std::string& text) {
  const size_t inner = 45;
  size_t before = (inner - text.size()) / 2;
  std::string line = "*";
  line.append(before, ' ');
  line += text;
  line.append(inner - before - text.size(), ' ');
  line += '*';
  return line;
}

constexpr const char* kUsageText =
    "Usage: cavalith [CAVE-FILE]\n"
    "Turns the caves of a BDCFF cave file into pictures and an HTML page.\n"
    "\n"
    "  cavalith CAVE-FILE   converts the cave file and ends (batch form)\n"
    "  cavalith             asks for the cave file's name, converts it and waits\n"
    "                       for ENTER at the end (interactive form)\n"
    "  cavalith --help      shows this text\n"
    "  cavalith --version   shows the version\n"
    "\n"
    "It works in the current folder: it reads preferences.txt, the item graphics\n"
    "file (graphics_original.txt) and html_structure.txt there (or, when the\n"
    "folder has none, the installed defaults), writes the log Cavalith_v1-2.log\n"
    "there, and the pictures and the page beside the cave file.\n"
    "Exit status: 0 after a complete run, 1 after an error.\n";

constexpr const char* kVersionText = "Cavalith 1.2\n";

// Error 40 through the fatal path, for a run that found no more memory anywhere. What the stage
// held is given back by then, so the report's few bytes are there; should even they not be, the
// run ends without it rather than with a message of the system's on standard error.
void ReportOutOfMemory() {
  try {
    ReportError(kErrorOutOfMemory, "not enough memory for the run");
  } catch (const FatalError&) {
  } catch (const std::bad_alloc&) {
  }
}

// Memory held back for the end of a run that found no more: a thrown exception needs memory
// of its own, and the system library's emergency room for it may be missing when the limit was
// met before main. The first allocation that fails gives this back, so that the exception that
// reports it, and the report of error 40, find room.
std::atomic<void*> memory_reserve{nullptr};
constexpr size_t kMemoryReserve = 64 * 1024;

void GiveBackReserve() {
  std::free(memory_reserve.exchange(nullptr));
  throw std::bad_alloc();
}

// False when not even the reserve is there: then nothing can be thrown either.
bool HoldMemoryReserve() {
  if (memory_reserve.load() == nullptr) memory_reserve.store(std::malloc(kMemoryReserve));
  std::set_new_handler(GiveBackReserve);
  return memory_reserve.load() != nullptr;
}

}  // namespace

bool AnswerHelpOrVersion(const std::string& first_argument) {
  const bool help = first_argument == "--help";
  if (!help && first_argument != "--version") return false;
  // A file of that name, of whatever kind, is the cave file as always.
  if (NameExists(first_argument)) return false;
  ConsoleWrite(help ? kUsageText : kVersionText);
  return true;
}

void ShowBanner(bool short_form) {
  if (short_form) {
    ConsoleWriteLine("");
    ConsoleWriteLine("Cavalith v 1.2                          ");
    ConsoleWriteLine("========================================");
    ConsoleWriteLine("");
    return;
  }
  ConsoleWriteLine(kStars);
  ConsoleWriteLine(kBoxBlank);
  ConsoleWriteLine(BoxLine("Cavalith"));
  ConsoleWriteLine(BoxLine("v 1.2"));
  ConsoleWriteLine(kBoxBlank);
  ConsoleWriteLine(BoxLine("July 2007"));
  ConsoleWriteLine(kBoxBlank);
  ConsoleWriteLine(kStars);
  ConsoleWriteLine("");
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

void PromptInputFileName() {
  ConsoleWriteLine("Enter name of the input file:");
  ConsoleWrite(">> ");
  std::string typed;
  ConsoleReadLine(typed);
  InputFileName = TypedFileName(typed);
}

void DeriveBaseName() {
  // Only a "." of the file-name part counts: "./levels.bd" and "sub.dir/levels.bd" keep their
  // folder part whole, so the outputs land beside the cave file. Dots that begin the file-name
  // part are part of the name (".hidden.bd" gives ".hidden"), not the start of its extension.
  const size_t file_name_part = FileNamePartStart(InputFileName);
  const size_t name_start = InputFileName.find_first_not_of('.', file_name_part);
  BaseName = name_start == std::string::npos
                 ? InputFileName
                 : InputFileName.substr(0, InputFileName.find('.', name_start));
}

void PromptExit() {
  ConsoleWriteLine("Press ENTER to exit.");
  std::string discarded;
  ConsoleReadLine(discarded);
}

namespace {

// Hands the ground what it takes from the run: the details setting and the game's name for the
// messages, and the run's input files, over which no output is made: the two of fixed name,
// and the item graphics file and the cave file by whatever names they have when it is asked.
void HandDownToGround() {
  MessageSettings.Details = &Settings.MessageDetails;
  MessageSettings.GameName = &GameInfo.GameName;
  MessageSettings.ReadDetailsAhead = &ReadMessageDetailsAhead;
  ForgetInputFiles();
  RegisterInputFile(kPreferencesFileName);
  RegisterInputFile(kHtmlStructureFileName);
  RegisterInputName(&Settings.GraphicsFile);
  RegisterInputName(&InputFileName);
}

}  // namespace

bool WantsClosingWait(bool batch, uint32_t console_processes, bool input_is_console) {
  if (!batch) return true;
  return console_processes == 1 && input_is_console;
}

int RunConversion(int argc, const char* const* argv) {
  const bool batch = argc > 1;
  if (!HoldMemoryReserve()) {
    ReportErrorWithoutMemory(kErrorOutOfMemory);
    return 1;
  }
  try {
    if (batch && AnswerHelpOrVersion(argv[1])) return 0;
    ResetSettings();  // the defaults, which may need memory
    // The cave file's name of the batch form is known before the log is created, so that the
    // log is never created over the cave file; step 5 takes it as it stands.
    if (batch) InputFileName = argv[1];
    HandDownToGround();
    OpenLog();
    ShowBanner(batch);
    ReadPreferences();
    ReadItemGraphics();
    if (batch) {
      InputFileName = argv[1];
    } else {
      PromptInputFileName();
    }
    DeriveBaseName();
    ReadCaveFile();
    WriteCavePictures();
    if (Settings.MakeHTML) WriteHtmlPage();
    if (WantsClosingWait(batch, ConsoleProcessCount(), StandardInputIsConsole())) PromptExit();
    CloseLog();
  } catch (const FatalError&) {
    DiscardOutputFile();
    CloseLog();
    return 1;
  } catch (const std::bad_alloc&) {
    DiscardOutputFile();
    ReportOutOfMemory();
    CloseLog();
    return 1;
  }
  return 0;
}

void ResetProgramState() {
  ResetMessages();
  ResetSettings();
  ResetItemGraphics();
  ResetGameInfo();
  ResetCaveTable();
  ResetRandomFill();
  ResetHtmlStructure();
  ResetHtmlPage();
  ResetOutputFiles();
  ResetResourceFiles();
  SetInputTextForTest({}, {});
  InputFileName.clear();
  BaseName.clear();
  HandDownToGround();
}

}  // namespace cavalith
