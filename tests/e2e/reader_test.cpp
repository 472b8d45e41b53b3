// Whole runs of the binary on cave files: the progress line and the log summary, every
// structural error of the file, and inputs that must neither hang nor crash.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

// Has to stand before kObjectsCave: objects of one file are initialized in the order of their
// definitions, and kObjectsCave copies this text while it is being built.
const std::string kColors = "Colors=Black Black Brown LightRed White\n";
// The empty line at the end closes the game properties; a block that runs straight into [cave]
// ends in an error, as a case of StructuralErrors shows. Caves=3 is only what the file declares:
// with fewer caves behind it, the reader still goes on to look for [/game].
const std::string kGameBlock = "[BDCFF]\n[game]\nName=Test\nLevels=2\nCaves=3\n\n";
const std::string kEnd = "[/game]\n[/BDCFF]\n";
const std::string kObjectsCave = "[cave]\n" + kColors + "[objects]\n[/objects]\n[/cave]\n";

// The first count lines of text.
std::string FirstLines(const std::string& text, int count) {
  // end is the offset just past the last line end found. For "a\nb\nc" and a count of 2 it goes 0,
  // 2, 4, and the result is "a\nb\n". A text with fewer lines drives it to npos and comes back
  // whole.
  size_t end = 0;
  for (int n = 0; n < count && end != std::string::npos; ++n) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? text : text.substr(0, end);
}

// The console form of an error. The log gets the "Error: " line alone, without the prompt, so
// checks of the log build their text themselves.
std::string ErrorConsole(const std::string& text) {
  return "Error: " + text + "\nPress ENTER to exit.\n";
}

// The console and log of a run on game.bd up to the line the reader writes.
class ReaderRun {
 public:
  explicit ReaderRun(const std::string& cave_file, const std::string& preferences = "") {
    dir_.CopyResources();
    // Written after CopyResources so that the given text takes the place of the copied
    // preferences. An empty argument keeps the copied ones, so an empty preferences file cannot be
    // asked for here.
    if (!preferences.empty()) dir_.Write("preferences.txt", preferences);
    dir_.Write("game.bd", cave_file);
    // With no input text the wait for ENTER after an error ends at once. The 20 is the time limit
    // of the run; a run that exceeds it is killed and fails the status checks.
    result_ = dir_.Run({"game.bd"}, "", 20);
  }
  const RunResult& result() const { return result_; }
  // The console after the banner.
  std::string Console() const {
    const std::string banner = kShortBanner;
    // A console that does not begin with the banner is returned uncut, so the comparison in the
    // test fails and shows all of it.
    return result_.console.compare(0, banner.size(), banner) == 0
               ? result_.console.substr(banner.size())
               : result_.console;
  }
  // The log after the line of the graphics file.
  std::string Log() const {
    const std::string log = dir_.Read("Cavalith_v1-2.log");
    const std::string marker = " read.\n";
    // The search for the marker starts at the graphics line, because other lines of the log can
    // end in " read." too. A run that ended before the graphics file was read has no such line,
    // and its whole log is returned.
    const size_t at = log.find("Graphics file ");
    if (at == std::string::npos) return log;
    return log.substr(log.find(marker, at) + marker.size());
  }

 private:
  // A member, not a local of the constructor, because Log() reads the log file from this folder
  // after the run.
  WorkDir dir_;
  RunResult result_;
};

// One cave of each kind: a map, an objects list, and a random fill with objects. The same file is
// run twice, since the number of levels in the summary depends on the preferences as well as on
// Levels=2: 1 by default, 2 with ConvertAllLevels.
TEST(ReaderTest, ProgressLineAndSummary) {
  const std::string map_cave =
      "[cave]\nName=Map\n" + kColors + "[map]\nWWW\nWPW\n[/map]\n[/cave]\n";
  const std::string random_cave = "[cave]\n" + kColors +
                                  "RandSeed=1 2\nRandomFill=BOULDER 40\n[objects]\n"
                                  "Point=3 3 DIAMOND\n[/objects]\n[/cave]\n";
  const std::string file = kGameBlock + map_cave + kObjectsCave + random_cave + kEnd;
  {
    ReaderRun run(file);
    EXPECT_EQ(run.result().status, 0);
    // The two spaces before the 1 are meant: the fixed text ends with a space, and each number
    // brings its own in front.
    EXPECT_EQ(FirstLines(run.Console(), 2),
              "Name of BD game: Test.\nProcessing BDCFF caves  1 2 3.\n");
    EXPECT_EQ(FirstLines(run.Log(), 2),
              "Name of BD game: Test.\n"
              "BDCFF file game.bd read. There are 3 caves in 1 levels processed.\n");
  }
  {
    ReaderRun run(file, "ConvertAllLevels=on\nMakeHTML=off\n");
    EXPECT_EQ(run.result().status, 0);
    EXPECT_EQ(FirstLines(run.Log(), 2),
              "Name of BD game: Test.\n"
              "BDCFF file game.bd read. There are 3 caves in 2 levels processed.\n");
  }
}

