// The check of cave files: each finding at its line, once, from the one reader of the program.
#include "driver/cave_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cavefile/cave_reader.h"
#include "cavefile/reader_notices.h"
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

// Gives rows of 40 characters, a border of W around dots. The count must be at least 1, because
// the first and last rows are written without a test for an empty list.
std::vector<std::string> Rows(size_t count = 22) {
  std::string inner(40, '.');
  inner.front() = inner.back() = 'W';
  std::vector<std::string> rows(count, inner);
  // This comes after the list is filled, since it replaces two whole rows; with a count of 1 both
  // are the same row.
  rows.front() = rows.back() = std::string(40, 'W');
  return rows;
}

// The findings of a check of text, in the order of the check; the error that ends the reading,
// if one does, among them.
std::vector<Finding> CheckFindings(const std::string& text) {
  // The sink stands outside the try block, so the findings made before a fault are still there
  // when the fault is added to them.
  CheckSink sink;
  const SettingsRecord settings;
  try {
    CaveFileReader reader(settings, sink);
    reader.ReadCaveText(text, "check.bd");
  } catch (const Fault& fault) {
    // A fault becomes one more finding instead of leaving the function, so callers see it beside
    // the others; its id has the form "error-22".
    sink.AddError(fault);
  }
  return sink.Findings();
}

// The findings of a check of text with their lines read back.
std::vector<Finding> PlacedCheckFindings(const std::string& text) {
  std::vector<Finding> findings = CheckFindings(text);
  // The text is opened a second time because the reader of the check is gone by now. It must be
  // the same text, as the findings are matched to it by their line numbers.
  LineReader source;
  source.OpenText(text, "check.bd");
  // This changes the findings in place, which is why the list above is not const. The tests of
  // Source and SourceColumn go through here, while tests of ids, lines and texts alone can use
  // CheckFindings.
  PlaceFindings(findings, source);
  return findings;
}

// The findings of a check of text, as (line, id).
std::set<std::pair<int64_t, std::string>> FindingsOf(const std::string& text) {
  // A set leaves out the order of the check and keeps equal pairs once, so two findings of one
  // kind in different columns of a line are a single entry here.
  std::set<std::pair<int64_t, std::string>> found;
  for (const Finding& finding : CheckFindings(text)) found.insert({finding.Line, finding.Id});
  return found;
}

TEST(CaveCheckTest, EachFindingAtItsLine) {
  std::vector<std::string> ragged = Rows(), wide = Rows(), tall = Rows(23), gap = Rows(),
                           odd = Rows();
  ragged[1].pop_back();             // line 12
  wide[2] += "W";                   // line 13
  // The insertion leaves gap with 23 entries and moves the later rows down a line. Findings of
  // other kinds that this may bring do not matter, because the loop below judges only the id its
  // case names.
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
      // Other kinds are passed over, since one mistake in these texts can give findings of several
      // kinds. The complete lists are compared in EachMistakeOnceWhereItStands.
      if (id == c.id) {
        EXPECT_EQ(line, c.line);
      }
    }
  }
}

// The findings of a check of text with their lines read back, as (line, column in characters,
// id).
std::set<std::tuple<int64_t, int32_t, std::string>> PlacedFindingsOf(const std::string& text) {
  // The column makes two findings of one kind on the same line separate entries, as with three
  // unknown colours in one Colors= line.
  std::set<std::tuple<int64_t, int32_t, std::string>> found;
  for (const Finding& finding : PlacedCheckFindings(text)) {
    found.insert({finding.Line, finding.Column, finding.Id});
  }
  return found;
}

using Placed = std::tuple<int64_t, int32_t, std::string>;

// Mistakes as authors make them, each with every finding the check must give, and no other.
struct MistakeCase {
  const char* what;
  std::string text;
  // The complete set for the text, as it is compared whole: a mistake that gives two kinds of
  // finding needs both listed.
  std::set<Placed> findings;
};

