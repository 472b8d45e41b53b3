// The run sequence of a conversion.
#include "driver/run_sequence.h"

#include "cavefile/cave_file.h"
#include "cavefile/cave_table.h"
#include "cavefile/game_properties.h"
#include "driver/messages.h"
#include "driver/output_files.h"
#include "html/html_page.h"
#include "html/html_structure.h"
#include "picture/cave_picture.h"
#include "settings/item_graphics.h"
#include "settings/preferences.h"

namespace cavalith {

std::string InputFileName;
std::string BaseName;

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

}  // namespace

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

void PromptInputFileName() {
  ConsoleWriteLine("Enter name of the input file:");
  ConsoleWrite(">> ");
  ConsoleReadLine(InputFileName);
}

void DeriveBaseName() {
  BaseName = InputFileName.substr(0, InputFileName.find('.'));
}

void PromptExit() {
  ConsoleWriteLine("Press ENTER to exit.");
  std::string discarded;
  ConsoleReadLine(discarded);
}

int RunConversion(int argc, const char* const* argv) {
  const bool batch = argc > 1;
  try {
    // The cave file's name of the batch form is known before the log is created, so that the
    // log is never created over the cave file; step 5 takes it as it stands.
    if (batch) InputFileName = argv[1];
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
    if (!batch) PromptExit();
    CloseLog();
  } catch (const FatalError&) {
    DiscardOutputFile();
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
  ResetHtmlStructure();
  ResetOutputFiles();
  InputFileName.clear();
  BaseName.clear();
}

}  // namespace cavalith
