// The cave file's reader and its tags, shared by the loop over the caves and every section
// reader.
#ifndef CAVALITH_CAVEFILE_CAVE_READER_H_
#define CAVALITH_CAVEFILE_CAVE_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/text_files.h"
#include "cavefile/cave_table.h"
#include "cavefile/cave_tags.h"
#include "report/fault.h"
#include "report/message_sink.h"
#include "settings/preferences.h"

namespace cavalith {

// Reads one cave file into a game: one forward pass over its lines, each section reader going on
// from the line where the one before it stopped. The reader owns its open file, the game it
// fills, the reading state of the cave being read and the seeds that are kept from cave to cave;
// the settings and the sink are the run's. Warnings go to the sink, each with its place; an
// error is raised as a Fault with its place. Readers of different games share nothing.
class CaveFileReader {
 public:
  CaveFileReader(const SettingsRecord& settings, MessageSink& sink);
  // A reader that reads into game, which an earlier read handed over (a megabyte that need not
  // be asked of the system again), set back to the state of a new game first.
  CaveFileReader(const SettingsRecord& settings, MessageSink& sink, std::unique_ptr<Game> game);

  // Reads the whole cave file name into the game and hands the game over, with the progress line
  // on the console and the summary line in the log. Errors 4, 5, 7 to 10, 12, 42 and those of
  // the section readers. A reader reads one file: once its game is handed over, it holds none.
  std::unique_ptr<Game> ReadCaveFile(const std::string& name);
  // The same for a cave file held in memory, named name in the messages, without the log's
  // summary line (it names a file).
  std::unique_ptr<Game> ReadCaveText(std::string text, const std::string& name = {});

  // The game as far as it was read, handed over: after a fault, to read another file into it.
  std::unique_ptr<Game> TakeGame() { return std::move(game_); }

  // The steps of the reading, each going on where the one before stopped. For a reader set to
  // the start of a section by OpenText.
  void OpenText(std::string text, std::string name = {}) { file_.OpenText(std::move(text), name); }
  // Reads lines until one is the tag; error_code when the file ends first (a tag on a last line
  // without a line end is still found).
  void FindTag(const TagSpellings& tag, ErrorCode error_code);
  // Reads the game block up to and including its empty line. Information 13 at every name
  // line; errors 3 and 15.
  void ReadGameProperties();
  // Finds and reads the next cave: true when a cave was read, false at the game end tag.
  // Errors 4, 10, 12 and those of the property and section readers.
  bool ReadNextCave();
  // Resets the record of a cave (0 .. MaxCaves - 1, or kScratchCave) and the reading state
  // before the cave's properties are read. Converts the DefaultColorSet names anew, so an
  // unknown name gives warning 0 once per cave.
  void InitCave(int32_t cave);
  // Reads the property lines of the cave being read into its record and the reading state, up to
  // and including the map or objects tag that ends them, and sets HasMapSection. Warnings 0 and
  // 4; errors 2, 16 and 22.
  void ReadCaveProperties();
  // Builds the cells of every level of a cave from its map, its random fill or its initial fill
  // and objects, and sets HasAmoeba and HasSlime from level 0.
  void AssembleCave(int32_t cave);
  // Reads the map lines after "[map]" up to and including the map end tag and stores each
  // character of rows 0..21, columns 0..39 into every level of the cave. Empty lines take no row.
  // Warnings 1, 2 and 3; error 14.
  void ReadMapSection(int32_t cave);
  // Reads the command lines after "[objects]" up to and including the objects end tag and draws
  // each command into every level of the cave. Cells outside the 40 x 22 grid are skipped
  // without a word. Warning 4; errors 18 to 22.
  void ReadObjectsSection(int32_t cave);
  // Writes all 22 x 40 cells of one level of one cave: a steel-wall frame around the cave's
  // inner area (smaller for an intermission) and, inside it, Dirt or one of the first random-fill
  // items, by one step of the sequence per cell of rows 1..21. The sequence starts from 0 and
  // the low 8 bits of the level's RandSeed.
  void RandomFillLevel(int32_t cave, int32_t level);

  // The record that the cave being read goes into: CavesRead while the table has room, the
  // scratch record once 60 caves are stored.
  int32_t CaveBeingRead() const;