// Two tests run these cases: one compares the findings, the other compares a check's reading with
// a conversion's. A case added here must therefore hold in both.
std::vector<MistakeCase> MistakeCases() {
  std::vector<std::string> tabs = Rows(), wide = Rows(), letter = Rows(), ragged = Rows();
  // Four characters are replaced by four, so the row keeps its 40 characters and no finding about
  // its width joins the four about the tabs.
  tabs[1].replace(1, 4, "\t\t\t\t");                     // line 12, columns 2..5
  wide[2] += "W";                                        // line 13: 41 characters
  // The two bytes C3 A9 are one character in UTF-8: 1 + 1 + 37 + 1 makes 40. A width counted in
  // bytes would give 41 and a finding that the case does not list.
  letter[2] = "W\xC3\xA9" + std::string(37, '.') + "W";  // line 13: 40 characters, 41 bytes
  // The finding is expected in column 40, the place of the character that is missing, one past the
  // end of the row.
  ragged[3].pop_back();                                  // line 14: 39 characters
  std::string rows_without_tag;
  for (const std::string& row : Rows()) rows_without_tag += row + "\n";
  const std::string end = "[/game]\n[/BDCFF]\n";
  // Columns count from 1 and include the key and its "=". In "Colors=Blck Rde Whte" the key takes
  // 7 characters, so the names begin at 8, 13 and 17. The case of a cave after [/game] cuts the
  // last 9 characters, which are "[/BDCFF]" and its line end, and puts them back after the added
  // cave.
  return {
      {"three unknown colours on one line",
       Game("[cave]\nName=A\nColors=Blck Rde Whte\n[objects]\n[/objects]\n[/cave]\n"),
       {{9, 8, "unknown-color"}, {9, 13, "unknown-color"}, {9, 17, "unknown-color"}}},
      {"four tabs in a map row",
       Game(MapCave(tabs)),
       {{12, 2, "map-char"}, {12, 3, "map-char"}, {12, 4, "map-char"}, {12, 5, "map-char"}}},
      {"a row of 41 characters", Game(MapCave(wide)), {{13, 41, "map-too-wide"}}},
      {"a letter of two bytes in a row of 40", Game(MapCave(letter)), {{13, 2, "map-char"}}},
      {"a row of 39 characters", Game(MapCave(ragged)), {{14, 40, "map-ragged"}}},
      {"a command before the first cave",
       Game("Point=1 1 DIRT\n" + ObjectsCave()),
       {{7, 1, "misplaced-command"}}},
      {"a command among the properties",
       Game(ObjectsCave("Point=1 1 DIRT\n")),
       {{10, 1, "misplaced-command"}}},
      {"a command between caves",
       Game(ObjectsCave() + "Point=1 1 DIRT\n" + ObjectsCave(), "Levels=1\nCaves=2\n"),
       {{13, 1, "misplaced-command"}}},
      {"a command in other capitals among the properties",
       Game(ObjectsCave("POINT=1 1 DIRT\n")),
       {{10, 1, "misplaced-command"}}},
      {"a command one letter off before the first cave, and one with a blank between caves",
       Game("Ponit=1 1 DIRT\n" + ObjectsCave() + " Point=1 1 DIRT\n" + ObjectsCave(),
            "Levels=1\nCaves=2\n"),
       {{7, 1, "misplaced-command"}, {14, 1, "misplaced-command"}}},
      {"keys written otherwise outside their blocks",
       Game(ObjectsCave("AUTHOR=me\n") + "Cavetime=150\n", "Levels=1\nCaves=1\nCAVETIME=10\n"),
       {{6, 1, "misplaced-key"}, {11, 1, "misplaced-key"}, {15, 1, "misplaced-key"}}},
      {"a command in a map",
       Game(MapCave({Rows()[0], "Point=1 1 DIRT"})),
       {{12, 1, "misplaced-command"}}},
      {"map rows without their tag",
       "[BDCFF]\n[game]\nName=Check\nLevels=1\nCaves=1\n\n[cave]\nName=M\nColors=Black Red "
       "White\n" +
           rows_without_tag + "[/map]\n[/cave]\n" + end,
       {{10, 1, "misplaced-map-row"}, {35, 1, "error-16"}}},
      {"map rows without their tag, the next cave swallowed",
       "[BDCFF]\n[game]\nName=Check\nLevels=1\nCaves=1\n\n[cave]\nName=M\nColors=Black Red "
       "White\n" +
           rows_without_tag + "[/map]\n[/cave]\n" + ObjectsCave() + end,
       {{10, 1, "misplaced-map-row"}}},
      {"a misspelt map tag",
       "[BDCFF]\n[game]\nName=Check\nLevels=1\nCaves=1\n\n[cave]\nName=M\nColors=Black Red "
       "White\n[maps]\n" +
           rows_without_tag + "[/map]\n[/cave]\n" + end,
       {{10, 1, "unknown-tag"}, {36, 1, "error-16"}}},
      {"a map tag with a blank before it",
       "[BDCFF]\n[game]\nName=Check\nLevels=1\nCaves=1\n\n[cave]\nName=M\nColors=Black Red "
       "White\n [map]\n" +
           rows_without_tag + "[/map]\n[/cave]\n" + end,
       {{10, 1, "not-a-tag"}, {36, 1, "error-16"}}},
      {"a misspelt objects end tag",
       Game(ObjectsCave("", "[/object]\n")),
       {{11, 1, "unknown-tag"}}},
      {"an end tag with no section open",
       Game(ObjectsCave() + "[/objects]\n"),
       {{13, 1, "stray-tag"}}},
      {"a cave after [/game]",
       Game(ObjectsCave()).substr(0, Game(ObjectsCave()).size() - 9) + ObjectsCave() + "[/BDCFF]\n",
       {{14, 1, "never-read"}}},
      {"a cave after [/BDCFF]", Game(ObjectsCave()) + ObjectsCave(), {{15, 1, "never-read"}}},
      {"Levels= after the game block's empty line",
       Game(ObjectsCave(), "Caves=1\n\nLevels=2\n"),
       {{6, 1, "never-read"}}},
      {"a seed outside 0..255", Game(ObjectsCave("RandSeed=300\n")), {{10, 10, "out-of-range"}}},
      {"a threshold above 255",
       Game(ObjectsCave("RandSeed=3\nRandomFill=DIAMOND 300\n")),
       {{11, 20, "out-of-range"}}},
      {"a whole number with a blank after it",
       Game(ObjectsCave("AmoebaTime=100 \n")),
       {{10, 15, "bad-number"}}},
      {"a whole number with a blank inside",
       Game(ObjectsCave("AmoebaTime=1 0\n")),
       {{10, 13, "bad-number"}}},
      {"the inside's word of a random-filled cave is never read",
       Game(ObjectsCave("InitialFill=NOSUCH\nRandSeed=1\nRandomFill=DIRT 10\n",
                        "Point=1 1 XX\nPoint=2 2 YY\n")),
       {{14, 11, "unknown-item"}, {15, 11, "unknown-item"}}},
      {"the inside's word of a cave filled with it",
       Game(ObjectsCave("InitialFill=NOSUCH\n", "Point=1 1 XX\n")),
       {{10, 13, "unknown-item"}, {12, 11, "unknown-item"}}},
      {"two kinds on one line: a bad digit and an empty value",
       Game(ObjectsCave("CaveTime=1O  20\n"), "Levels=3\nCaves=1\n"),
       {{10, 11, "bad-number"}, {10, 13, "level-count"}}},
      {"two kinds on one line: an unknown colour and a sixth name",
       Game("[cave]\nName=A\nColors=Blck Red White Blue Green Yellow\n[objects]\n[/objects]\n"
            "[/cave]\n"),
       {{9, 8, "unknown-color"}, {9, 34, "out-of-range"}}},
      {"columns in characters after a letter of two bytes",
       Game(ObjectsCave("Name=\xC3\xA9t\xC3\xA9\nAmoebaTime=1x\n")),
       {{10, 1, "duplicate-key"}, {11, 13, "bad-number"}}},
  };
}

