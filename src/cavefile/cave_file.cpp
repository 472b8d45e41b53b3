// The cave file: its tags, the loop over its caves and the building of each cave's cells.
#include <new>

#include "cavefile/cave_reader.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"
#include "settings/color_names.h"

namespace cavalith {

namespace {

// The threshold of a random-fill entry that no pair gave: above every value of the sequence.
constexpr int32_t kUnusedThreshold = 300;

// Covers the whole grid, borders included. Fills and maps laid on top afterwards only need to
// write the inside, and whatever they leave alone stays wall.
void FillWithSteelWall(LevelGrid& cells) {
  FillCells(cells, SteelWall, 0, CaveHeight - 1, 0, CaveWidth - 1);
}

}  // namespace

namespace {

// Where the reader stands at spot, as a notice says it.
std::string_view Where(CaveFileReader::LineSpot spot) {
  using Spot = CaveFileReader::LineSpot;
  switch (spot) {
    case Spot::kBeforeFile: return "before [BDCFF]";
    case Spot::kBeforeGame: return "before [game]";
    case Spot::kInGame: return "in the game block";
    case Spot::kBetweenCaves: return "outside a cave";
    case Spot::kInProperties: return "among the cave's properties";
    case Spot::kInObjects: return "in the objects section";
    case Spot::kAfterContent: return "after the cave's map or objects";
    case Spot::kAfterGame: return "after [/game]";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a new spot
  // needs its own case or its notices get an empty place.
  return {};
}

// Where the keys of a cave's properties (cave_key) or those of the game block stand.
std::string_view WhereKeysStand(bool cave_key) {
  return cave_key ? "a cave's properties stand between [cave] and its [map] or [objects]"
                  : "the game's properties stand after [game], before the block's empty line";
}

// How many caves are read, in the singular for one ("1 cave is read", "2 caves are read").
std::string CavesRead(int64_t read) {
  // Zero takes the plural: "0 caves are read".
  return std::to_string(read) + (read == 1 ? " cave is read" : " caves are read");
}

}  // namespace

// Names at most one mistake per passed line. The tests run from the surest match (a tag) down to
// the loosest (a map row), and nearly every one returns once it matches, so their order decides
// what a line is called. marks_ carries what must be remembered from line to line, so that a
// mistake that spoils many lines is told once. The callers in the cave loop and the property
// reader come here only when notices are wanted.
void CaveFileReader::NoticePassedLine(const std::string& line, LineSpot spot) {
  if (line.empty()) return;
  // A cave that is never read is skipped silently up to its end tag, which also ends the skipping;
  // otherwise each of its lines would bring a notice of its own.
  if (marks_.UnreadCave) {  // named at its tag
    if (IsTag(line, kCaveEndTag)) marks_.UnreadCave = false;
    return;
  }
  // Quiet holds only for spots inside a cave. It is set once a cave is known to run on past its
  // proper end, and ReadNextCave clears it at the cave's end tag.
  if (marks_.Quiet && (spot == LineSpot::kInObjects || spot == LineSpot::kAfterContent ||
                       spot == LineSpot::kInProperties)) {
    return;
  }
  const std::string where(Where(spot));
  const int64_t number = file_.LineNumber();
  if (const TagSpellings* tag = WhichTag(line)) {
    // Tags are told apart by address, so WhichTag has to return pointers to the shared tag
    // constants and not to copies.
    if ((tag == &kCaveTag || tag == &kCaveEndTag) && spot == LineSpot::kInObjects) {
      marks_.Quiet = true;
      Notice(NoticeCode::kUnclosedSection,
             Quoted(line) +
                 " inside the objects: their \"[/objects]\" is missing, and the section runs on");
      return;
    }
    if (tag == &kCaveTag) {
      if (spot == LineSpot::kInGame) return;  // the game block ends there with an error
      if (spot == LineSpot::kAfterContent) {
        marks_.Quiet = true;
        Notice(NoticeCode::kUnclosedCave,
               "a cave tag before the \"[/cave]\" of the cave before: that cave swallows this one");
      } else if (spot == LineSpot::kInProperties) {
        marks_.Quiet = true;
        Notice(NoticeCode::kUnclosedCave,
               "a cave tag among the properties of the cave before, which has no [map] or "
               "[objects] yet: that cave swallows this one");
      } else {
        // ReadNextCave stops at a correctly written cave tag before passing lines on, so this
        // branch serves the stretches before the game block and after its end.
        marks_.UnreadCave = true;
        Notice(NoticeCode::kNeverRead,
               "a cave " + where + ", which the reader never reaches: it is not converted");
      }
      return;
    }
    if ((tag == &kMapTag || tag == &kObjectsTag) && spot == LineSpot::kAfterContent) {
      marks_.Quiet = true;
      Notice(NoticeCode::kPassedOver,
             "a second map or objects section of the cave, which the reader passes over");
      return;
    }
    if (tag == &kMapEndTag && number == marks_.MapRowsEnd + 1) return;  // ends the rows named
    std::string text = Quoted(line) + " " + where;
    if (tag == &kCaveEndTag && spot == LineSpot::kInProperties) {
      text +=
          ", before the cave's [map] or [objects]: the reader passes it over, and the "
          "properties run on";
    } else if (tag == &kMapTag || tag == &kObjectsTag) {
      text += ": the reader passes it over, and the section after it with the rest";
    } else if (tag == &kMapEndTag || tag == &kObjectsEndTag || tag == &kCaveEndTag) {
      text += ", with no such section open: the reader passes it over";
    } else {
      text += ": the reader passes it over";
    }
    Notice(NoticeCode::kStrayTag, text);
    return;
  }
  // A cave tag written otherwise where caves are looked for: the cave's lines are passed over
  // with it, one mistake.
  const bool outside_caves = spot == LineSpot::kBetweenCaves || spot == LineSpot::kAfterGame ||
                             spot == LineSpot::kBeforeFile || spot == LineSpot::kBeforeGame;
  if (const TagSpellings* other = TagWrittenOtherwise(line)) {
    if (other == &kCaveTag && outside_caves) marks_.UnreadCave = true;
    // A map or objects tag so written among the properties: they run on past it, one mistake.
    if ((other == &kMapTag || other == &kObjectsTag) && spot == LineSpot::kInProperties) {
      marks_.Quiet = true;
    }
    Notice(NoticeCode::kNotATag, Quoted(line) + " is not the tag " +
                                     std::string(other->spelling[0]) +
                                     ": a tag is a whole line in one of its three spellings");
    return;
  }
  if (IsTagShaped(line)) {
    const TagSpellings* near = NearTag(line);
    // near may be null here: the comparisons are then simply false, and the notice leaves out its
    // suggestion.
    if (near == &kCaveTag && outside_caves) marks_.UnreadCave = true;
    // A misspelt map or objects tag among the properties: they run on past it, one mistake.
    if ((near == &kMapTag || near == &kObjectsTag) && spot == LineSpot::kInProperties) {
      marks_.Quiet = true;
    }
    Notice(NoticeCode::kUnknownTag,
           Quoted(line) + " is no tag the reader knows, and it passes the line over" +
               (near != nullptr ? ": did you mean " + std::string(near->spelling[0]) + "?"
                                : std::string()));
    return;
  }
  // Commands are at home in the objects section, so a line passed over there is not judged as a
  // misplaced one.
  if (spot != LineSpot::kInObjects && StartsWithCommand(line)) {
    Notice(NoticeCode::kMisplacedCommand,
           Quoted(line) + " " + where +
               " draws nothing: object commands act only between [objects] and [/objects]");
    return;
  }
  if (spot != LineSpot::kInObjects) {
    const std::string_view command = CommandWrittenOtherwise(line);
    if (!command.empty()) {
      Notice(NoticeCode::kMisplacedCommand,
             Quoted(line) + " " + where +
                 " draws nothing: object commands act only between [objects] and [/objects], "
                 "and this one is written " +
                 std::string(command));
      return;
    }
  }
  const std::string_view game_key = GameKeyOf(line);
  // Applies only between the end of the game block and the first cave. There a game key most
  // likely belongs to the block and was cut off by its empty line, so the notice gives that line
  // instead of the general "sets nothing".
  if (!game_key.empty() && spot == LineSpot::kBetweenCaves && marks_.CavesInFile == 0 &&
      marks_.GameBlockEndLine > 0) {
    std::string text = std::string(game_key) +
                       " after the empty line that ends the game block (line " +
                       std::to_string(marks_.GameBlockEndLine) + "): the reader never reads it";
    if (game_key == "Levels=") {
      // Keeps NoticeLevels from reporting the missing levels a second time when the first cave is
      // met.
      marks_.LostLevels = true;
      if (Levels() <= 0)
        text += ", so the game has no level: no level is built and no picture made";
    }
    // Keeps NoticeCaveCount silent at the game end tag, as the cause is already named here.
    if (game_key == "Caves=") marks_.LostCaves = true;
    Notice(NoticeCode::kNeverRead, text);
    return;
  }
  // A key that both lists know counts as the game's, because the cave's list is asked only when
  // the game's gives nothing.
  const bool cave_key = game_key.empty() && StartsWithCaveKey(line);
  if ((cave_key && spot != LineSpot::kInProperties) ||
      (!game_key.empty() && spot != LineSpot::kInGame)) {
    const std::string key = line.substr(0, line.find('=') + 1);
    Notice(NoticeCode::kMisplacedKey,
           key + " " + where + " sets nothing: " + std::string(WhereKeysStand(cave_key)));
    return;
  }
  // A key written otherwise outside its block: named as misplaced, with its spelling.
  std::string_view near = spot != LineSpot::kInGame ? GameKeyWrittenOtherwise(line) : "";
  // The assignment inside the condition runs only when no game key came near, so near ends up
  // holding whichever spelling was found, and near_cave_key tells which block the notice must
  // point to. Among the properties the cave's keys are not tried, as the property reader has
  // already compared the line with them.
  const bool near_cave_key = near.empty() && spot != LineSpot::kInProperties &&
                             !(near = CaveKeyWrittenOtherwise(line)).empty();
  if (!near.empty()) {
    const std::string key = line.substr(0, line.find('=') + 1);
    Notice(NoticeCode::kMisplacedKey, Quoted(key) + " " + where + " sets nothing: " +
                                          std::string(WhereKeysStand(near_cave_key)) +
                                          ", and it is written " + std::string(near));
    return;
  }
  if (LooksLikeMapRow(line)) {
    const bool more = number == marks_.MapRowsEnd + 1;
    marks_.MapRowsEnd = number;
    // Among the properties, the rows show a cave without its [map]: they run on past them.
    if (spot == LineSpot::kInProperties) marks_.Quiet = true;
    if (!more) {
      Notice(NoticeCode::kMisplacedMapRow,
             "a map row " + where +
                 ", with no [map] before it: the reader passes it over, and the rows after it");
    }
  }
}

// Puts the record and the read state back to their defaults before the properties are read, which
// matters most for the scratch record, used again for each dropped cave. Levels() must already be
// known, so the game block comes first. RandSeed is deliberately absent: a cave without its own
// seeds uses those of an earlier cave. HasMapSection needs no reset, as ReadCaveProperties sets it
// either way.
void CaveFileReader::InitCave(int32_t cave) {
  CaveRecord& record = game_->CaveTable[cave];
  CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  record.CaveName.clear();
  record.Intermission = false;
  // The -1 values stay wherever no key of the cave overwrites them.
  record.CaveDelay = -1;
  for (int32_t level = 0; level < levels; ++level) record.CaveTime[level] = -1;
  for (int32_t level = 0; level < levels; ++level) record.DiamondsRequired[level] = -1;
  record.DiamondValue = -1;
  record.BonusDiamondValue = -1;
  record.SlimePermeability.clear();
  record.AmoebaTime = -1;
  record.MagicWallTime = -1;
  record.CaveRemark.clear();
  record.CaveDescription.clear();
  // A cave without an InitialFill= line is thus filled with this item.
  state.InitialFill = "DIRT";
  state.HasRandomFill = false;
  for (RandomFillEntry& entry : state.RandomFillTable) {
    entry.RandomFillItem = 0;
    entry.RandomFillThreshold = kUnusedThreshold;
  }
  // An unknown name of DefaultColorSet is a fault of the preferences: its warning names their
  // line, in the cave being read.
  MessagePlace place;
  place.Cave = cave_number_;
  if (settings_.DefaultColorSetLine > 0) {
    place.File = kPreferencesFileName;
    place.Line = settings_.DefaultColorSetLine;
  } else {
    // With no preferences line to name, the reader's own position is used, replacing the whole
    // place including the cave number set above.
    place = Place();
  }
  // All slots get their default first because a short Colors= list leaves one of them alone. With
  // three names, slot 0 turns black, slot 1 keeps the default and slots 2 to 4 take the names.
  for (int slot = 0; slot < kColorSlots; ++slot) {
    record.ColorSet[slot] = ColorFromName(settings_.DefaultColorSet[slot], sink_, place);
  }
  // AssembleCave only ever sets these two to true, so they have to be cleared here.
  record.HasAmoeba = false;
  record.HasSlime = false;
}

// The spot for a notice is chosen by the address of tag, so callers must pass the shared constants
// themselves. The loop ends only by finding the tag or by RaiseHere, which must not return.
void CaveFileReader::FindTag(const TagSpellings& tag, ErrorCode error_code) {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, tag)) return;
    if (notices_) {
      NoticePassedLine(line, &tag == &kFileTag   ? LineSpot::kBeforeFile
                             : &tag == &kGameTag ? LineSpot::kBeforeGame
                                                 : LineSpot::kAfterGame);
    }
    if (file_.AtEnd()) RaiseHere(error_code, kEndOfFile);
  }
}

