// HTML page: the template's parts written with their keywords expanded.
#include "html/html_page.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "html/html_text.h"
#include "report/fault.h"

namespace cavalith {

namespace {

// Page text gathered beyond this size goes to the file at once: the counts of line-break lines
// reach two billion, ten gigabytes of page that must not be gathered in memory first.
constexpr size_t kPageTextLimit = size_t{1} << 16;

}  // namespace

// Cuts by position, so a text of 150000 characters goes through in pieces of 65536, 65536 and
// 18928; an empty text writes nothing.
void HtmlPageWriter::WriteText(const std::string& text) {
  for (size_t position = 0; position < text.size(); position += kPageTextLimit) {
    // At most one buffer's worth at a time.
    AppendHtmlText(page_text_, std::string_view(text).substr(position, kPageTextLimit));
    if (page_text_.size() >= kPageTextLimit) FlushPageText();
  }
}

// Each line is five characters, so starting from an empty buffer the 13108th line brings it to
// 65540 and sets off the first flush.
void HtmlPageWriter::WriteLineBreaks(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    page_text_ += "<br>\n";
    if (page_text_.size() >= kPageTextLimit) FlushPageText();
  }
}

// Copies the text up to the next "[" and lets ExpandKeyword move position on. In "A[Time]B" it
// copies "A", hands over position 2, gets position 7 back and copies "B".
void HtmlPageWriter::WritePart(const std::string& part, int64_t first_line, int32_t cave,
                               int32_t level) {
  size_t position = 0;
  size_t counted = 0;  // the line ends before here are in keyword_line_
  keyword_line_ = first_line;
  while (position < part.size()) {
    size_t bracket = part.find('[', position);
    // With no "[" left, the rest of the part is copied and the check below ends the loop without a
    // keyword.
    if (bracket == std::string::npos) bracket = part.size();
    page_text_.append(part, position, bracket - position);
    position = bracket;
    if (position < part.size()) {
      keyword_line_ += std::count(part.begin() + static_cast<std::ptrdiff_t>(counted),
                                  part.begin() + static_cast<std::ptrdiff_t>(position), '\n');
      counted = position;
      ++position;  // past the "["
      ExpandKeyword(cave, level, part, position);
    }
  }
}

void HtmlPageWriter::WriteNumber(int32_t value) { page_text_ += std::to_string(value); }

void HtmlPageWriter::WritePictureName(const std::string& picture_file_name) {
  AppendPictureName(page_text_, picture_file_name, settings_.FormatPicsInHTML);
}

namespace {

// The keywords of a page besides the game keywords (FindGameKeyword).
enum class Keyword {
  Caves,
  Filename,
  Screen,
  Level,
  Type,
  Delay,
  DiamondsRequired,
  DiamondValue,
  BonusDiamondValue,
  CaveName,
  Time,
  SlimePermeability,
  AmoebaTime,
  MagicWallTime,
  CaveRemark,
  CaveDescription,
  IndexLink,
};

// Pairs a keyword's spelling in the template with its enum value.
struct KeywordName {
  std::string_view name;
  Keyword keyword;
};

// Matched exactly and case-sensitively.
constexpr KeywordName kKeywords[] = {
    {"Caves", Keyword::Caves},
    {"Filename", Keyword::Filename},
    {"Screen", Keyword::Screen},
    {"Level", Keyword::Level},
    {"Type", Keyword::Type},
    {"Delay", Keyword::Delay},
    {"DiamondsRequired", Keyword::DiamondsRequired},
    {"DiamondValue", Keyword::DiamondValue},
    {"BonusDiamondValue", Keyword::BonusDiamondValue},
    {"CaveName", Keyword::CaveName},
    {"Time", Keyword::Time},
    {"SlimePermeability", Keyword::SlimePermeability},
    {"AmoebaTime", Keyword::AmoebaTime},
    {"MagicWallTime", Keyword::MagicWallTime},
    {"CaveRemark", Keyword::CaveRemark},
    {"CaveDescription", Keyword::CaveDescription},
    {"IndexLink", Keyword::IndexLink},
};

}  // namespace

