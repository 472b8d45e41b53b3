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

void FillWithSteelWall(LevelGrid& cells) {
  FillCells(cells, SteelWall, 0, CaveHeight - 1, 0, CaveWidth - 1);
}

}  // namespace

namespace {

// The notice of a line that the reader looking for tag passes over, though it looks like it.
void NoticeTagLike(CaveFileReader& reader, const std::string& line, const TagSpellings& tag) {
  if (LooksLikeTag(line, tag)) {
    reader.Notice(NoticeCode::kNotATag,
                  Quoted(line) + " is not the tag " + std::string(tag.spelling[0]) +
                      ": a tag is a whole line in one of its three spellings");
  }
}

}  // namespace

// Resets the record and the per-cave reading state, so that nothing of an earlier cave shows
// through; the scratch record, used again for each dropped cave, needs this too. RandSeed is left
// alone on purpose of the carry-over that ReadCaveProperties reports: a cave without its own seeds
// uses the earlier ones.
void CaveFileReader::InitCave(int32_t cave) {
  CaveRecord& record = game_->CaveTable[cave];
  CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  record.CaveName.clear();
  record.Intermission = false;
  // -1 marks a number that the cave has not given, which stays distinct from a 0 read from the
  // file.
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
  state.InitialFill = "DIRT";
  state.HasRandomFill = false;
  // A cave that gives two pairs overwrites two entries only; the other eight must not keep pairs
  // of the cave before.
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
    place = Place();
  }
  // The defaults go in before the properties are read, because a "Colors=" line may leave a slot
  // alone: three names make slot 0 black, fill slots 2 to 4 and keep the default in slot 1.
  for (int slot = 0; slot < kColorSlots; ++slot) {
    record.ColorSet[slot] = ColorFromName(settings_.DefaultColorSet[slot], sink_, place);
  }
  record.HasAmoeba = false;
  record.HasSlime = false;
}

void CaveFileReader::FindTag(const TagSpellings& tag, ErrorCode error_code) {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    // Tested before AtEnd(), since a last line without a line end is returned with AtEnd() already
    // true.
    if (IsTag(line, tag)) return;
    if (notices_) NoticeTagLike(*this, line, tag);
    if (file_.AtEnd()) RaiseHere(error_code, kEndOfFile);
  }
}

// Needs the properties read first, as they choose the way: a map wins over a random fill, and a
// random fill over the initial fill. Objects are read after either fill and so change cells
// already laid.
void CaveFileReader::AssembleCave(int32_t cave) {
  const CaveReadStateRecord& state = state_;
  const int32_t levels = Levels();
  CaveRecord& record = game_->CaveTable[cave];
  LevelGrid(&cells)[MaxLevels] = game_->CaveCells[cave];
  // The inside's word is met on its own line, though it is converted here.
  initial_fill_line_ = marks_.InitialFillLine;
  if (state.HasMapSection) {
    for (int32_t level = 0; level < levels; ++level) FillWithSteelWall(cells[level]);
    ReadMapSection(cave);
  } else if (state.HasRandomFill) {
    for (int32_t level = 0; level < levels; ++level) RandomFillLevel(cave, level);
    ReadObjectsSection(cave);
  } else {
    const int32_t last_row = LastInnerRow(record);
    const int32_t last_column = LastInnerColumn(record);
    for (int32_t level = 0; level < levels; ++level) {
      FillWithSteelWall(cells[level]);
      // Only the inside is filled, from row 1 and column 1 to the last inner ones; row 0, column 0
      // and what lies beyond stay steel wall.
      FillCells(cells[level], ItemFromName(state.InitialFill), 1, last_row, 1, last_column);
    }
    initial_fill_line_ = 0;
    ReadObjectsSection(cave);
  }
  initial_fill_line_ = 0;

  for (int32_t row = 0; row < CaveHeight; ++row) {
    for (int32_t column = 0; column < CaveWidth; ++column) {
      // Level 0 alone decides: an amoeba that a random fill puts only in a higher level leaves
      // HasAmoeba false.
      const ItemCode item = cells[0][row][column];
      if (item == Amoeba) record.HasAmoeba = true;
      if (item == Slime) record.HasSlime = true;
    }
  }
}