// A map section wins over a random fill, and a random fill over the initial fill. The file must
// stand just behind the section's tag, and the record must hold the cave's properties, as the
// inner bounds come from it. Objects are read last because they are drawn over the fill.
void CaveFileReader::AssembleCave(int32_t cave) {
  const CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  CaveRecord& record = game_->CaveTable[cave];
  LevelGrid(&cells)[MaxLevels] = game_->CaveCells[cave];
  if (state.HasMapSection) {
    for (int32_t level = 0; level < levels; ++level) FillWithSteelWall(cells[level]);
    ReadMapSection(cave);
  } else if (state.HasRandomFill) {
    for (int32_t level = 0; level < levels; ++level) RandomFillLevel(cave, level);
    ReadObjectsSection(cave);
  } else {
    const int32_t last_row = LastInnerRow(record);
    const int32_t last_column = LastInnerColumn(record);
    // The inside's word is met on its own line, though it is converted here.
    initial_fill_line_ = marks_.InitialFillLine;
    // The value begins right behind the key: "InitialFill=" has 12 bytes, so its column is 13.
    initial_fill_column_ = static_cast<int32_t>(std::string_view("InitialFill=").size()) + 1;
    for (int32_t level = 0; level < levels; ++level) {
      FillWithSteelWall(cells[level]);
      // Starts at row and column 1 and stops at the last inner ones, so the steel wall around the
      // inside remains.
      FillCells(cells[level], ItemFromName(state.InitialFill), 1, last_row, 1, last_column);
    }
    // Cleared before the objects are read, so that messages about their items name their own
    // lines.
    initial_fill_line_ = 0;
    ReadObjectsSection(cave);
  }
  initial_fill_line_ = 0;

  for (int32_t row = 0; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      const ItemCode item = cells[0][row][column];
      if (item == Amoeba) record.HasAmoeba = true;
      if (item == Slime) record.HasSlime = true;
    }
  }
}

