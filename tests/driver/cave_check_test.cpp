// The check of cave files: each finding at its line, once, from the one reader of the program.
#include "driver/cave_check.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cavefile/cave_reader.h"
#include "test_support.h"

namespace cavalith {
namespace {

// A game whose cave parts are given, numbered from line 1 ("[BDCFF]").
std::string Game(const std::string& caves, const std::string& game_keys = "Levels=1\nCaves=1\n") {
  return "[BDCFF]\n[game]\nName=Check\n" + game_keys + "\n" + caves + "[/game]\n[/BDCFF]\n";
}

// An objects cave: line 7 "[cave]", 8 "Name=A", 9 "Colors=...", then the properties given, the
// "[objects]" tag, the commands given and the end tags.
std::string ObjectsCave(const std::string& properties = "", const std::string& commands = "") {
  return "[cave]\nName=A\nColors=Black Red White\n" + properties + "[objects]\n" + commands +
         "[/objects]\n[/cave]\n";
}

// A map cave of rows, from line 11 on ("[map]" at line 10).
std::string MapCave(const std::vector<std::string>& rows) {
  std::string text = "[cave]\nName=M\nColors=Black Red White\n[map]\n";
  for (const std::string& row : rows) text += row + "\n";
  return text + "[/map]\n[/cave]\n";
}

std::vector<std::string> Rows(size_t count = 22) {
  std::string inner(40, '.');
  inner.front() = inner.back() = 'W';
  std::vector<std::string> rows(count, inner);
  rows.front() = rows.back() = std::string(40, 'W');
  return rows;
}

// The findings of a check of text, as (line, id).
std::set<std::pair<int64_t, std::string>> FindingsOf(const std::string& text) {
  CheckSink sink;
  const SettingsRecord settings;
  try {
    CaveFileReader reader(settings, sink);
    reader.ReadCaveText(text, "check.bd");
  } catch (const Fault& fault) {
    sink.AddError(fault);
  }
  std::set<std::pair<int64_t, std::string>> found;
  for (const Finding& finding : sink.Findings()) found.insert({finding.Line, finding.Id});
  return found;
}

TEST(CaveCheckTest, EachFindingAtItsLine) {
  std::vector<std::string> ragged = Rows(), wide = Rows(), tall = Rows(23), gap = Rows(),
                           odd = Rows();
  ragged[1].pop_back();             // line 12
  wide[2] += "W";                   // line 13
  gap.insert(gap.begin() + 3, "");  // line 14
  odd[4][5] = 'Z';                  // line 15
  const struct {
    const char* id;
    std::string text;
    int64_t line;
  } cases[] = {
      {"not-a-tag", Game("[CAVE ]\nName=A\nColors=Black\n[objects]\n[/objects]\n[/cave]\n"), 7},
      {"not-a-tag", Game(ObjectsCave("", "[/objects] \n")), 10 + 1},
      {"unclosed-cave",
       Game("[cave]\nName=A\nColors=Red\n[objects]\n[/objects]\n" + ObjectsCave(), "Levels=1\n"),
       11},
      {"unclosed-section", Game("[cave]\nColors=Red\n[objects]\nPoint=1 1 DIRT\n[/cave]\n"), 11},
      {"passed-over",
       Game("[cave]\nColors=Red\n[objects]\n[/objects]\n[objects]\n[/objects]\n[/cave]\n"), 11},
      {"ignored-key", Game(ObjectsCave(), "Levels=1\nCave=1\n"), 5},
      {"ignored-key", Game(ObjectsCave(" CaveTime=150\n")), 10},
      {"ignored-key", Game(ObjectsCave("cavetime =150\n")), 10},
      {"ignored-key", Game(ObjectsCave("", "PIONT=1 1 DIRT\n")), 11},
      {"duplicate-key", Game(ObjectsCave("Name=B\n")), 10},
      {"duplicate-key", Game(ObjectsCave(), "Levels=1\nCaves=1\nLevels=1\n"), 6},
      {"no-levels", Game(ObjectsCave(), "Caves=1\n"), 2},
      {"no-levels", Game(ObjectsCave(), "Levels=0\nCaves=1\n"), 2},
      {"cave-count", Game(ObjectsCave(), "Levels=1\nCaves=2\n"), 5},
      {"cave-count", Game(ObjectsCave(), "Levels=1\n"), 2},
      {"out-of-range", Game(ObjectsCave(), "Levels=6\nCaves=1\n"), 4},
      {"out-of-range", Game(ObjectsCave("Colors=Black Red White Blue Green Yellow\n")), 10},
      {"bad-number", Game(ObjectsCave("CaveTime=150s\n")), 10},
      {"bad-number", Game(ObjectsCave("", "Point=1O 1 DIRT\n")), 11},
      {"level-count", Game(ObjectsCave("CaveTime=150\n"), "Levels=2\nCaves=1\n"), 10},
      {"level-count", Game(ObjectsCave("CaveTime=150 140\n")), 10},
      {"level-count", Game(ObjectsCave("CaveTime=150  140\n"), "Levels=2\nCaves=1\n"), 10},
      {"flag-value", Game(ObjectsCave("Intermission=TRUE\n")), 10},
      {"map-ragged", Game(MapCave(ragged)), 12},
      {"map-too-wide", Game(MapCave(wide)), 13},
      {"map-too-tall", Game(MapCave(tall)), 11 + 22},
      {"map-empty-line", Game(MapCave(gap)), 14},
      {"map-char", Game(MapCave(odd)), 15},
      {"unknown-item", Game(ObjectsCave("", "Point=1 1 NOSUCH\n")), 11},
      {"unknown-item", Game(ObjectsCave("InitialFill=NOSUCH\n")), 10},
      {"unknown-item", Game(ObjectsCave("RandomFill=NOSUCH 10\n")), 10},
      {"unknown-color", Game("[cave]\nColors=Black Blu\n[objects]\n[/objects]\n[/cave]\n"), 8},
      {"outside-cave", Game(ObjectsCave("", "Point=45 1 DIRT\n")), 11},
      {"outside-cave", Game(ObjectsCave("", "Line=30 1 45 1 DIRT\n")), 11},
      {"outside-cave", Game(ObjectsCave("", "Raster=1 1 30 1 2 0 DIRT\n")), 11},
      {"seed-carried",
       Game(ObjectsCave("RandSeed=7\nRandomFill=DIRT 10\n") + ObjectsCave("RandomFill=DIRT 10\n"),
            "Levels=1\nCaves=2\n"),
       18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " in:\n" + c.text);
    const auto found = FindingsOf(c.text);
    EXPECT_TRUE(found.count({c.line, c.id}) == 1);
    // Nowhere else: the finding is made once, at its own line.
    for (const auto& [line, id] : found) {
      if (id == c.id) {
        EXPECT_EQ(line, c.line);
      }
    }
  }
}

TEST(CaveCheckTest, CleanGamesGiveNothing) {
  const std::string clean[] = {
      Game(ObjectsCave("CaveTime=150\nDiamondsRequired=10\nIntermission=true\n",
                       "Point=1 1 DIRT\nLine=1 1 5 1 WALL\nRaster=2 2 3 3 2 2 BOULDER\n")),
      Game(MapCave(Rows())),
      Game(ObjectsCave("RandSeed=1 2\nRandomFill=DIAMOND 10 BOULDER 20\nCaveTime=150 140\n"),
           "Levels=2\nCaves=1\n"),
  };
  for (const std::string& text : clean) EXPECT_TRUE(FindingsOf(text).empty()) << text;
}

TEST(CaveCheckTest, AWarningRepeatedForEveryLevelIsOneFindingAtEachColumn) {
  std::vector<std::string> rows = Rows();
  rows[3][2] = rows[3][7] = 'Z';
  CheckSink sink;
  const SettingsRecord settings;
  CaveFileReader reader(settings, sink);
  reader.ReadCaveText(Game(MapCave(rows), "Levels=5\nCaves=1\n"));
  const std::vector<Finding> findings = sink.Findings();
  ASSERT_EQ(findings.size(), 2u);
  for (const Finding& finding : findings) {
    EXPECT_EQ(finding.Id, "map-char");
    EXPECT_EQ(finding.Line, 14);
    EXPECT_EQ(finding.Text.substr(0, 8), "cave 1: ");
  }
  EXPECT_EQ(findings[0].Column, 3);
  EXPECT_NE(findings[0].Text.find("column 3"), std::string::npos) << findings[0].Text;
  EXPECT_EQ(findings[1].Column, 8);
}

TEST(CaveCheckTest, AFaultEndsTheFileAsAnError) {
  const auto found =
      FindingsOf(Game(ObjectsCave("", "Point=1 2\nPoint=99 1 NOSUCH\n"), "Levels=1\n"));
  EXPECT_EQ(found.count({10, "error-22"}), 1u);
  // The reading stops there: nothing of the lines after it.
  for (const auto& [line, id] : found) EXPECT_LE(line, 10) << id;
}

}  // namespace
}  // namespace cavalith
