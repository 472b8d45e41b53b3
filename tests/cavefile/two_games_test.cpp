// Two games in one process: each read by its own reader into its own sink, one after the other
// or two at once on two threads, gives what it gives read alone. A reader that kept any part of
// a game, of its seeds, of its place in the file or of the cave being read anywhere but in
// itself would show here.
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"
#include "settings/preferences.h"

namespace cavalith {
namespace {

// Everything a sink is told, in order, a line each: every warning with its whole place and its
// detail text (asked for), the information, the progress and the log lines.
class RecordingSink : public MessageSink {
 public:
  void ReportWarning(WarningCode code, const MessagePlace& place, std::string_view what) override {
    Lines.push_back("warning " + std::to_string(Number(code)) + " " + place.File + ":" +
                    std::to_string(place.Line) + " cave " + std::to_string(place.Cave) +
                    " column " + std::to_string(place.Column) + ": " + std::string(what));
  }
  void ReportInfo(InfoCode code, std::string_view subject) override {
    Lines.push_back("info " + std::to_string(static_cast<int>(code)) + " " + std::string(subject));
  }
  void Progress(std::string_view text) override { Lines.push_back("progress" + std::string(text)); }
  void LogLine(std::string_view text) override { Lines.push_back("log " + std::string(text)); }
  bool WantsDetails() const override { return true; }