  // What the section readers share.
  Game& game() { return *game_; }
  const Game& game() const { return *game_; }
  CaveReadStateRecord& state() { return state_; }
  const SettingsRecord& settings() const { return settings_; }
  MessageSink& sink() { return sink_; }
  LineReader& file() { return file_; }
  // The number of levels every cave is built with.
  int32_t Levels() const { return game_->GameInfo.Levels; }
  // The place of the line just read, in the cave being read.
  MessagePlace Place() const;
  // The same, kept in the reader: for the warnings, which a command over many cells gives for
  // each of them, so that none copies the file's name.
  const MessagePlace& WarningPlace(int32_t column = 0);
  // Ends the reading with an error at the line just read.
  [[noreturn]] void RaiseHere(ErrorCode code, std::string_view what) const;
  // The item of an object word (exact, with case). An unknown word gives warning 4, at the line
  // just read, and Space.
  // column: where the word begins in its line, in bytes from 1 (0: not known), for a check.
  ItemCode ItemFromName(const std::string& word, int32_t column = 0);
  // What ItemFromName gives for word, already known to be unknown: warning 4 and Space.
  ItemCode UnknownItemName(const std::string& word, int32_t column = 0);
  // The item of a map character in a column (from 1) of the row just read. An unknown one gives
  // warning 3 and Space.
  ItemCode ItemFromMapChar(char ch, int32_t column);
  // Whether the sink wants the reader's notices (a check of the file): only then are they looked
  // for.
  bool WantsNotices() const { return notices_; }
  // A notice with its text, at the line just read, or at line when it is above 0; at column
  // (bytes from 1) of that line, 0 when it is about the whole line.
  void Notice(NoticeCode code, std::string_view text, int64_t line = 0, int32_t column = 0);
  // Where the reader stands when it passes over a line without reading it.
  enum class LineSpot {
    kBeforeFile,    // before "[BDCFF]"
    kBeforeGame,    // before "[game]"
    kInGame,        // in the game block
    kBetweenCaves,  // after the game block, outside caves
    kInProperties,  // among a cave's properties
    kInObjects,     // in an objects section
    kAfterContent,  // after a cave's map or objects, before its "[/cave]"
    kAfterGame,     // after "[/game]"
  };
  // The notices of a line that the reader passes over at spot: a tag in the wrong place, one
  // written otherwise or unknown, an object command, a key or map rows outside the section where
  // they act, a cave that is never read. At most one for the line.
  void NoticePassedLine(const std::string& line, LineSpot spot);
  // Where the text that the field scanners read begins in its line, in bytes from 1: the
  // columns of the notices about its fields count from there.
  int32_t value_column() const { return value_column_; }
  void set_value_column(int32_t column) { value_column_ = column; }
  // Where the notices of the game block look back to.
  struct NoticeMarks {
    int64_t GameTagLine = 0;  // the "[game]" line
    int64_t CavesLine = 0;    // the "Caves=" line; 0: none
    int64_t CavesValue = 0;   // what it says, before it is held to the table
    int32_t CavesInFile = 0;  // caves read so far, those past the 60th too
    bool SeedGiven = false;   // a cave before gave "RandSeed="
    // Of the cave being read:
    bool CaveGivesSeed = false;
    int64_t RandomFillLine = 0;
    int64_t InitialFillLine = 0;   // the "InitialFill=" line; 0: none
    int32_t ColorsLineCount = 0;   // the names of the last "Colors=" line
    int64_t GameBlockEndLine = 0;  // the empty line that ends the game block
    bool LostLevels = false;       // a "Levels=" after that line, which is never read
    bool LostCaves = false;        // the same of "Caves="
    int64_t MapRowsEnd = 0;        // the last line of the map rows met outside a map
    bool Quiet = false;            // what follows is part of a mistake already named
    bool UnreadCave = false;       // in a cave that the reader never reaches
  };
  NoticeMarks& marks() { return marks_; }

  // The field scanners that need a blank after their field: error 22 when the line ends first.
  std::string ReadWordBeforeBlank(const std::string& line, int32_t& position) const;
  int32_t ReadNumberBeforeBlank(const std::string& line, int32_t& position);

 private:
  // The number of the cave being read, counted in the file from 1 (caves past the 60th too).
  int32_t CaveNumberInFile(int32_t cave);
  // What the notices of a map remember from row to row.
  struct MapNotices {
    size_t first_length = 0;  // the first row's length
    bool tag_met = false;     // a cave tag met inside the map
    bool unknown = false;     // the row just read holds a byte that is no map character
  };
  // The notices of a line of a map, which the rows before it have reached row.
  void NoticeMapLine(const std::string& line, int64_t row, MapNotices& map);
  // The notices of the game block once its first cave (or its end) is met: no levels, a
  // count of caves.
  void NoticeLevels();
  // The notice of a "Caves=" that is not the number of caves read.
  void NoticeCaveCount();
  // The notices of what follows the file end tag, which the reader never reads.
  void NoticeAfterFileEnd();
  // The notices of the map's characters in a row, as the reader stores them.
  void NoticeMapCells(const std::string& line, int64_t row, MapNotices& map);
  // Reads the file from its start tag to its end tag; error 40 where the memory runs out.
  void ReadWholeFile();
  void ReadSections();

  const SettingsRecord& settings_;
  MessageSink& sink_;
  LineReader file_;
  std::unique_ptr<Game> game_;
  CaveReadStateRecord state_;
  int32_t caves_dropped_ = 0;      // caves past the table's last read so far
  int32_t cave_number_ = 0;        // the cave being read, from 1, for the messages; 0: none
  const bool notices_;             // the sink wants notices
  int64_t initial_fill_line_ = 0;  // while the inside's word is converted: its line
  int32_t initial_fill_column_ = 0;
  int32_t value_column_ = 0;    // see value_column
  MessagePlace warning_place_;  // see WarningPlace
  NoticeMarks marks_;
};

// Whether line begins with an object command ("Point=", "point=", ...).
bool StartsWithCommand(const std::string& line);
// The command (in its listed spelling, "Point=") that line begins with written otherwise: in
// other capitals, with a blank before it or its "=", or one letter off; empty when none.
std::string_view CommandWrittenOtherwise(const std::string& line);
// Whether line begins with a key of a cave's properties, in one of its two spellings.
bool StartsWithCaveKey(const std::string& line);
// The key of the game block that begins line ("Levels="), in its listed spelling; empty when
// none does.
std::string_view GameKeyOf(const std::string& line);
// The key of a cave's properties, or of the game block, that line begins with written otherwise
// (in other capitals, with a blank before it or its "=", or one letter off), in its listed
// spelling; empty when none.
std::string_view CaveKeyWrittenOtherwise(const std::string& line);
std::string_view GameKeyWrittenOtherwise(const std::string& line);

}  // namespace cavalith

#endif  // CAVALITH_CAVEFILE_CAVE_READER_H_
