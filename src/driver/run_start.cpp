// The start of a run.
#include "driver/run_start.h"

#include <memory>

#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "cavefile/cave_reader.h"
#include "driver/run_report.h"
#include "html/html_page.h"
#include "picture/cave_picture.h"
#include "plan/run_plan.h"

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

RunStart::RunStart(const std::vector<std::string>& inputs, bool short_banner,
                   const RunEnvironment& environment, Console& console, RunReport& report)
    : resources(environment.InstalledFolder, &files) {
  files.AddInput(kPreferencesFileName);
  files.AddInput(kHtmlStructureFileName);
  // The item graphics file's default name counts before the preferences are read, so that the
  // log is never made over it either.
  files.AddInput(SettingsRecord().GraphicsFile);
  for (const std::string& name : inputs) files.AddInput(name);
  OpenLog(report, files, resources);
  ShowBanner(short_banner, console);
  run = ReadRunSettings(resources, files, report);
}

IndexEntry ConvertGame(const GameSources& sources, const std::string& cave_file,
                       RunReport& report) {
  const SettingsRecord& settings = sources.settings;
  CaveFileReader reader(settings, report);
  const std::unique_ptr<Game> game = reader.ReadCaveFile(cave_file);
  const RunPlan plan = PlanRun(cave_file, game->GameInfo, settings);
  WriteCavePictures({*game, settings, sources.graphics}, plan, sources.files, report,
                    sources.picture_threads);
  if (settings.MakeHTML) {
    if (sources.page != nullptr) {
      WriteHtmlPage(*game, settings, *sources.page, plan, sources.files, report);
    } else {
      const HtmlStructureRecord page = ReadHtmlStructure(sources.resources, report);
      WriteHtmlPage(*game, settings, page, plan, sources.files, report);
    }
  }
  IndexEntry entry;
  entry.GameInfo = game->GameInfo;
  entry.CavesRead = game->CavesRead;
  entry.PageFile = plan.PageFile;
  if (!plan.Pictures.empty()) entry.Picture = plan.Pictures.front().FileName;
  return entry;
}

}  // namespace cavalith