void HtmlPageWriter::WriteKeywordValue(int keyword_index, int32_t cave, int32_t level) {
  // The number is the enum value itself, cast by ExpandKeyword, so the order of kKeywords has no
  // effect here.
  const Keyword keyword = static_cast<Keyword>(keyword_index);
  const GameInfoRecord& GameInfo = game_.GameInfo;
  // The record is looked up whatever the keyword is, so the head part has to pass a cave as well.
  const CaveRecord& c = game_.CaveTable[cave];
  switch (keyword) {
    case Keyword::Caves:
      if (GameInfo.Caves > 0) WriteNumber(GameInfo.Caves);
      break;
    case Keyword::Filename: WritePictureName(plan_.PictureFileName(cave, level)); break;
    // Cave and level count from 0 in the code but from 1 on the page: cave 0 is shown as 1.
    case Keyword::Screen: WriteNumber(cave + 1); break;
    case Keyword::Level:
      // A game with a single level gets no level number; the keyword then expands to nothing.
      if (GameInfo.Levels > 1) WriteNumber(level + 1);
      break;
    case Keyword::Type: page_text_ += c.Intermission ? "Intermission" : "Cave"; break;
    case Keyword::Delay:
      // A negative value writes nothing, while 0 is written as "0"; the amoeba and magic wall
      // times follow the same rule.
      if (c.CaveDelay >= 0) WriteNumber(c.CaveDelay);
      break;
    case Keyword::DiamondsRequired: WriteNumber(c.DiamondsRequired[level]); break;
    case Keyword::DiamondValue: WriteNumber(c.DiamondValue); break;
    case Keyword::BonusDiamondValue: WriteNumber(c.BonusDiamondValue); break;
    case Keyword::CaveName: WriteText(c.CaveName); break;
    case Keyword::Time: WriteNumber(c.CaveTime[level]); break;
    case Keyword::SlimePermeability: WriteText(c.SlimePermeability); break;
    case Keyword::AmoebaTime:
      if (c.AmoebaTime >= 0) WriteNumber(c.AmoebaTime);
      break;
    case Keyword::MagicWallTime:
      if (c.MagicWallTime >= 0) WriteNumber(c.MagicWallTime);
      break;
    case Keyword::CaveRemark: WriteText(c.CaveRemark); break;
    case Keyword::CaveDescription: WriteText(c.CaveDescription); break;
    // The way back to the collection's index, with the line end and indent that put what follows
    // on a line of its own; nothing on a page of its own.
    case Keyword::IndexLink:
      if (!plan_.IndexLink.empty()) {
        page_text_ += "<nav><p><a href=\"";
        AppendUrlPath(page_text_, plan_.IndexLink, true);
        page_text_ += "\">All games</a></p></nav>\n  ";
      }
      break;
  }
}

// Relies on WritePart having set keyword_line_ just before, and on cave_number_, which is 0 while
// the head is written.
void HtmlPageWriter::WarnUnknownKeyword(const std::string& what) {
  MessagePlace place;
  place.File = kHtmlStructureFileName;
  place.Line = keyword_line_;
  place.Cave = cave_number_;
  sink_.ReportWarning(WarningCode::kUnknownKeyword, place, what);
}

void HtmlPageWriter::ExpandKeyword(int32_t cave, int32_t level, const std::string& part,
                                   size_t& position) {
  std::string_view keyword;
  std::string what;
  // The warning doesn't stop the page: WritePart goes on from wherever position now stands.
  if (!TakeKeyword(part, position, keyword, what)) {
    WarnUnknownKeyword(what);
    return;
  }
  // Game keywords are tried first, so a name found there never reaches kKeywords.
  if (const std::optional<GameKeyword> game_keyword = FindGameKeyword(keyword)) {
    // A null text means that the keyword stands for a number, which needs no HTML escaping.
    if (const std::string* text = GameKeywordText(*game_keyword, game_.GameInfo)) {
      WriteText(*text);
    } else {
      page_text_ += GameKeywordNumber(*game_keyword, game_.GameInfo, settings_);
    }
    return;
  }
  for (const KeywordName& k : kKeywords) {
    if (k.name == keyword) {
      WriteKeywordValue(static_cast<int>(k.keyword), cave, level);
      return;
    }
  }
  WarnUnknownKeyword(UnknownKeywordWhat(keyword));
}

