// The start of a run.
#include "driver/run_start.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/output_files.h"
#include "base/platform.h"
#include "base/resource_files.h"
#include "cavefile/cave_reader.h"
#include "driver/output_folder.h"
#include "driver/run_report.h"
#include "html/html_page.h"
#include "picture/cave_picture.h"
#include "plan/run_plan.h"
#include "report/fault.h"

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

// Runs step, which writes into the log before the preferences have given MessageDetails: a log
// that fails there has its detail line as error 38 has, from the preferences ahead.
template <typename Step>
auto BeforeDetails(ResourceFiles& resources, Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (Fault& fault) {
    if (fault.Code == ErrorCode::kLogWriteFailed)
      fault.Details = ReadMessageDetailsAhead(resources);
    throw;
  }
}

}  // namespace

bool IsOption(const std::string& argument, std::string_view option) {
  // A file of that name, of whatever kind, is the cave file as always.
  return argument == option && !NameExists(argument);
}

std::optional<unsigned long> OptionNumber(const std::string& text, unsigned long most) {
  // No more digits than most has, so that the number cannot overflow.
  if (text.empty() || text.size() > std::to_string(most).size() ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value > most) return std::nullopt;
  return value;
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
  if (const Failure failure = report.MakeLog(files, kLogFileName); failure) {
    Fault fault{ErrorCode::kLogFailed,
                {},
                FileFaultPlace(kLogFileName, FailureReason(failure)),
                std::nullopt};
    fault.Details = ReadMessageDetailsAhead(resources);
    throw fault;
  }
  BeforeDetails(resources, [&] {
    report.LogLine("Cavalith v 1.2 - Logfile");
    report.LogLine("========================================");
    report.LogLine("");
  });
}

RunSettings ReadRunSettings(ResourceFiles& resources, RunFiles& files, RunReport& report) {
  RunSettings run;
  run.settings = BeforeDetails(resources, [&] { return ReadPreferences(resources, report); });
  report.SetDetails(run.settings.MessageDetails);
  files.AddInput(run.settings.GraphicsFile);
  run.graphics = ReadItemGraphics(run.settings.GraphicsFile, resources, report);
  return run;
}

RunStart::RunStart(const std::vector<std::string>& inputs, bool short_banner,
                   const RunEnvironment& environment, Console& console, RunReport& report)
    : files(LimitsFor(environment.Processors)), resources(environment.InstalledFolder, &files) {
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

namespace {

// The index as a link path from the page's folder: from the two names' absolute paths as they
// are written, so that a folder reached through a link leads back as the browser goes back.
// Empty where there is no such path (another drive).
std::string IndexLinkFrom(const std::string& page_file, const std::string& index_file) {
  std::error_code error;
  const auto folder_of = [&](const std::string& name) {
    const size_t start = FileNamePartStart(name);
    return std::filesystem::absolute(PathFromName(start == 0 ? "." : name.substr(0, start)), error)
        .lexically_normal();
  };
  const std::filesystem::path page_folder = folder_of(page_file);
  const std::filesystem::path index_folder = folder_of(index_file);
  if (error) return {};
  const std::filesystem::path way = index_folder.lexically_relative(page_folder);
  if (way.empty()) return {};
  const std::string leaf = index_file.substr(FileNamePartStart(index_file));
  return way == "." ? leaf : NameFromPath(way / PathFromName(leaf));
}

// The stages of ConvertGame.
IndexEntry ConvertGameStages(const GameSources& sources, const std::string& cave_file,
                             RunReport& report) {
  const SettingsRecord& settings = sources.settings;
  CaveFileReader reader(settings, report);
  const std::unique_ptr<Game> game = reader.ReadCaveFile(cave_file);
  RunPlan plan =
      PlanRun(sources.out_folder.empty() ? cave_file : OutputName(cave_file, sources.out_folder),
              game->GameInfo, settings);
  if (!sources.out_folder.empty() && (!plan.Pictures.empty() || !plan.PageFile.empty())) {
    // The folders of the outputs, before the first is made.
    OutputFolders own;
    std::string folder;
    if (const Failure failure = (sources.folders != nullptr ? *sources.folders : own)
                                    .MakeFoldersOf(plan.BaseName, folder)) {
      Raise(plan.Pictures.empty() ? ErrorCode::kPageFailed : ErrorCode::kPictureFailed,
            FileFaultPlace(folder, FailureReason(failure)));
    }
  }
  if (!sources.index_file.empty())
    plan.IndexLink = IndexLinkFrom(plan.PageFile, sources.index_file);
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
  for (int32_t cave = 0; cave < game->CavesRead; ++cave) {
    const CaveRecord& record = game->CaveTable[cave];
    entry.CaveNames.push_back(!record.CaveName.empty()
                                  ? record.CaveName
                                  : (record.Intermission ? "Intermission " : "Cave ") +
                                        std::to_string(cave + 1));
  }
  entry.PageFile = plan.PageFile;
  if (!plan.Pictures.empty()) entry.Picture = plan.Pictures.front().FileName;
  return entry;
}

}  // namespace

IndexEntry ConvertGame(const GameSources& sources, const std::string& cave_file,
                       RunReport& report) {
  // Memory that runs out where no reader knows the line (the pictures, the page) names the file.
  return WithinMemoryOfGame(cave_file,
                            [&] { return ConvertGameStages(sources, cave_file, report); });
}

}  // namespace cavalith