// Passes lines until a cave tag, then takes the cave through a fixed order: InitCave, properties,
// cells, and the rest up to its end tag. Each step reads on from where the one before left the
// file.
bool CaveFileReader::ReadNextCave() {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kGameEndTag)) {
      // Caves past the limit do not matter here: they can only follow kept ones, so zero means
      // that no cave came at all.
      if (game_->CavesRead == 0) {
        RaiseHere(ErrorCode::kNoCaves, Quoted(line) + " comes before any cave");
      }
      if (notices_) NoticeCaveCount();
      return false;
    }
    // Tested after the game end tag, which may be the last line, but before the cave tag: a cave
    // that opens with the file already at its end is reported as a missing game end tag.
    if (file_.AtEnd()) RaiseHere(ErrorCode::kGameEndTagNotFound, kEndOfFile);
    if (IsTag(line, kCaveTag)) break;
    if (notices_) NoticePassedLine(line, LineSpot::kBetweenCaves);
  }
  if (notices_ && marks_.CavesInFile == 0) NoticeLevels();
  // The count rises only when notices are wanted, and the equality makes the notice appear once,
  // at the first cave too many.
  if (notices_ && ++marks_.CavesInFile == MaxCaves + 1) {
    Notice(NoticeCode::kOutOfRange,
           "a 61st cave: only 60 caves are kept, this one and those after "
           "it are read and dropped");
  }
  // Caves after the 60th are read through like any other, into the scratch record, and dropped.
  const int32_t cave = CaveBeingRead();
  // Set before InitCave, whose colour warnings already name the cave.
  cave_number_ = CaveNumberInFile(cave);
  InitCave(cave);
  ReadCaveProperties();
  AssembleCave(cave);
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kCaveEndTag)) break;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kCaveEndTagNotFound, kEndOfFile);
    if (notices_) NoticePassedLine(line, LineSpot::kAfterContent);
  }
  // The cave is properly closed, so mistakes in the next one are named again.
  marks_.Quiet = false;
  cave_number_ = 0;
  // A dropped cave adds neither to CavesRead nor to the progress line.
  if (cave != kScratchCave) {
    ++game_->CavesRead;
    std::string progress = " ";
    progress += std::to_string(game_->CavesRead);
    sink_.Progress(progress);
  }
  return true;
}