TEST(CaveCheckTest, EachMistakeOnceWhereItStands) {
  for (const MistakeCase& c : MistakeCases()) {
    SCOPED_TRACE(std::string(c.what) + " in:\n" + c.text);
    // Whole sets are compared, so a finding too many fails the case as surely as one that is
    // missing.
    EXPECT_EQ(PlacedFindingsOf(c.text), c.findings);
  }
}

// What a conversion reads, and what it is told, for the same text.
struct ConversionRead {
  // Each entry is the code's number, the line, the column and the text, with blanks between them.
  std::vector<std::string> warnings;
  // Stays null when a fault ended the reading.
  std::unique_ptr<cavalith::Game> game;
  // The number of the fault's code and its line, or empty when the text was read to its end.
  std::string fault;
};

// Plays the part of a conversion or of a check. The two differ only in the answer to WantsNotices,
// so a difference between two readings of one text comes from that answer alone.
class RecordingSink : public MessageSink {
 public:
  explicit RecordingSink(bool notices) : notices_(notices) {}
  void ReportWarning(WarningCode code, const MessagePlace& place, std::string_view what) override {
    // ACheckReadsEachFileAsAConversionDoes takes this string apart by position, so the code must
    // stay first and the column must keep a blank on each side.
    warnings.push_back(std::to_string(Number(code)) + " " + std::to_string(place.Line) + " " +
                       std::to_string(place.Column) + " " + std::string(what));
  }
  void ReportInfo(InfoCode, std::string_view) override {}
  void Progress(std::string_view) override {}
  void LogLine(std::string_view) override {}
  // True for both parts, so that it cannot be the cause of a difference between them.
  bool WantsDetails() const override { return true; }
  bool WantsNotices() const override { return notices_; }
  std::vector<std::string> warnings;