// The file asks for more than the program holds: 62 caves under Caves=999, and a level count too
// large for 32 bits. The run must succeed with 60 caves and 5 levels, the surplus caves causing no
// error.
TEST(ReaderTest, LevelsAndCavesHeldToTheTable) {
  std::string caves;
  for (int n = 0; n < 62; ++n) caves += kObjectsCave;
  const std::string file =
      "[BDCFF]\n[game]\nName=Test\nLevels=999999999999\nCaves=999\n\n" + caves + kEnd;
  ReaderRun run(file, "ConvertAllLevels=on\nMakeHTML=off\n");
  EXPECT_EQ(run.result().status, 0);
  std::string numbers;
  for (int n = 1; n <= 60; ++n) numbers.append(" ").append(std::to_string(n));
  EXPECT_EQ(FirstLines(run.Console(), 2),
            "Name of BD game: Test.\nProcessing BDCFF caves " + numbers + ".\n");
  EXPECT_EQ(FirstLines(run.Log(), 2),
            "Name of BD game: Test.\n"
            "BDCFF file game.bd read. There are 60 caves in 5 levels processed.\n");
}

// Each file breaks at one place, roughly in the order in which the reader meets the parts. Console
// and log are compared whole, so text too much or missing fails as well as a wrong message.
TEST(ReaderTest, StructuralErrors) {
  // Leaves the cave open, so each case built on it breaks inside its first cave.
  const std::string cave_start = kGameBlock + "[cave]\n" + kColors;
  const struct {
    std::string file;
    std::string error;
    bool named;            // the game's name was reported before the error
    // A cave's number appears only once the cave has been read: an error within the first cave
    // leaves the line without a number, one after it leaves "  1".
    std::string progress;  // the progress line before the error, "" when none
  } cases[] = {
      {"[game]\n", "[BDCFF] tag not found!", false, ""},
      {"[BDCFF]\n[GAME ]\n", "[game] tag not found!", false, ""},
      {"[BDCFF]\n[game]\nName=Test\n[cave]\n", "Game properties MUST end with white line!", true,
       ""},
      {"[BDCFF]\n[game]\n\n", "Name of BD game not found!", false, ""},
      {kGameBlock + kEnd, "No caves found!", true, "Processing BDCFF caves "},
      {kGameBlock + kObjectsCave, "[/game] end-tag not found!", true, "Processing BDCFF caves  1"},
      {kGameBlock + kObjectsCave + "[/game]\n", "[/BDCFF] end-tag not found!", true,
       "Processing BDCFF caves  1"},
      {cave_start, "Unexpected end of file!", true, "Processing BDCFF caves "},
      {kGameBlock + "[cave]\n[map]\n[/map]\n[/cave]\n" + kEnd, "Colors not found!", true,
       "Processing BDCFF caves "},
      {cave_start + "[map]\nWW\n", "[/map] end-tag not found!", true, "Processing BDCFF caves "},
      {cave_start + "[objects]\nPoint=1 1 WALL\n", "[/objects] end-tag not found!", true,
       "Processing BDCFF caves "},
      {cave_start + "[objects]\n[/objects]\n", "[/cave] end-tag not found!", true,
       "Processing BDCFF caves "},
      {cave_start + "[objects]\nRectangle=4 1 1 3 WALL\n",
       "Rectangle: must start with upper left corner!", true, "Processing BDCFF caves "},
      {cave_start + "[objects]\nFillRect=1 3 4 1 WALL\n",
       "FilRect: must start with upper left corner!", true, "Processing BDCFF caves "},
      {cave_start + "[objects]\nLine=2 2 6 5 WALL\n", "Line: impossible line definition!", true,
       "Processing BDCFF caves "},
      {cave_start + "[objects]\nPoint=5 3\n", "Unexpected end of line!", true,
       "Processing BDCFF caves "},
      {kGameBlock + "[cave]\n" + kColors + "RandomFill=BOULDER\n[objects]\n",
       "Unexpected end of line!", true, "Processing BDCFF caves "},
  };
  for (const auto& c : cases) {
    ReaderRun run(c.file);
    EXPECT_EQ(run.result().status, 1) << c.file;
    const std::string name = c.named ? "Name of BD game: Test.\n" : "";
    // No line end stands between the two parts: the error is written directly behind the
    // unfinished progress line. The log, checked next, does not hold the progress line at all.
    EXPECT_EQ(run.Console(), name + c.progress + ErrorConsole(c.error)) << c.file;
    EXPECT_EQ(run.Log(), name + "Error: " + c.error + "\n") << c.file;
  }
}

