// The cave file's reader.
#include "cavefile/cave_reader.h"

#include <cstring>

#include "base/field_scanning.h"
#include "cavefile/element_vocabulary.h"
#include "cavefile/reader_notices.h"
#include "settings/color_names.h"

namespace cavalith {

// Holds the reader's shared groundwork: setting up the game, choosing the record a cave goes into,
// stamping messages with their place, and turning words, map characters and numbers into values.
// Unknown words and characters are reported to the sink and become Space, so reading goes on,
// while a line that ends too soon is raised as an error and stops it. Places are built from the
// open file's name and line and from cave_number_, so those must be current before a message is
// made.
CaveFileReader::CaveFileReader(const SettingsRecord& settings, MessageSink& sink)
    : settings_(settings),
      sink_(sink),
      game_(std::make_unique<Game>()),
      notices_(sink.WantsNotices()) {}

CaveFileReader::CaveFileReader(const SettingsRecord& settings, MessageSink& sink,
                               std::unique_ptr<Game> game)
    : settings_(settings), sink_(sink), game_(std::move(game)), notices_(sink.WantsNotices()) {
  if (game_ == nullptr) {
    game_ = std::make_unique<Game>();
    return;
  }
  // A game handed over still holds its earlier caves, so its info, records, cells and count are
  // all cleared; the scratch record is cleared with the rest.
  game_->GameInfo = GameInfoRecord();
  for (CaveRecord& record : game_->CaveTable) record = CaveRecord();
  std::memset(game_->CaveCells, 0, sizeof game_->CaveCells);
  game_->CavesRead = 0;
}

void CaveFileReader::Notice(NoticeCode code, std::string_view text, int64_t line, int32_t column) {
  MessagePlace place = Place();
  if (line > 0) place.Line = line;
  place.Column = column;
  sink_.ReportNotice(code, place, text);
}

int32_t CaveFileReader::CaveBeingRead() const {
  // With 59 caves stored this gives index 59, the last table slot; with 60 it gives 60, the
  // scratch record, so the index never leaves CaveTable.
  return game_->CavesRead < MaxCaves ? game_->CavesRead : kScratchCave;
}

int32_t CaveFileReader::CaveNumberInFile(int32_t cave) {
  if (cave != kScratchCave) {
    caves_dropped_ = 0;
    return cave + 1;
  }
  // Call this once per cave, since each call for the scratch record counts: the first dropped cave
  // is 61, the next 62.
  return MaxCaves + ++caves_dropped_;
}

MessagePlace CaveFileReader::Place() const {
  MessagePlace place;
  place.File = file_.Name();
  place.Line = file_.LineNumber();
  place.Cave = cave_number_;
  return place;
}

const MessagePlace& CaveFileReader::WarningPlace(int32_t column) {
  // The name is assigned only when it differs, which spares a string copy per warning. The next
  // call overwrites the returned place.
  if (warning_place_.File != file_.Name()) warning_place_.File = file_.Name();
  warning_place_.Line = file_.LineNumber();
  warning_place_.Cave = cave_number_;
  warning_place_.Column = column;
  warning_place_.SourceLine = initial_fill_line_;
  return warning_place_;
}

void CaveFileReader::RaiseHere(ErrorCode code, std::string_view what) const {
  Raise(code, Place(), what);
}

ItemCode CaveFileReader::ItemFromName(const std::string& word, int32_t column) {
  ItemCode item;
  if (FindItemName(word, item)) return item;
  return UnknownItemName(word, column);
}

ItemCode CaveFileReader::UnknownItemName(const std::string& word, int32_t column) {
  // The word's column only for a check: a conversion's warnings name the line alone.
  const MessagePlace& place = WarningPlace(!notices_                ? 0
                                           : initial_fill_line_ > 0 ? initial_fill_column_
                                                                    : column);
  // The detail is made only when it is shown: an unknown word of a large command is reported
  // for every cell and level.
  if (sink_.WantsDetails()) {
    sink_.ReportWarning(WarningCode::kUnknownObjectWord, place, Quoted(word) + " is no item word");
  } else {
    sink_.ReportWarning(WarningCode::kUnknownObjectWord, place);
  }
  return Space;
}

ItemCode CaveFileReader::ItemFromMapChar(char ch, int32_t column) {
  ItemCode item;
  if (FindMapChar(ch, item)) return item;
  const MessagePlace& place = WarningPlace(column);
  if (sink_.WantsDetails()) {  // made only when shown, as for the words
    sink_.ReportWarning(WarningCode::kUnknownMapChar, place,
                        Quoted(std::string_view(&ch, 1)) + " in column " + std::to_string(column) +
                            " is no map character");
  } else {
    sink_.ReportWarning(WarningCode::kUnknownMapChar, place);
  }
  return Space;
}

std::string CaveFileReader::ReadWordBeforeBlank(const std::string& line, int32_t& position) const {
  std::string field;
  if (!TakeWordBeforeBlank(line, position, field)) {
    RaiseHere(ErrorCode::kEndOfLine, Quoted(line) + " ends too soon");
  }
  return field;
}

int32_t CaveFileReader::ReadNumberBeforeBlank(const std::string& line, int32_t& position) {
  // Kept because reading the word moves position, and the notice needs the field's start.
  const int32_t start = position;
  const std::string field = ReadWordBeforeBlank(line, position);
  if (notices_) {
    if (const std::string fault = NumberFault(field); !fault.empty()) {
      Notice(NoticeCode::kBadNumber, "a coordinate, count or step " + fault, 0,
             value_column_ + start + static_cast<int32_t>(FirstNonDigit(field)));
    }
  }
  return ParseNumber(field);
}

}  // namespace cavalith