 private:
  bool notices_;
};

ConversionRead Read(const std::string& text, bool notices) {
  RecordingSink sink(notices);
  const SettingsRecord settings;
  ConversionRead read;
  CaveFileReader reader(settings, sink);
  try {
    // When this throws, the assignment does not happen and the game stays null, which callers test
    // before they use it.
    read.game = reader.ReadCaveText(text, "check.bd");
  } catch (const Fault& fault) {
    read.fault = std::to_string(Number(fault.Code)) + " " + std::to_string(fault.Place.Line);
  }
  // Copied after the try block, so the warnings given before a fault are kept as well.
  read.warnings = sink.warnings;
  return read;
}

TEST(CaveCheckTest, ACheckReadsEachFileAsAConversionDoes) {
  for (const MistakeCase& c : MistakeCases()) {
    SCOPED_TRACE(std::string(c.what) + " in:\n" + c.text);
    const ConversionRead converted = Read(c.text, false);
    const ConversionRead checked = Read(c.text, true);
    // Compares the code and the line of the fault, or two empty strings when neither reading
    // failed.
    EXPECT_EQ(converted.fault, checked.fault);
    // An assertion that ends the test, because the lines below use both games once the converted
    // one is known not to be null.
    ASSERT_EQ(converted.game == nullptr, checked.game == nullptr);
    if (converted.game == nullptr) continue;
    EXPECT_EQ(converted.game->CavesRead, checked.game->CavesRead);
    EXPECT_EQ(converted.game->GameInfo.Levels, checked.game->GameInfo.Levels);
    // Compares the full size of the member and not just the caves read, so both games must also
    // hold the same bytes where no cave was put.
    EXPECT_EQ(std::memcmp(converted.game->CaveCells, checked.game->CaveCells,
                          sizeof converted.game->CaveCells),
              0);
    // The same warnings, and those of words and colours name no column: only a check asks for
    // theirs.
    EXPECT_EQ(converted.warnings.size(), checked.warnings.size());
    for (const std::string& warning : converted.warnings) {
      if (warning[0] == '0' || warning[0] == '4') {
        EXPECT_NE(warning.find(" 0 "), std::string::npos) << warning;
      }
    }
  }
}