// Shared by both entry points, so that running out of memory anywhere in the reading becomes a
// reported error with a place.
void CaveFileReader::ReadWholeFile() {
  try {
    ReadSections();
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(Place());  // at the line that would not fit
  }
}

// Called before the first cave is counted, hence once per file. There is no usable "Levels=" line
// to point at, so the notice names the game tag's line.
void CaveFileReader::NoticeLevels() {
  if (game_->GameInfo.Levels <= 0 && !marks_.LostLevels) {
    Notice(NoticeCode::kNoLevels,
           "the game block gives no \"Levels=\" above 0: no level is built and no picture made",
           marks_.GameTagLine);
  }
}

void CaveFileReader::NoticeAfterFileEnd() {
  // The reader stops at the file end tag; what follows is read here only to be named.
  int64_t first = 0;
  int64_t caves = 0;
  std::string line;
  try {
    while (!file_.AtEnd()) {
      file_.ReadLine(line);
      // Lines of nothing but blanks do not count as text. The loop still runs to the end after the
      // first real line, to count the cave tags.
      if (first == 0 && line.find_first_not_of(' ') != std::string::npos) {
        first = file_.LineNumber();
      }
      if (IsTag(line, kCaveTag)) ++caves;
    }
  } catch (const std::bad_alloc&) {
    return;  // a line too long to hold: what a conversion never reads ends no check
  }
  if (first == 0) return;
  std::string text = "text after [/BDCFF], which the reader never reads";
  if (caves > 0) {
    text += ": it holds " + std::to_string(caves) + (caves == 1 ? " cave" : " caves") + ", which " +
            (caves == 1 ? "is" : "are") + " not converted";
  }
  Notice(NoticeCode::kNeverRead, text, first);
}