bool CaveFileReader::ReadNextCave() {
  std::string line;
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kGameEndTag)) {
      if (game_->CavesRead == 0) {
        RaiseHere(ErrorCode::kNoCaves, Quoted(line) + " comes before any cave");
      }
      if (notices_) NoticeCaveCount();
      return false;
    }
    // Stands between the two tag tests: a game end tag on an unterminated last line is accepted,
    // but a cave tag there is an error, as no cave can follow it.
    if (file_.AtEnd()) RaiseHere(ErrorCode::kGameEndTagNotFound, kEndOfFile);
    if (IsTag(line, kCaveTag)) break;
    if (notices_) {
      NoticeTagLike(*this, line, kCaveTag);
      NoticeTagLike(*this, line, kGameEndTag);
    }
  }
  // The count goes up only when notices are wanted, and the test for equality gives this notice
  // once, at the 61st cave and not at the 62nd.
  if (notices_ && ++marks_.CavesInFile == MaxCaves + 1) {
    Notice(NoticeCode::kOutOfRange,
           "a 61st cave: only 60 caves are kept, this one and those after "
           "it are read and dropped");
  }
  // Caves after the 60th are read through like any other, into the scratch record, and dropped.
  const int32_t cave = CaveBeingRead();
  // Set before InitCave, which puts the number into the place of its colour warnings.
  cave_number_ = CaveNumberInFile(cave);
  InitCave(cave);
  ReadCaveProperties();
  AssembleCave(cave);
  for (;;) {
    file_.ReadLine(line);
    if (IsTag(line, kCaveEndTag)) break;
    if (file_.AtEnd()) RaiseHere(ErrorCode::kCaveEndTagNotFound, kEndOfFile);
    if (notices_) NoticeBeforeCaveEnd(line);
  }
  cave_number_ = 0;
  // A cave counts only after its end tag is found, and the scratch cave does not count at all.
  if (cave != kScratchCave) {
    ++game_->CavesRead;
    std::string progress = " ";
    progress += std::to_string(game_->CavesRead);
    sink_.Progress(progress);
  }
  return true;
}

void CaveFileReader::ReadWholeFile() {
  try {
    ReadSections();
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(Place());  // at the line that would not fit
  }
}

// These lines only cause notices and are skipped either way. After a second "[cave]" the search
// for "[/cave]" goes on, so both caves count as one.
void CaveFileReader::NoticeBeforeCaveEnd(const std::string& line) {
  if (IsTag(line, kCaveTag)) {
    Notice(NoticeCode::kUnclosedCave,
           "a cave tag before the \"[/cave]\" of the cave before: that cave swallows this one");
  } else if (IsTag(line, kMapTag) || IsTag(line, kObjectsTag)) {
    Notice(NoticeCode::kPassedOver,
           "a second map or objects section of the cave, which the reader passes over");
  } else {
    NoticeTagLike(*this, line, kCaveEndTag);
  }
}

// Compares with CavesInFile, not CavesRead, so dropped caves count: 65 caves under "Caves=65" give
// no notice. Each notice is placed at the line it is about, not at the game end tag just read.
void CaveFileReader::NoticeCaveCount() {
  const int64_t read = marks_.CavesInFile;
  if (marks_.CavesLine == 0) {
    Notice(NoticeCode::kCaveCount,
           "no \"Caves=\" line, though " + std::to_string(read) +
               " caves are read: pictures and page follow \"Caves=\", and show none",
           marks_.GameTagLine);
  } else if (marks_.CavesValue != read) {
    Notice(NoticeCode::kCaveCount,
           "\"Caves=\" says " + std::to_string(marks_.CavesValue) + ", but " +
               std::to_string(read) + " caves are read: pictures and page follow \"Caves=\"",
           marks_.CavesLine);
  }
}

void CaveFileReader::ReadSections() {
  FindTag(kFileTag, ErrorCode::kFileTagNotFound);
  FindTag(kGameTag, ErrorCode::kGameTagNotFound);
  // Kept now because ReadGameProperties reads on, and later notices about the game block point
  // back here.
  marks_.GameTagLine = file_.LineNumber();
  ReadGameProperties();
  if (notices_ && game_->GameInfo.Levels <= 0) {
    Notice(NoticeCode::kNoLevels,
           "the game block gives no \"Levels=\" above 0: no level is built and no picture made",
           marks_.GameTagLine);
  }
  sink_.Progress("Processing BDCFF caves ");
  // The call that returns false has consumed the game end tag, so the search for the file end tag
  // starts on the line after it.
  while (ReadNextCave()) {
  }
  FindTag(kFileEndTag, ErrorCode::kFileEndTagNotFound);
  file_.Close();
  sink_.Progress(".\n");
}

// A reader serves for one file: the game is moved out to the caller, and game_ is null afterwards.
std::unique_ptr<Game> CaveFileReader::ReadCaveFile(const std::string& name) {
  if (!file_.Open(name)) {
    Raise(file_.Utf16Mark().empty() ? ErrorCode::kInputFileNotFound : ErrorCode::kUtf16TextFile,
          FileFaultPlace(name, file_.Failure()));
  }
  ReadWholeFile();
  const int32_t levels = settings_.ConvertAllLevels ? game_->GameInfo.Levels : 1;
  sink_.LogLine("BDCFF file " + name + " read. There are " + std::to_string(game_->CavesRead) +
                " caves in " + std::to_string(levels) + " levels processed.");
  return std::move(game_);
}

// Takes the same path as a file once the text is open, but writes no summary line to the log.
std::unique_ptr<Game> CaveFileReader::ReadCaveText(std::string text, const std::string& name) {
  file_.OpenText(std::move(text), name);
  ReadWholeFile();
  return std::move(game_);
}

}  // namespace cavalith