// The number a finding's text says is read ("is read as 1000"), or the first of two.
int64_t NumberSaid(const std::string& text, const std::string& before) {
  const size_t at = text.find(before);
  // A number that none of the cases reads, so a text without the phrase fails the comparison with
  // a clear value. The number must follow the phrase directly: std::stoll stops at the first
  // character after the digits, but throws when there are none.
  if (at == std::string::npos) return -999999;
  return std::stoll(text.substr(at + before.size()));
}

TEST(CaveCheckTest, ANumbersTextSaysWhatAConversionReads) {
  const struct {
    std::string property;
    std::string said_before;
    // A pointer to a member lets one loop compare different fields of the cave's record. The
    // second number of DiamondValue= is looked up in BonusDiamondValue, after the word " and ".
    int32_t CaveRecord::*field;
  } cases[] = {
      {"AmoebaTime=100 ", "is read as ", &CaveRecord::AmoebaTime},
      {"AmoebaTime=1 0", "is read as ", &CaveRecord::AmoebaTime},
      {"MagicWallTime=2x", "is read as ", &CaveRecord::MagicWallTime},
      {"CaveDelay=12 7", "only the first, ", &CaveRecord::CaveDelay},
      {"CaveDelay=1O", "is read as ", &CaveRecord::CaveDelay},
      {"DiamondValue=1O 5", "is read as ", &CaveRecord::DiamondValue},
      {"DiamondValue=10 1 5", " and ", &CaveRecord::BonusDiamondValue},
      {"DiamondValue=10 1x", " and ", &CaveRecord::BonusDiamondValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    const std::string text = Game(ObjectsCave(c.property + "\n"));
    const std::vector<Finding> findings = CheckFindings(text);
    // Exactly one finding, so the first is certain to be the one about the property; otherwise its
    // text could belong to something else.
    ASSERT_EQ(findings.size(), 1u);
    const ConversionRead converted = Read(text, false);
    ASSERT_NE(converted.game, nullptr);
    // No expected number is written in the cases. The number in the check's text is held against
    // the one a conversion stores, so the two must change together.
    EXPECT_EQ(NumberSaid(findings[0].Text, c.said_before), converted.game->CaveTable[0].*c.field)
        << findings[0].Text;
  }
}

// The one finding of a check of text.
Finding OnlyFinding(const std::string& text) {
  const std::vector<Finding> findings = CheckFindings(text);
  // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and need a
  // void function. That is why an empty list has to be dealt with in the return below.
  EXPECT_EQ(findings.size(), 1u) << text;
  return findings.empty() ? Finding() : findings[0];
}

TEST(CaveCheckTest, WhatATextSaysIsReadIsWhatAConversionReads) {
  // A flag: what the text says it is read as.
  for (const char* value : {"TRUE", "yes", "trueish", "True "}) {
    SCOPED_TRACE(value);
    const std::string text = Game(ObjectsCave("Intermission=" + std::string(value) + "\n"));
    const Finding finding = OnlyFinding(text);
    const ConversionRead converted = Read(text, false);
    ASSERT_NE(converted.game, nullptr);
    // The cases do not fix which values count as true. The text must say one of the two outcomes,
    // and the flag that a conversion stores must agree with it.
    const bool said_true = finding.Text.find("is read as true") != std::string::npos;
    EXPECT_NE(finding.Text.find(said_true ? "is read as true" : "is read as false"),
              std::string::npos)
        << finding.Text;
    EXPECT_EQ(converted.game->CaveTable[0].Intermission, said_true);
  }
  // A seed outside 0..255: the cells are those of the seed the text names.
  const auto fill = [](const std::string& seed) {
    // Both thresholds are within range, so the seed is the only thing in this text that can give a
    // finding.
    return Game(ObjectsCave("RandSeed=" + seed + "\nRandomFill=BOULDER 100 DIAMOND 20\n"));
  };
  const Finding seed = OnlyFinding(fill("300"));
  const std::string named = std::to_string(NumberSaid(seed.Text, "low 8 bits, "));
  // 300 is 256 + 44, so its low 8 bits are 44.
  EXPECT_EQ(named, "44") << seed.Text;
  const ConversionRead outside = Read(fill("300"), false);
  const ConversionRead inside = Read(fill(named), false);
  ASSERT_NE(outside.game, nullptr);
  ASSERT_NE(inside.game, nullptr);
  // The thresholds are the same in both texts, so equal cells in the first cave show that 300
  // fills it just as the seed 44 does.
  EXPECT_EQ(std::memcmp(outside.game->CaveCells[0], inside.game->CaveCells[0],
                        sizeof outside.game->CaveCells[0]),
            0);
  // Too few values for the levels: the rest get 0.
  const std::string few = Game(ObjectsCave("CaveTime=150\n"), "Levels=2\nCaves=1\n");
  EXPECT_NE(OnlyFinding(few).Text.find("1 value for 2 levels: the rest get 0"), std::string::npos);
  const ConversionRead converted = Read(few, false);
  ASSERT_NE(converted.game, nullptr);
  // Index 1 is the second level, the one for which "CaveTime=150" gives no value.
  EXPECT_EQ(converted.game->CaveTable[0].CaveTime[1], 0);
}

TEST(CaveCheckTest, ACountOfCavesIsInTheSingularForOne) {
  const struct {
    std::string text;
    const char* said;
  } cases[] = {
      {Game(ObjectsCave(), "Levels=1\nCaves=2\n"), "\"Caves=\" says 2, but 1 cave is read:"},
      {Game(ObjectsCave() + ObjectsCave(), "Levels=1\nCaves=1\n"),
       "\"Caves=\" says 1, but 2 caves are read:"},
      {Game(ObjectsCave(), "Levels=1\n"), "no \"Caves=\" line, though 1 cave is read:"},
  };
  for (const auto& c : cases) {
    const Finding finding = OnlyFinding(c.text);
    EXPECT_EQ(finding.Id, "cave-count");
    // Only the beginning is compared, up to the colon, so the rest of the sentence may change
    // freely. A text shorter than that gives a shorter piece and fails.
    EXPECT_EQ(finding.Text.substr(0, std::strlen(c.said)), c.said) << finding.Text;
  }
}

TEST(CaveCheckTest, TextsAreShownEscapedAndTheCaretUnderTheColumn) {
  EXPECT_EQ(Escaped("a\tb\rc\x01\x7F"), "a\\tb\\rc\\x01\\x7F");
  // The first C3 has no second byte after it, so it is shown as an escape. C3 A9 is a whole letter
  // and stays as it is. C2 85 is well formed too, but stands for a control character, so both its
  // bytes are escaped.
  EXPECT_EQ(Escaped("\xC3 \xC3\xA9 \xC2\x85"), "\\xC3 \xC3\xA9 \\xC2\\x85");
  Finding finding;
  finding.Line = 12;
  // Column and SourceColumn differ here on purpose: the head line shows 4, while the caret stands
  // under the third character of Source. The letter of two bytes before it counts as one place, or
  // the caret would be one too far right.
  finding.Column = 4;
  finding.Id = "map-char";
  finding.Text = "\"\t\" in column 4";
  finding.Source = "W\xC3\xA9\t.";
  finding.SourceColumn = 3;
  EXPECT_EQ(FindingLines("a b.bd", finding),
            "a b.bd:12:4: warning: \"\\t\" in column 4 [map-char]\n"
            "   12 | W\xC3\xA9\\t.\n"
            "      |   ^\n");
}

TEST(CaveCheckTest, FindingsFarAlongALongLineShowAWindowAroundTheirColumn) {
  // A word of 450 characters in 500 bytes, letters and letters of two bytes mixed, before the
  // second colour: the columns count characters, the window shows 80 of them each side.
  std::string word;
  // Each round adds 9 characters in 10 bytes, so 50 rounds make 450 characters in 500 bytes.
  for (int k = 0; k < 50; ++k) word += "abcdefgh\xC3\xA9";
  // Position 21 is just after "[cave]\nName=A\nColors=", three pieces of 7 characters each, and 15
  // is the length of "Black Red White". A change to the beginning of ObjectsCave must be followed
  // here.
  const std::string text = Game(ObjectsCave().replace(21, 15, word + " Rde"));
  const std::vector<Finding> findings = PlacedCheckFindings(text);
  ASSERT_EQ(findings.size(), 2u);
  // 80 characters of the word (88 bytes) after "Colors=", and more of the line after them.
  EXPECT_EQ(findings[0].Column, 8);
  // Eight rounds are 72 characters in 80 bytes, and 8 plain letters more make 80 characters in 88
  // bytes. Nothing is cut off before the word, so its column in the window is still 8.
  EXPECT_EQ(findings[0].Source, "Colors=" + word.substr(0, 88) + "...");
  EXPECT_EQ(findings[0].SourceColumn, 8);
  // 80 characters before "Rde": the word's last 79 (88 bytes) and the blank, after more.
  EXPECT_EQ(findings[1].Column, 459);
  // The last 88 bytes are eight rounds, 72 characters, and before them "cdefgh" with its letter of
  // two bytes, 7 characters in 8 bytes. That makes 79, and the blank is the 80th.
  EXPECT_EQ(findings[1].Source, "..." + word.substr(word.size() - 88) + " Rde");
  // Three dots and 80 characters come before "Rde", so it begins at 84 in the window, although its
  // column in the line is 8 + 450 + 1 = 459.
  EXPECT_EQ(findings[1].SourceColumn, 84);
}

TEST(CaveCheckTest, CleanGamesGiveNothing) {
  const std::string clean[] = {
      Game(ObjectsCave("CaveTime=150\nDiamondsRequired=10\nIntermission=true\n",
                       "Point=1 1 DIRT\nLine=1 1 5 1 WALL\nRaster=2 2 3 3 2 2 BOULDER\n")),
      Game(MapCave(Rows())),
      Game(ObjectsCave("RandSeed=1 2\nRandomFill=DIAMOND 10 BOULDER 20\nCaveTime=150 140\n"),
           "Levels=2\nCaves=1\n"),
  };
  // Values that go by level are given once for each: the last of these games has two levels, two
  // seeds and two times. A single value there would be a finding.
  for (const std::string& text : clean) EXPECT_TRUE(FindingsOf(text).empty()) << text;
  // Every kind of section: a map, drawing commands on an initial fill, a random fill.
  const std::string sections[] = {
      Game(MapCave(Rows()) + ObjectsCave("InitialFill=SPACE\n", "FillRect=1 1 5 5 WALL DIRT\n") +
               ObjectsCave("RandSeed=5\nRandomFill=BOULDER 60 DIAMOND 8\n",
                           "Add=1 0 DIAMOND SPACE\n"),
           "Levels=1\nCaves=3\n"),
  };
  // The random-filled cave brings its own RandSeed=; without one after another seeded cave, the
  // check has a finding of its own, "seed-carried".
  for (const std::string& text : sections) EXPECT_TRUE(FindingsOf(text).empty()) << text;
}

TEST(CaveCheckTest, AWarningRepeatedForEveryLevelIsOneFindingAtEachColumn) {
  std::vector<std::string> rows = Rows();
  rows[3][2] = rows[3][7] = 'Z';
  CheckSink sink;
  const SettingsRecord settings;
  CaveFileReader reader(settings, sink);
  reader.ReadCaveText(Game(MapCave(rows), "Levels=5\nCaves=1\n"));
  const std::vector<Finding> findings = sink.Findings();
  // Two and not ten, though the game has five levels. The test ends here when the count is wrong,
  // because both entries are used by index below.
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
