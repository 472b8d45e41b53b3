// The preview for cave authors.
#include "driver/serve.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "base/memory_reserve.h"
#include "base/output_files.h"
#include "base/platform.h"
#include "driver/cave_check.h"
#include "driver/cave_search.h"
#include "driver/collection.h"
#include "driver/http_exchange.h"
#include "driver/http_server.h"
#include "driver/run_report.h"
#include "driver/run_start.h"
#include "driver/served_page.h"
#include "html/html_text.h"
#include "html/index_page.h"
#include "plan/run_plan.h"
#include "report/fault.h"
#include "settings/preferences.h"

namespace cavalith {

const char* const kServeUsageText =
    "Usage: cavalith --serve [--port N] NAME...\n"
    "Converts a cave file (or, as --collection does, several or a folder), serves the\n"
    "pictures and pages on http://127.0.0.1:N/ and converts again whenever a cave file\n"
    "or a resource file is saved; every open page then loads itself again and shows\n"
    "the findings of --check. Ctrl+C ends it.\n"
    "\n"
    "  --port N  the port to serve on (a whole number up to 65535), 8000 by default;\n"
    "            0: any free port\n";

namespace {

// How long a change has to rest before it is converted: an editor's save may come in steps
// (written, then renamed over the old file).
constexpr int kSettleMs = 25;

// Where "/" leads while the run has no page of its own (MakeHTML off, or its first conversion
// failed): a page of the preview's own, among its own paths, that shows every picture.
constexpr std::string_view kOwnHome = "__cavalith/home.html";

// The preview's own page: the pictures served, each by its path from the top; the panel of the
// served page says what was found, and it loads itself again with the next conversion.
std::string OwnHomePage(const std::map<std::string, std::shared_ptr<const ServedFile>>& files) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Cavalith</title>\n</head>\n<body>\n";
  for (const auto& [path, file] : files) {
    page += "<p><img src=\"/";
    AppendUrlPath(page, path, true);
    page += "\" alt=\"";
    AppendHtmlText(page, path);
    page += "\"></p>\n";
  }
  return page + "</body>\n</html>\n";
}

// A whole number up to 65535, in decimal digits alone.
bool ReadPort(const std::string& text, uint16_t& port) {
  const std::optional<unsigned long> value = OptionNumber(text, 65535);
  if (value) port = static_cast<uint16_t>(*value);
  return value.has_value();
}

// Reads the whole output that the run made as the file of identity made into bytes; false when
// it cannot, or when its name leads to another file before or after (a link put in its place
// would otherwise serve whatever it leads to).
bool ReadOutput(const std::string& name, const FileId& made, std::string& bytes) {
  FileId id;
  if (!GetFileId(name, id) || !(id == made)) return false;
  std::FILE* file = nullptr;
  if (OpenFile(name, "rb", file)) return false;
  StreamKind kind = StreamKind::kOther;
  bool read = !GetStreamKind(file, kind) && kind == StreamKind::kRegular;
  bytes.clear();
  char buffer[65536];
  while (read) {
    const size_t count = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, count);
    if (count < sizeof buffer) {
      read = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  return read && GetFileId(name, id) && id == made;
}

std::shared_ptr<const ServedFile> MakeServedFile(std::string body, std::string_view name) {
  auto file = std::make_shared<ServedFile>();
  file->ETag = ETagOf(body);
  file->Body = std::move(body);
  file->MediaType = MediaTypeOf(name);
  return file;
}

// The preview's state from one conversion to the next: the last good bytes of every output.
class Preview {
 public:
  Preview(const ServeRequest& request, Console& console, const RunEnvironment& environment,
          HttpServer& server)
      : names_(request.Names),
        single_(request.Names.size() == 1 && !IsFolder(request.Names[0])),
        console_(console),
        environment_(environment),
        server_(server) {
    // Whatever a conversion reads, from the start: a first conversion that fails before it
    // knows its inputs is converted again when they are saved.
    inputs_ = {kPreferencesFileName, kHtmlStructureFileName, SettingsRecord().GraphicsFile};
    if (!single_) inputs_.push_back(kIndexStructureFileName);
    for (const std::string& game : Games()) inputs_.push_back(game);
  }

  // Converts as the run would, reads the outputs it made and serves them with the findings.
  void Convert();
  // Every input of the conversions so far.
  const std::vector<std::string>& Inputs() const { return inputs_; }

 private:
  std::vector<std::string> Games() const;
  std::optional<Fault> RunOnce();
  void Ended(const RunFiles& files);
  std::map<std::string, std::vector<PageNote>> Notes(const std::optional<Fault>& failed) const;

  std::vector<std::string> names_;
  bool single_;
  Console& console_;
  RunEnvironment environment_;
  HttpServer& server_;
  std::vector<std::string> inputs_;
  std::map<std::string, std::shared_ptr<const ServedFile>> files_;  // pictures, by path
  std::map<std::string, std::string> pages_;  // the pages' bytes as written, by path
  uint64_t generation_ = 0;
};

// The cave files of the run: its one, or those a collection finds.
std::vector<std::string> Preview::Games() const {
  if (single_) return names_;
  std::vector<std::string> games;
  for (const FoundCaveFile& found : FindCaveFiles(names_).Files) games.push_back(found.Name);
  return games;
}

std::optional<Fault> Preview::RunOnce() {
  RunReport report(console_);
  try {
    if (single_) {
      // As the batch form converts it, without the closing wait.
      RunStart start({names_[0]}, true, environment_, console_, report);
      try {
        ConvertGame({start.run.settings,
                     start.run.graphics,
                     start.files,
                     start.resources,
                     nullptr,
                     environment_.Processors,
                     {},
                     {},
                     nullptr},
                    names_[0], report);
      } catch (...) {
        Ended(start.files);
        throw;
      }
      Ended(start.files);
    } else {
      RunCollection(names_, console_, environment_, report,
                    [this](const RunFiles& files) { Ended(files); });
    }
  } catch (const Fault& fault) {
    report.ReportFault(fault);
    return fault;
  } catch (const std::bad_alloc&) {
    const Fault fault{ErrorCode::kOutOfMemory, std::string(kOutOfMemoryWhat), {}, {}};
    try {
      report.ReportFault(fault);
    } catch (const std::bad_alloc&) {
    }
    HoldMemoryReserve();
    return fault;
  }
  return std::nullopt;
}

// Takes the inputs the run read and the bytes of the outputs it made (those put in place before
// a fault too); an output that cannot be read back stays served as it was last.
void Preview::Ended(const RunFiles& files) {
  for (const std::string& name : files.InputNames()) {
    if (std::find(inputs_.begin(), inputs_.end(), name) == inputs_.end()) {
      inputs_.push_back(name);
    }
  }
  for (const auto& [name, id] : files.Made()) {
    const std::optional<std::string> path = ServedPathOf(name);
    std::string bytes;
    if (!path || !ReadOutput(name, id, bytes)) continue;
    if (MediaTypeOf(*path) == MediaTypeOf(".html")) {
      pages_[*path] = std::move(bytes);
    } else {
      files_[*path] = MakeServedFile(std::move(bytes), *path);
    }
  }
}

std::map<std::string, std::vector<PageNote>> Preview::Notes(
    const std::optional<Fault>& failed) const {
  std::vector<PageNote> run_notes;
  if (failed) {
    std::string text = "Error: ";
    text += ErrorText(failed->Code);
    const std::string detail = DetailLine(failed->Place, failed->What);
    if (!detail.empty()) text += " (" + detail + ")";
    text += " - the pictures shown are those of the last good conversion";
    run_notes.push_back({text, 0, true});
  }
  std::map<std::string, std::vector<PageNote>> notes;
  std::vector<PageNote> every;  // the index shows the findings of every game
  for (const std::string& game : Games()) {
    std::vector<PageNote> found = run_notes;
    for (const Finding& finding : CheckCaveFile(game)) {
      // As the check prints it, its source line and caret too.
      std::string lines = FindingLines(game, finding);
      if (!lines.empty() && lines.back() == '\n') lines.pop_back();
      found.push_back({std::move(lines), finding.Cave, finding.Error});
      every.push_back(found.back());
    }
    const std::optional<std::string> page = ServedPathOf(PageFileName(BaseNameOf(game)));
    if (page) notes[*page] = std::move(found);
  }
  if (!single_) {
    every.insert(every.begin(), run_notes.begin(), run_notes.end());
    notes[kIndexFileName] = std::move(every);
  }
  return notes;
}

void Preview::Convert() {
  const std::optional<Fault> failed = RunOnce();
  std::map<std::string, std::vector<PageNote>> notes = Notes(failed);
  ++generation_;
  auto site = std::make_shared<ServedSite>();
  site->Generation = generation_;
  site->Files = files_;
  const std::optional<std::string> home =
      single_ ? ServedPathOf(PageFileName(BaseNameOf(names_[0]))) : kIndexFileName;
  site->Home = home.value_or("");
  std::map<std::string, std::string> pages = pages_;
  if (pages.count(site->Home) == 0) {
    notes[std::string(kOwnHome)] = notes[site->Home];
    site->Home = std::string(kOwnHome);
    pages[site->Home] = OwnHomePage(files_);
  }
  for (const auto& [path, bytes] : pages) {
    site->Files[path] = MakeServedFile(ServedPage(bytes, notes[path], generation_), path);
  }
  server_.Publish(std::move(site));
}

}  // namespace

bool ReadServeRequest(const std::vector<std::string>& arguments, ServeRequest& request) {
  request = ServeRequest();
  size_t first = 0;
  if (!arguments.empty() && IsOption(arguments[0], "--port")) {
    if (arguments.size() < 2 || !ReadPort(arguments[1], request.Port)) return false;
    first = 2;
  }
  request.Names.assign(arguments.begin() + static_cast<std::ptrdiff_t>(first), arguments.end());
  return !request.Names.empty();
}

int RunServe(const std::vector<std::string>& arguments, Console& console,
             const RunEnvironment& environment) {
  ServeRequest request;
  if (!ReadServeRequest(arguments, request)) {
    console.Write(kServeUsageText);
    return 2;
  }
  HttpServer server;
  if (const Failure error = server.Listen(request.Port)) {
    // The port is named whatever MessageDetails says.
    throw Fault{ErrorCode::kServeFailed,
                {},
                FileFaultPlace("127.0.0.1:" + std::to_string(request.Port), FailureReason(error)),
                true};
  }
  // The preview never waits for ENTER: a console of its own (Windows) stays with the server.
  RunEnvironment served = environment;
  served.ConsoleProcesses = 0;
  Preview preview(request, console, served, server);
  preview.Convert();
  NameWatch watch;
  std::vector<std::string> watched = preview.Inputs();
  watch.Watch(watched);
  server.Start();
  console.WriteLine("Serving http://127.0.0.1:" + std::to_string(server.Port()) +
                    "/ (Ctrl+C ends)");
  // Until the process is interrupted, which ends it from its handler, every output whole.
  for (;;) {
    if (!watch.WaitForChange(1000)) continue;
    while (watch.WaitForChange(kSettleMs)) {
    }
    preview.Convert();
    if (preview.Inputs() != watched) {
      watched = preview.Inputs();
      watch.Watch(watched);
    }
  }
}

}  // namespace cavalith