  std::vector<std::string> Lines;
};

// What one read gives: the game, and what its sink was told (a fault as its last line).
struct GameRead {
  std::unique_ptr<Game> game;
  std::vector<std::string> messages;
};

GameRead ReadGameFile(const SettingsRecord& settings, const std::string& name) {
  RecordingSink sink;
  GameRead read;
  try {
    CaveFileReader reader(settings, sink);
    read.game = reader.ReadCaveFile(name);
  } catch (const Fault& fault) {
    sink.Lines.push_back("error " + std::to_string(Number(fault.Code)));
  }
  read.messages = std::move(sink.Lines);
  return read;
}

// Notes the first field in which two reads differ.
template <typename T>
void Compare(std::string& difference, const std::string& name, const T& a, const T& b) {
  if (difference.empty() && !(a == b)) difference = name + " differs";
}
template <typename T, size_t N>
void Compare(std::string& difference, const std::string& name, const T (&a)[N], const T (&b)[N]) {
  for (size_t i = 0; i < N; ++i) {
    Compare(difference, name + "[" + std::to_string(i) + "]", a[i], b[i]);
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The first difference between two reads, in words; empty when they give the same.
std::string Difference(const GameRead& a, const GameRead& b) {
  if (a.messages != b.messages) {
    return "the sinks were told\n" + Lines(a.messages) + "and\n" + Lines(b.messages);
  }
  if (a.game == nullptr || b.game == nullptr) return "no game read";
  const Game& x = *a.game;
  const Game& y = *b.game;
  std::string difference;
  Compare(difference, "GameName", x.GameInfo.GameName, y.GameInfo.GameName);
  Compare(difference, "Date", x.GameInfo.Date, y.GameInfo.Date);
  Compare(difference, "Author", x.GameInfo.Author, y.GameInfo.Author);
  Compare(difference, "WWW", x.GameInfo.WWW, y.GameInfo.WWW);
  Compare(difference, "GraphicsSet", x.GameInfo.GraphicsSet, y.GameInfo.GraphicsSet);
  Compare(difference, "CharacterSet", x.GameInfo.CharacterSet, y.GameInfo.CharacterSet);
  Compare(difference, "GameRemark", x.GameInfo.GameRemark, y.GameInfo.GameRemark);
  Compare(difference, "GameDescription", x.GameInfo.GameDescription, y.GameInfo.GameDescription);
  Compare(difference, "Levels", x.GameInfo.Levels, y.GameInfo.Levels);
  Compare(difference, "Caves", x.GameInfo.Caves, y.GameInfo.Caves);
  Compare(difference, "CavesRead", x.CavesRead, y.CavesRead);
  for (int32_t cave = 0; cave <= MaxCaves; ++cave) {
    const CaveRecord& r = x.CaveTable[cave];
    const CaveRecord& s = y.CaveTable[cave];
    const std::string at = "cave " + std::to_string(cave) + ": ";
    Compare(difference, at + "CaveName", r.CaveName, s.CaveName);
    Compare(difference, at + "CaveRemark", r.CaveRemark, s.CaveRemark);
    Compare(difference, at + "CaveDescription", r.CaveDescription, s.CaveDescription);
    Compare(difference, at + "Intermission", r.Intermission, s.Intermission);
    Compare(difference, at + "CaveDelay", r.CaveDelay, s.CaveDelay);
    Compare(difference, at + "CaveTime", r.CaveTime, s.CaveTime);
    Compare(difference, at + "DiamondsRequired", r.DiamondsRequired, s.DiamondsRequired);
    Compare(difference, at + "DiamondValue", r.DiamondValue, s.DiamondValue);
    Compare(difference, at + "BonusDiamondValue", r.BonusDiamondValue, s.BonusDiamondValue);
    Compare(difference, at + "SlimePermeability", r.SlimePermeability, s.SlimePermeability);
    Compare(difference, at + "AmoebaTime", r.AmoebaTime, s.AmoebaTime);
    Compare(difference, at + "MagicWallTime", r.MagicWallTime, s.MagicWallTime);
    Compare(difference, at + "ColorSet", r.ColorSet, s.ColorSet);
    Compare(difference, at + "HasAmoeba", r.HasAmoeba, s.HasAmoeba);
    Compare(difference, at + "HasSlime", r.HasSlime, s.HasSlime);
  }
  if (!difference.empty()) return difference;
  // The cells, every level of every record: named only where they differ.
  if (std::memcmp(x.CaveCells, y.CaveCells, sizeof x.CaveCells) == 0) return "";
  for (int32_t cave = 0; cave <= MaxCaves; ++cave) {
    for (int32_t level = 0; level < MaxLevels; ++level) {
      for (int32_t row = 0; row < CaveHeight; ++row) {
        if (RowOf(x, cave, level, row) != RowOf(y, cave, level, row)) {
          return "cave " + std::to_string(cave) + " level " + std::to_string(level) + " row " +
                 std::to_string(row) + ": " + RowOf(x, cave, level, row) + " and " +
                 RowOf(y, cave, level, row);
        }
      }
    }
  }
  return "the cells differ";  // by a value no row shows
}

const std::string kColors = "Colors=Black Black Brown LightRed White\n";

// Four caves drawn from the random sequence: the first from the seeds a reader starts with, the
// second from its own, the third from the second's, carried over, the fourth from 0 again.
const std::string kRandomGame =
    "[BDCFF]\n[game]\nName=Random Rocks\nAuthor=someone\nLevels=2\nCaves=4\n\n"
    "[cave]\nName=Drawn from the start\n" +
    kColors +
    "RandomFill=BOULDER 60 DIAMOND 8\n[objects]\nPoint=1 1 ROCK\n[/objects]\n[/cave]\n"
    "[cave]\nName=Seeded\nCaveTime=150 140\nRandSeed=10 20\nColors=Red Mauve Blue\n"
    "RandomFill=BOULDER 60 DIAMOND 8 AMOEBA 3\n[objects]\n[/objects]\n[/cave]\n"
    "[cave]\nName=Carried\nDiamondValue=5 7\n" +
    kColors +
    "RandomFill=BOULDER 60 DIAMOND 8 AMOEBA 3\n[objects]\n[/objects]\n[/cave]\n"
    "[cave]\nName=From zero\nRandSeed=0 0\n" +
    kColors +
    "RandomFill=BOULDER 60 DIAMOND 8\n[objects]\nPoint=1 1 ROCK\n[/objects]\n[/cave]\n"
    "[/game]\n[/BDCFF]\n";

// Map rows of amoeba and slime in turn.
std::string AmoebaAndSlimeRows(int count) {
  std::string rows;
  for (int row = 0; row < count; ++row) rows += row % 2 == 0 ? "Wa\n" : "sF\n";
  return rows;
}

// Two map caves, with seeds that a map does not use, an unknown character, a row too wide and
// rows too many.
const std::string kMapGame =
    "[BDCFF]\n[game]\nName=Mapped Halls\nDate=2026\nLevels=3\n\n"
    "[cave]\nName=Hall\nRandSeed=99 98 97\nDiamondsRequired=10 11 12\n" +
    kColors + "[map]\nWWWWWWWWWW\nWP.rd asQW\nW?x  MwX W\n" + std::string(45, 'd') +
    "\n[/map]\n[/cave]\n"
    "[cave]\nName=Tall\nIntermission=true\nSlimePermeability=0.5\n" +
    kColors + "[map]\n" + AmoebaAndSlimeRows(23) + "[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";

class TwoGamesTest : public CaveReaderTest {
 protected:
  // The warnings among what a read's sink was told.
  static std::vector<std::string> Warnings(const GameRead& read) {
    std::vector<std::string> warnings;
    for (const std::string& line : read.messages) {
      if (line.rfind("warning ", 0) == 0) warnings.push_back(line);
    }
    return warnings;
  }

  void SetUp() override {
    CaveReaderTest::SetUp();
    settings_.ConvertAllLevels = true;
    WriteFile("random.bd", kRandomGame);
    WriteFile("map.bd", kMapGame);
    random_alone_ = ReadGameFile(settings_, "random.bd");
    map_alone_ = ReadGameFile(settings_, "map.bd");
  }

  GameRead random_alone_;
  GameRead map_alone_;
};

TEST_F(TwoGamesTest, EachGameReadAloneIsWhatItsFileSays) {
  ASSERT_NE(random_alone_.game, nullptr) << Lines(random_alone_.messages);
  ASSERT_NE(map_alone_.game, nullptr) << Lines(map_alone_.messages);
  const Game& random = *random_alone_.game;
  EXPECT_EQ(random.CavesRead, 4);
  EXPECT_EQ(random.GameInfo.GameName, "Random Rocks");
  EXPECT_EQ(random.CaveTable[1].CaveTime[1], 140);
  for (int32_t level = 0; level < 2; ++level) {
    EXPECT_EQ(RowsOf(random, 2, level), RowsOf(random, 1, level)) << level;  // seeds carried
    EXPECT_EQ(RowsOf(random, 3, level), RowsOf(random, 0, level)) << level;  // a reader starts at 0
  }
  EXPECT_NE(RowsOf(random, 1, 0), RowsOf(random, 1, 1));
  EXPECT_NE(RowsOf(random, 1, 0), RowsOf(random, 0, 0));
  const Game& map = *map_alone_.game;
  EXPECT_EQ(map.CavesRead, 2);
  EXPECT_EQ(map.GameInfo.Levels, 3);
  EXPECT_EQ(RowOf(map, 0, 2, 1), "WP.rd asQW" + std::string(30, 'W'));
  EXPECT_EQ(RowOf(map, 0, 2, 2), "W x  MwX W" + std::string(30, 'W'));
  EXPECT_TRUE(map.CaveTable[1].HasAmoeba);
  EXPECT_TRUE(map.CaveTable[1].HasSlime);
  // Each sink was told its own game's warnings, at their places.
  const std::vector<std::string> random_warnings = {
      "warning 4 random.bd:13 cave 1 column 0: \"ROCK\" is no item word",
      "warning 4 random.bd:13 cave 1 column 0: \"ROCK\" is no item word",
      "warning 0 random.bd:20 cave 2 column 0: \"Mauve\" is no colour name",
      "warning 4 random.bd:39 cave 4 column 0: \"ROCK\" is no item word",
      "warning 4 random.bd:39 cave 4 column 0: \"ROCK\" is no item word",
  };
  EXPECT_EQ(Warnings(random_alone_), random_warnings);
  const std::vector<std::string> map_warnings = {
      "warning 3 map.bd:15 cave 1 column 2: \"?\" in column 2 is no map character",
      "warning 3 map.bd:15 cave 1 column 2: \"?\" in column 2 is no map character",
      "warning 3 map.bd:15 cave 1 column 2: \"?\" in column 2 is no map character",
      "warning 1 map.bd:16 cave 1 column 0: row 4 has 45 characters",
      "warning 2 map.bd:47 cave 2 column 0: row 23 is past the 22 rows",
  };
  EXPECT_EQ(Warnings(map_alone_), map_warnings);
}

TEST_F(TwoGamesTest, OneAfterTheOtherEachGivesWhatItGivesAlone) {
  // Each game after itself and after the other, each by a new reader into a new sink: seeds kept
  // past a reader would start the first cave of the random game from what the game before left.
  const std::string order[] = {"random.bd", "random.bd", "map.bd", "map.bd", "random.bd", "map.bd"};
  for (size_t read = 0; read < std::size(order); ++read) {
    const GameRead& alone = order[read] == "map.bd" ? map_alone_ : random_alone_;
    EXPECT_EQ(Difference(alone, ReadGameFile(settings_, order[read])), "")
        << "read " << read << ", of " << order[read];
  }
  // The two games are told apart: the check sees a difference where there is one.
  EXPECT_NE(Difference(random_alone_, map_alone_), "");
}

TEST_F(TwoGamesTest, TwoAtOnceOnTwoThreadsEachGivesWhatItGivesAlone) {
  // Each thread reads its game again and again while the other reads its own; both start at
  // once, so that the reads overlap.
  constexpr int kRounds = 20;
  std::atomic<int> waiting{2};
  const auto read_often = [&](const std::string& name, const GameRead& alone,
                              std::vector<std::string>& differences) {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      const std::string difference = Difference(alone, ReadGameFile(settings_, name));
      if (!difference.empty()) differences.push_back(difference);
    }
  };
  std::vector<std::string> random_differences;
  std::vector<std::string> map_differences;
  std::thread random_thread(read_often, "random.bd", std::cref(random_alone_),
                            std::ref(random_differences));
  std::thread map_thread(read_often, "map.bd", std::cref(map_alone_), std::ref(map_differences));
  random_thread.join();
  map_thread.join();
  EXPECT_EQ(Lines(random_differences), "");
  EXPECT_EQ(Lines(map_differences), "");
}

}  // namespace
}  // namespace cavalith