TEST(ReaderTest, InputFileThatCannotBeOpened) {
  WorkDir dir;
  dir.CopyResources();
  // Writing a file below it makes folder.bd a directory: a name that exists but cannot be read as
  // a cave file. It must give the same error as a missing one.
  dir.Write("folder.bd/inside", "");
  for (const std::string name : {"missing.bd", "folder.bd"}) {
    RunResult r = dir.Run({name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.console, std::string(kShortBanner) + ErrorConsole("Input file not found!")) << name;
  }
}

// The coordinates lie near the ends of the 32-bit range, and their differences beyond it: from
// -2000000000 to 2000000000 is 4000000000, more than 2147483647. Going through such shapes point
// by point, 200 times over, would run into the time limit.
TEST(ReaderTest, HugeCoordinatesFinishAtOnce) {
  std::string objects;
  for (int n = 0; n < 200; ++n) {
    objects +=
        "Line=-2000000000 -2000000000 2000000000 2000000000 WALL\n"
        "Raster=5 5 2000000000 2000000000 0 0 DIAMOND\n"
        "Raster=-2000000000 -2000000000 2000000000 2000000000 1 1 BOULDER\n"
        "FillRect=-2147483647 -2147483647 2147483647 2147483647 WALL DIRT\n"
        "Add=2147483647 -2147483647 DIRT WALL\n"
        "Point=-2147483647 2147483647 ROCK\n";
  }
  const std::string file = "[BDCFF]\n[game]\nName=Test\nLevels=5\n\n[cave]\n" + kColors +
                           "[objects]\n" + objects + "[/objects]\n[/cave]\n" + kEnd;
  ReaderRun run(file, "MakeHTML=off\n");
  EXPECT_EQ(run.result().status, 0);  // a run killed by the time limit has status -1
  EXPECT_EQ(FirstLines(run.Console(), 2), "Name of BD game: Test.\nProcessing BDCFF caves  1.\n");
}

TEST(ReaderTest, ArbitraryBytesEndInAnError) {
  // Every byte value, a tag line among them, no line end at the end.
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    // As 37 is odd, b * 37 modulo 256 takes each byte value exactly once per round. Round 0 begins
    // 0, 37, 74, and round 1 is the same row raised by one: 1, 38, 75. That makes 16384 bytes,
    // zero bytes included.
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 37 + round) & 0xFF);
  }
  ReaderRun run("[BDCFF]\n[game]\nName=x\n\n[cave]\n" + bytes);
  // Which error it is stays open; status 1 only says that the run ended by reporting one.
  EXPECT_EQ(run.result().status, 1);
  EXPECT_EQ(run.result().errors, "");
}

TEST(ReaderTest, AtMostTenThousandWarningsAreWritten) {
  // Each point with an unknown word gives one warning per level (two levels): a file of many
  // such points would write without end. The ten thousand first are written as always; in place
  // of the next one line says that more were left out, and nothing follows of them.
  const std::string left_out = "Further warnings left out: more than 10000 in this run.\n";
  // The values sit around the limit, at two warnings a point: 5000 gives exactly 10000 and must
  // not bring the extra line, 5001 gives 10002 and must, and 5500 goes well past it.
  for (const int points : {5000, 5001, 5500}) {
    SCOPED_TRACE(points);
    std::string commands;
    for (int i = 0; i < points; ++i) commands += "Point=1 1 NOSUCH\n";
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", kGameBlock + "[cave]\n" + kColors + "[objects]\n" + commands +
                             "[/objects]\n[/cave]\n" + kObjectsCave + kObjectsCave + kEnd);
    const RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 0);
    const std::string log = dir.Read(kLogName);
    const std::string warning = "Warning: Unknown item in objects! Empty Space inserted.\n";
    size_t warnings = 0;
    // Going on from at + 1 counts no warning twice, and misses none, since the text cannot overlap
    // itself.
    for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, std::min<size_t>(2 * points, 10000));
    const size_t line = log.find(left_out);
    if (points == 5000) {
      EXPECT_EQ(line, std::string::npos);
      EXPECT_EQ(r.console.find("Further warnings"), std::string::npos);
    } else {
      // Once, after the last warning written, and the run goes on as always.
      ASSERT_NE(line, std::string::npos);
      EXPECT_EQ(log.find(left_out, line + 1), std::string::npos);
      EXPECT_EQ(log.find(warning, line), std::string::npos);
      // The two texts joined show that the line follows directly on a warning, with nothing in
      // between.
      EXPECT_NE(r.console.find(warning + left_out), std::string::npos);
      // Searched from the extra line onwards: the page is written after it, so reaching the limit
      // did not end the run.
      EXPECT_NE(log.find("HTML output file written.\n", line), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cavalith_e2e