// Keeps references to all five arguments, so they must outlive the writer.
HtmlPageWriter::HtmlPageWriter(const Game& game, const SettingsRecord& settings,
                               const HtmlStructureRecord& structure, const RunPlan& plan,
                               MessageSink& sink)
    : game_(game), settings_(settings), structure_(structure), plan_(plan), sink_(sink) {}

HtmlPageWriter::~HtmlPageWriter() = default;

void HtmlPageWriter::FlushPageText() {
  // Before WriteHtmlHead there is no file, so the gathered text stays in the buffer.
  if (page_ == nullptr) return;
  if (!page_->Write(page_text_.data(), page_text_.size())) PageFailed();
  page_text_.clear();
}

// Needs page_ to be set, since the error takes its file name and failure reason from there. It
// never returns, so callers need no exit of their own after it.
void HtmlPageWriter::PageFailed() {
  page_text_.clear();
  Raise(ErrorCode::kPageFailed, FileFaultPlace(page_->Name(), FailureReason(page_->failure())));
}

void HtmlPageWriter::WriteHtmlHead(RunFiles& files) {
  page_ = std::make_unique<OutputFile>(files, plan_.PageFile);
  if (!page_->ok()) PageFailed();
  // Drops text gathered before the page existed, so that the file begins with the head part.
  page_text_.clear();
  WritePart(structure_.HtmlHeadPart, structure_.HtmlHeadLine, 0, 0);
  WriteLineBreaks(settings_.EmptyLinesAfterTitle);
  FlushPageText();
}

void HtmlPageWriter::WriteHtmlCave(int32_t cave, int32_t level) {
  // Set only around WritePart, so that warnings from this part name the cave, counted from 1.
  cave_number_ = cave + 1;
  WritePart(structure_.HtmlCavePart, structure_.HtmlCaveLine, cave, level);
  cave_number_ = 0;
  WriteLineBreaks(game_.CaveTable[cave].Intermission ? settings_.EmptyLinesAfterIntermission
                                                     : settings_.EmptyLinesAfterCave);
  FlushPageText();
}

void HtmlPageWriter::WriteHtmlTail() {
  // Appended without WritePart, so a "[" in the tail stays plain text.
  page_text_ += structure_.HtmlTailPart;
  FlushPageText();
  // Commit comes after the flush, or the tail would still be in the buffer. It uses page_
  // unchecked, so WriteHtmlHead must have run.
  if (!page_->Commit()) PageFailed();
}

// An error raised in any step leaves this function at once, so "Done." and the log line appear
// only after the page was committed.
void WriteHtmlPage(const Game& game, const SettingsRecord& settings,
                   const HtmlStructureRecord& structure, const RunPlan& plan, RunFiles& files,
                   MessageSink& sink) {
  sink.Progress("Writing HTML file... ");
  HtmlPageWriter page(game, settings, structure, plan, sink);
  page.WriteHtmlHead(files);
  // The levels that have pictures: LevelMode 2 lists each cave's levels together, 1 each
  // level's caves.
  const LevelOrder order =
      settings.LevelMode == 2 ? LevelOrder::kCavesFirst : LevelOrder::kLevelsFirst;
  for (const CaveLevel& at : PicturedLevels(game.GameInfo, settings, order)) {
    page.WriteHtmlCave(at.Cave, at.Level);
  }
  page.WriteHtmlTail();
  sink.Progress("Done.\n");
  sink.LogLine("HTML output file written.");
}

}  // namespace cavalith
