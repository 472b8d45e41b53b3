// The start of a run.
#include "driver/run_start.h"

#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "driver/run_report.h"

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

}  // namespace

bool IsOption(const std::string& argument, std::string_view option) {
  // A file of that name, of whatever kind, is the cave file as always.
  return argument == option && !NameExists(argument);
}

void ShowBanner(bool short_form, Console& console) {
  if (short_form) {
    console.WriteLine("");
    console.WriteLine("Cavalith v 1.2                          ");
    console.WriteLine("========================================");
    console.WriteLine("");
    return;
  }
  console.WriteLine(kStars);
  console.WriteLine(kBoxBlank);
  console.WriteLine(BoxLine("Cavalith"));
  console.WriteLine(BoxLine("v 1.2"));
  console.WriteLine(kBoxBlank);
  console.WriteLine(BoxLine("July 2007"));
  console.WriteLine(kBoxBlank);
  console.WriteLine(kStars);
  console.WriteLine("");
}

void OpenLog(RunReport& report, RunFiles& files, ResourceFiles& resources) {
  // A new file in place of the log's name, written as raw bytes, so that every system writes
  // the same bytes (LF line ends). Whatever file the old name led to stays as it was.
  std::string reason;
  std::FILE* log = CreateLogFile(files, kLogFileName, reason);
  if (log == nullptr) {
    Fault fault{ErrorCode::kLogFailed, {}, FileFaultPlace(kLogFileName, reason), std::nullopt};
    fault.Details = ReadMessageDetailsAhead(resources);
    throw fault;
  }
  report.SetLog(log);
  report.LogLine("Cavalith v 1.2 - Logfile");
  report.LogLine("========================================");
  report.LogLine("");
}

RunSettings ReadRunSettings(ResourceFiles& resources, RunFiles& files, RunReport& report) {
  RunSettings run;
  run.settings = ReadPreferences(resources, report);
  report.SetDetails(run.settings.MessageDetails);
  files.AddInput(run.settings.GraphicsFile);
  run.graphics = ReadItemGraphics(run.settings.GraphicsFile, resources, report);
  return run;
}

}  // namespace cavalith