// Runs at the game end tag, when the total is known. The number compared includes caves past the
// limit that were read and dropped, so "Caves=61" above 61 caves brings no notice here.
void CaveFileReader::NoticeCaveCount() {
  const int64_t read = marks_.CavesInFile;
  if (marks_.LostCaves) return;  // its line is named as never read
  if (marks_.CavesLine == 0) {
    Notice(NoticeCode::kCaveCount,
           "no \"Caves=\" line, though " + CavesRead(read) +
               ": pictures and page follow \"Caves=\", and show none",
           marks_.GameTagLine);
  } else if (marks_.CavesValue != read) {
    Notice(NoticeCode::kCaveCount,
           "\"Caves=\" says " + std::to_string(marks_.CavesValue) + ", but " + CavesRead(read) +
               ": pictures and page follow \"Caves=\"",
           marks_.CavesLine);
  }
}

// The order of the file is fixed: file tag, game tag, game properties, caves, file end tag. The
// line numbers kept on the way must be taken directly after the step they belong to, since
// LineNumber() moves with every line read.
void CaveFileReader::ReadSections() {
  FindTag(kFileTag, ErrorCode::kFileTagNotFound);
  FindTag(kGameTag, ErrorCode::kGameTagNotFound);
  marks_.GameTagLine = file_.LineNumber();
  ReadGameProperties();
  marks_.GameBlockEndLine = file_.LineNumber();
  sink_.Progress("Processing BDCFF caves ");
  while (ReadNextCave()) {
  }
  // ReadNextCave has already consumed the game end tag, so the search begins behind it.
  FindTag(kFileEndTag, ErrorCode::kFileEndTagNotFound);
  // Has to come before Close, as it reads on through the rest of the file.
  if (notices_) NoticeAfterFileEnd();
  file_.Close();
  sink_.Progress(".\n");
}

// Hands the finished game over to the caller. game_ is null afterwards, so a reader serves for one
// file only.
std::unique_ptr<Game> CaveFileReader::ReadCaveFile(const std::string& name) {
  if (!file_.Open(name)) {
    // A file refused for its UTF-16 mark gets an error of its own; every other failure to open
    // counts as input file not found.
    Raise(file_.Utf16Mark().empty() ? ErrorCode::kInputFileNotFound : ErrorCode::kUtf16TextFile,
          FileFaultPlace(name, FailureReason(file_.failure())));
  }
  ReadWholeFile();
  // The summary is composed while game_ is still held. It gives 1 level unless all levels are
  // converted.
  const int32_t levels = settings_.ConvertAllLevels ? game_->GameInfo.Levels : 1;
  sink_.LogLine("BDCFF file " + name + " read. There are " + std::to_string(game_->CavesRead) +
                " caves in " + std::to_string(levels) + " levels processed.");
  return std::move(game_);
}

// The same reading from text in memory: there is no opening to fail and no summary line in the
// log. As with a file, game_ is given away, so the reader cannot be used again.
std::unique_ptr<Game> CaveFileReader::ReadCaveText(std::string text, const std::string& name) {
  file_.OpenText(std::move(text), name);
  ReadWholeFile();
  return std::move(game_);
}

}  // namespace cavalith
