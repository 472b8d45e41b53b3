// Cave properties: every key and kind of value, the colour-slot rule, the random-fill pairs,
// the end of the block and its errors.
#include "cavefile/cave_reader.h"
#include "cavefile/cave_reader_fixture.h"
#include "settings/preferences.h"

namespace cavalith {
namespace {

// A block without a Colors line ends in error 2, so tests about other keys add this one, whose
// names give no warning.
const std::string kColors = "Colors=Black Black Brown LightRed White\n";

// Feeds one property block straight to ReadCaveProperties, without the cave loop around it, and
// then looks at the cave record, the reader's state and the console.
class CavePropertiesTest : public CaveReaderTest {
 protected:
  void SetUp() override {
    CaveReaderTest::SetUp();
    // The per-level lists take as many values as Levels says, and none when it is 0, so the tests
    // start with the full five.
    game().GameInfo.Levels = 5;
  }
  // Resets cave 0 and reads text as its property block; returns the error code, or -1.
  int ReadProperties(const std::string& text) {
    // CavesRead picks the record that the block goes into: 0 means cave 0, MaxCaves the scratch
    // record. It has to agree with the record that InitCave resets.
    game().CavesRead = 0;
    reader_->InitCave(0);
    FeedCaveText(text);
    return ErrorOfStep([&] { reader_->ReadCaveProperties(); });
  }
  const CaveRecord& Cave() const { return game().CaveTable[0]; }
};

TEST_F(CavePropertiesTest, ColorsAloneGiveTheDefaults) {
  ASSERT_EQ(ReadProperties("Colors=Red Green Blue Yellow White\n[objects]\nnext\n"), -1);
  const CaveRecord& r = Cave();
  EXPECT_EQ(r.CaveName, "");
  // Here -1 means that the key was not in the block. A key with an empty value gives 0 instead, as
  // NumberValues shows.
  EXPECT_EQ(r.CaveDelay, -1);
  for (int level = 0; level < MaxLevels; ++level) {
    EXPECT_EQ(r.CaveTime[level], -1);
    EXPECT_EQ(r.DiamondsRequired[level], -1);
  }
  EXPECT_EQ(r.DiamondValue, -1);
  EXPECT_EQ(r.BonusDiamondValue, -1);
  EXPECT_EQ(r.AmoebaTime, -1);
  EXPECT_EQ(r.MagicWallTime, -1);
  EXPECT_EQ(state().InitialFill, "DIRT");
  EXPECT_FALSE(state().HasRandomFill);
  EXPECT_FALSE(state().HasMapSection);
  const Rgb expected[] = {kRed, kGreen, kBlue, kYellow, kWhite};
  for (int slot = 0; slot < kColorSlots; ++slot) EXPECT_EQ(r.ColorSet[slot], expected[slot]);
  // The property read uses up the section tag, so whatever reads the content starts at the line
  // after it.
  EXPECT_EQ(NextLine(), "next");
}

TEST_F(CavePropertiesTest, TextKeysInBothSpellings) {
  const struct {
    std::string key;
    std::string* field;
  } cases[] = {
      {"Name=", &game().CaveTable[0].CaveName},
      {"name=", &game().CaveTable[0].CaveName},
      {"Remark=", &game().CaveTable[0].CaveRemark},
      {"remark=", &game().CaveTable[0].CaveRemark},
      {"Description=", &game().CaveTable[0].CaveDescription},
      {"description=", &game().CaveTable[0].CaveDescription},
      {"InitialFill=", &state().InitialFill},
      {"initialfill=", &state().InitialFill},
      {"SlimePermeability=", &game().CaveTable[0].SlimePermeability},
      {"slimepermeability=", &game().CaveTable[0].SlimePermeability},
  };
  // Text values are kept byte for byte. The sample has a blank at each end, a double blank, an
  // equals sign, a tab and a NUL, and none of them may be trimmed or end the value.
  const std::string value = std::string(" odd  value=\t", 13) + std::string(1, '\0') + "end ";
  for (const auto& c : cases) {
    ASSERT_EQ(ReadProperties(kColors + c.key + value + "\n[map]\n"), -1) << c.key;
    EXPECT_EQ(*c.field, value) << c.key;
  }
  ASSERT_EQ(ReadProperties(kColors + "Name=\n[map]\n"), -1);
  EXPECT_EQ(Cave().CaveName, "");
}

TEST_F(CavePropertiesTest, NumberValues) {
  CaveRecord& r = game().CaveTable[0];
  CaveReadStateRecord& s = state();
  // How a value is split depends on the key. CaveDelay takes the first field. The level lists take
  // one field per level, with 0 for an empty or absent one. DiamondValue takes the first field and
  // then the rest with its blanks dropped, so 10 1 5 gives 10 and 15. AmoebaTime reads the whole
  // value as one number in which a blank counts as the digit 0, so 1 2 gives 102.
  const struct {
    int32_t levels;
    std::string line;
    int32_t* field;
    std::vector<int32_t> values;  // field[0], field[1], ...
  } cases[] = {
      {5, "CaveDelay=12 7", &r.CaveDelay, {12}},
      {5, "cavedelay=", &r.CaveDelay, {0}},
      {5, "CaveDelay= 12", &r.CaveDelay, {0}},  // the first field is empty
      {5, "CaveTime=150 140 130 120 110", r.CaveTime, {150, 140, 130, 120, 110}},
      {5, "cavetime=150", r.CaveTime, {150, 0, 0, 0, 0}},
      {2, "CaveTime=150 140 130 120 110", r.CaveTime, {150, 140, 77, 77, 77}},
      {5, "CaveTime=150  130", r.CaveTime, {150, 0, 130, 0, 0}},
      {3, "CaveTime=1 2 3 4 5 6", r.CaveTime, {1, 2, 3, 77, 77}},
      {5, "DiamondsRequired=5 6 7 8 9", r.DiamondsRequired, {5, 6, 7, 8, 9}},
      {5, "diamondsrequired=-5 x1", r.DiamondsRequired, {-5, 1, 0, 0, 0}},
      {5, "RandSeed=1 2 3 4 5", s.RandSeed, {1, 2, 3, 4, 5}},
      {1, "randseed=300 7", s.RandSeed, {300, 77}},
      {5, "DiamondValue=10", &r.DiamondValue, {10, 0}},
      {5, "DiamondValue=10 15", &r.DiamondValue, {10, 15}},
      {5, "diamondvalue=10 1 5", &r.DiamondValue, {10, 15}},
      {5, "DiamondValue=10 ", &r.DiamondValue, {10, 0}},
      {5, "DiamondValue=", &r.DiamondValue, {0, 0}},
      {5, "AmoebaTime=1 2", &r.AmoebaTime, {102}},  // blanks keep their place
      {5, "amoebatime=5 ", &r.AmoebaTime, {50}},
      {5, "MagicWallTime= 5", &r.MagicWallTime, {5}},
      {5, "magicwalltime=", &r.MagicWallTime, {0}},
  };
  for (const auto& c : cases) {
    // Levels at or above Levels keep what they held (InitCave does not reset them either).
    for (int level = 0; level < MaxLevels; ++level) {
      r.CaveTime[level] = r.DiamondsRequired[level] = 77;
      s.RandSeed[level] = 77;
    }
    // Levels must be set before the read, because InitCave and the level lists both go by it.
    game().GameInfo.Levels = c.levels;
    ASSERT_EQ(ReadProperties(kColors + c.line + "\n[map]\n"), -1) << c.line;
    // DiamondValue and BonusDiamondValue lie side by side in the record.
    const int32_t* second = c.field == &r.DiamondValue ? &r.BonusDiamondValue : nullptr;
    for (size_t i = 0; i < c.values.size(); ++i) {
      // Indexing past a single field is undefined, so the bonus value is reached through a pointer
      // of its own.
      const int32_t actual = (second != nullptr && i == 1) ? *second : c.field[i];
      EXPECT_EQ(actual, c.values[i]) << c.line << " [" << i << "]";
    }
  }
}

TEST_F(CavePropertiesTest, LevelListsReadNothingWithoutLevels) {
  game().GameInfo.Levels = 0;
  state().RandSeed[0] = 42;
  // Both lines leave no trace: the seed keeps its 42 and the time its 0, where a reset would have
  // put -1.
  ASSERT_EQ(ReadProperties(kColors + "RandSeed=7\nCaveTime=9\n[map]\n"), -1);
  EXPECT_EQ(state().RandSeed[0], 42);
  EXPECT_EQ(Cave().CaveTime[0], 0);  // not even reset by InitCave
}

TEST_F(CavePropertiesTest, IntermissionFlag) {
  // The value need only begin with true or True. What follows is not looked at, while a leading
  // blank or other capitals leave the flag off.
  const struct {
    std::string value;
    bool set;
  } cases[] = {
      {"true", true},   {"True", true}, {"trueish", true}, {"True story", true},
      {"TRUE", false},  {"1", false},   {"", false},       {"tru", false},
      {" true", false}, {"yes", false}, {"false", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ReadProperties(kColors + "Intermission=" + c.value + "\n[map]\n"), -1);
    EXPECT_EQ(Cave().Intermission, c.set) << c.value;
  }
  ASSERT_EQ(ReadProperties(kColors + "intermission=true\nIntermission=no\n[map]\n"), -1);
  EXPECT_FALSE(Cave().Intermission);  // the last line counts
}

TEST_F(CavePropertiesTest, ColourSlotsForZeroToSixNames) {
  // Default colours that differ from every name used, so a slot left alone shows.
  const std::string defaults[] = {"Gray1", "Gray3", "LightGreen", "LightBlue", "Purple"};
  for (int slot = 0; slot < kColorSlots; ++slot) settings_.DefaultColorSet[slot] = defaults[slot];
  const Rgb d[] = {0x646464, 0xC1C1C1, 0xC1FF9A, 0x8D80F3, 0x9D54C4};
  // The names fill the slots from the right: n names take the last n slots, the slot just before
  // them keeps its default, and those further left turn black. For Red Green, slots 3 and 4 get
  // the names, slot 2 stays at d[2], and slots 0 and 1 are black. With no name at all, slot 4
  // keeps its default, the other four are black, and error 2 follows.
  const struct {
    std::string value;
    Rgb slots[kColorSlots];
    int error;
  } cases[] = {
      {"", {kBlack, kBlack, kBlack, kBlack, d[4]}, 2},
      {"Red", {kBlack, kBlack, kBlack, d[3], kRed}, -1},
      {"Red Green", {kBlack, kBlack, d[2], kRed, kGreen}, -1},
      {"Red Green Blue", {kBlack, d[1], kRed, kGreen, kBlue}, -1},
      {"Red Green Blue Yellow", {d[0], kRed, kGreen, kBlue, kYellow}, -1},
      {"Red Green Blue Yellow White", {kRed, kGreen, kBlue, kYellow, kWhite}, -1},
      {"Red Green Blue Yellow White Mauve", {kRed, kGreen, kBlue, kYellow, kWhite}, -1},
      {"Red Green Blue ", {kBlack, d[1], kRed, kGreen, kBlue}, -1},  // a last blank adds none
      {"red  blue", {kBlack, d[1], kRed, kGray2, kBlue}, -1},        // an empty name between
  };
  for (const auto& c : cases) {
    console_.Text.clear();
    EXPECT_EQ(ReadProperties("Colors=" + c.value + "\n[objects]\n"), c.error) << c.value;
    for (int slot = 0; slot < kColorSlots; ++slot) {
      EXPECT_EQ(Cave().ColorSet[slot], c.slots[slot]) << c.value << " slot " << slot;
    }
  }
}

TEST_F(CavePropertiesTest, OnlyTheFirstFiveNamesAreConverted) {
  // Mauve and Taupe are unknown colours, but as the sixth and seventh names they are not converted
  // and so give no warning.
  ASSERT_EQ(ReadProperties("Colors=Red Green Blue Yellow White Mauve Taupe\n[objects]\n"), -1);
  EXPECT_EQ(CountOf(kWarnUnknownColor), 0);
  ASSERT_EQ(ReadProperties("Colors=Red Mauve Blue\n[objects]\n"), -1);
  EXPECT_EQ(ConsoleText(), kWarnUnknownColor);
  EXPECT_EQ(Cave().ColorSet[3], kGray2);
}

TEST_F(CavePropertiesTest, LeadingBlankGivesError2AfterTheBlock) {
  // The blank splits the value into an empty name and Red. The empty one is converted for slot 3,
  // hence the warning, Red goes to slot 4, and the empty first name causes error 2.
  EXPECT_EQ(ReadProperties("Colors= Red\nName=after\n[objects]\n"), 2);
  EXPECT_EQ(Cave().CaveName, "after");  // the error comes only after the block
  EXPECT_EQ(Cave().ColorSet[4], kRed);
  EXPECT_EQ(ConsoleText(), kWarnUnknownColor + "Error: Colors not found!\nPress ENTER to exit.\n");
}

TEST_F(CavePropertiesTest, ASecondColorsLineReplacesTheNames) {
  // Its one name is converted as it stands (not joined to "Red"), and slot 3, left alone by
  // one name, keeps what the first line set.
  ASSERT_EQ(ReadProperties("Colors=Red Green Blue Yellow White\ncolors=Black\n[objects]\n"), -1);
  EXPECT_EQ(ConsoleText(), "");
  const Rgb expected[] = {kBlack, kBlack, kBlack, kYellow, kBlack};
  for (int slot = 0; slot < kColorSlots; ++slot) EXPECT_EQ(Cave().ColorSet[slot], expected[slot]);
  // A second line with a leading blank empties the first name: error 2.
  EXPECT_EQ(ReadProperties("Colors=Red\nColors= Blue\n[objects]\n"), 2);
}

TEST_F(CavePropertiesTest, AlwaysUseDefaultColorsKeepsTheDefaultsWithoutConverting) {
  settings_.AlwaysUseDefaultColors = true;
  ASSERT_EQ(ReadProperties("Colors=Mauve Red Taupe Blue White\n[objects]\n"), -1);
  EXPECT_EQ(ConsoleText(), "");  // no warning 0 for names that are not converted
  const Rgb expected[] = {kBlack, kBlack, kBrown, kLightRed, kWhite};
  for (int slot = 0; slot < kColorSlots; ++slot) EXPECT_EQ(Cave().ColorSet[slot], expected[slot]);
  // The names are still required although they are not used: a missing Colors line or an empty
  // first name gives error 2.
  EXPECT_EQ(ReadProperties("Name=x\n[objects]\n"), 2);
  EXPECT_EQ(ReadProperties("Colors= Red\n[objects]\n"), 2);
}

TEST_F(CavePropertiesTest, RandomFillPairs) {
  ASSERT_EQ(ReadProperties(kColors + "RandomFill=BOULDER 50 DIAMOND 9\n[objects]\n"), -1);
  const RandomFillEntry* t = state().RandomFillTable;
  EXPECT_TRUE(state().HasRandomFill);
  EXPECT_EQ(t[0].RandomFillItem, Boulder);
  EXPECT_EQ(t[0].RandomFillThreshold, 50);
  EXPECT_EQ(t[1].RandomFillItem, Diamond);
  EXPECT_EQ(t[1].RandomFillThreshold, 9);
  for (int k = 2; k < 10; ++k) {
    EXPECT_EQ(t[k].RandomFillItem, 0);
    EXPECT_EQ(t[k].RandomFillThreshold, 300);
  }
  // A later line writes again from entry 0 and leaves the rest.
  ASSERT_EQ(ReadProperties(kColors + "RandomFill=BOULDER 50 DIAMOND 9\nrandomfill=WALL 1\n[map]\n"),
            -1);
  EXPECT_EQ(t[0].RandomFillItem, Wall);
  EXPECT_EQ(t[0].RandomFillThreshold, 1);
  EXPECT_EQ(t[1].RandomFillItem, Diamond);
  // An empty value still sets the flag; an unknown word is Space with warning 4.
  ASSERT_EQ(ReadProperties(kColors + "RandomFill=\n[objects]\n"), -1);
  EXPECT_TRUE(state().HasRandomFill);
  // This threshold was 1 after the read before. InitCave has put the table back, since an empty
  // value writes no pair itself.
  EXPECT_EQ(t[0].RandomFillThreshold, 300);
  ASSERT_EQ(ReadProperties(kColors + "RandomFill=ROCK 20\n[objects]\n"), -1);
  EXPECT_EQ(ConsoleText(), kWarnObjectWord);
  EXPECT_EQ(t[0].RandomFillItem, Space);
  EXPECT_EQ(t[0].RandomFillThreshold, 20);
}

TEST_F(CavePropertiesTest, RandomFillPastTenPairsIsReadButNotStored) {
  std::string value;
  for (int k = 0; k < 10; ++k) value += "DIAMOND " + std::to_string(k) + " ";
  // The ten pairs fill the table. The surplus is still checked like the rest: the unknown words
  // give their warnings, and WALL at the end gives error 22.
  value += "ROCK 77 STONE 78 WALL";  // two unknown words, then one without its threshold
  EXPECT_EQ(ReadProperties(kColors + "RandomFill=" + value + "\n[objects]\n"), 22);
  EXPECT_EQ(CountOf(kWarnObjectWord), 2);
  // The thresholds 0 to 9 mark the entries, so a surplus pair written over one of them would show.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(state().RandomFillTable[k].RandomFillItem, Diamond);
    EXPECT_EQ(state().RandomFillTable[k].RandomFillThreshold, k);
  }
}

TEST_F(CavePropertiesTest, RandomFillWordWithoutThresholdIsError22) {
  // A value of one blank holds an empty word and nothing after it, so it lacks a threshold too; a
  // trailing blank adds no field.
  for (const std::string value : {"BOULDER", "BOULDER ", "BOULDER 50 DIAMOND", " ", "X"}) {
    EXPECT_EQ(ReadProperties(kColors + "RandomFill=" + value + "\n[objects]\n"), 22) << value;
  }
  // A leading blank gives an empty word, which is unknown.
  console_.Text.clear();
  ASSERT_EQ(ReadProperties(kColors + "RandomFill= 50\n[objects]\n"), -1);
  EXPECT_EQ(ConsoleText(), kWarnObjectWord);
  EXPECT_EQ(state().RandomFillTable[0].RandomFillThreshold, 50);
}

TEST_F(CavePropertiesTest, EndTagsAndTheEndOfTheFile) {
  const struct {
    std::string text;
    int error;
    bool map;
  } cases[] = {
      {kColors + "[map]\n", -1, true},
      {kColors + "[MAP]\n", -1, true},
      {kColors + "[Map]\n", -1, true},
      {kColors + "[objects]\n", -1, false},
      {kColors + "[OBJECTS]\n", -1, false},
      {kColors + "[Objects]", -1, false},  // the tag on a last line without a line end
      {kColors + "[map]\r\n", -1, true},
      {kColors, 16, false},
      {kColors + "[map] \n", 16, false},
      {kColors + " [map]\n", 16, false},
      {kColors + "[mAP]\n", 16, false},
      {kColors + "[Object]\n", 16, false},
      {kColors + "Name=x", 16, false},
      {"", 16, false},
      {"[map]\n", 2, true},
  };
  for (const auto& c : cases) {
    // Set to the opposite first, so that a flag merely left over cannot pass.
    state().HasMapSection = !c.map;
    EXPECT_EQ(ReadProperties(c.text), c.error) << c.text;
    // With error 16 no section tag was met, so there is no flag to expect. Error 2 comes after the
    // tag and leaves the flag set.
    if (c.error != 16) {
      EXPECT_EQ(state().HasMapSection, c.map) << c.text;
    }
  }
}

TEST_F(CavePropertiesTest, IgnoredLinesAndOrder) {
  // None of these lines counts: other capitals, a blank before the key or before the equals sign,
  // an unknown key, and tags that open no section. An empty line does not end the block either,
  // unlike in the game block.
  const std::string block =
      "NAME=no\n Name=no\nName =no\n; Name=no\n\n   \n[cave]\n[/cave]\n[/map]\nFoo=1\n";
  ASSERT_EQ(ReadProperties(block + kColors + "[objects]\n"), -1);
  EXPECT_EQ(Cave().CaveName, "");
  ASSERT_EQ(ReadProperties("Name=n\nCaveDelay=3\n" + kColors + "CaveTime=4\n[objects]\n"), -1);
  // Copied, because Cave() refers to the record itself and the next read resets it. The same keys
  // in another order must give the same values.
  const CaveRecord first = Cave();
  ASSERT_EQ(ReadProperties("CaveTime=4\nfoo\n" + kColors + "Name=n\nCaveDelay=3\n[objects]\n"), -1);
  EXPECT_EQ(Cave().CaveName, first.CaveName);
  EXPECT_EQ(Cave().CaveDelay, first.CaveDelay);
  EXPECT_EQ(Cave().CaveTime[0], first.CaveTime[0]);
  // A key inside another key's value does not count.
  ASSERT_EQ(ReadProperties(kColors + "Name=CaveDelay=5\n[objects]\n"), -1);
  EXPECT_EQ(Cave().CaveDelay, -1);
}

TEST_F(CavePropertiesTest, CavesAfterTheSixtiethFillTheScratchRecord) {
  // The ReadProperties helper cannot be used here, since it sets CavesRead back to 0 and resets
  // cave 0. With CavesRead at MaxCaves the block goes to the scratch record, and the last stored
  // cave must stay untouched.
  game().CavesRead = MaxCaves;
  reader_->InitCave(kScratchCave);
  FeedCaveText("Name=extra\n" + kColors + "[objects]\n");
  ASSERT_EQ(ErrorOfStep([&] { reader_->ReadCaveProperties(); }), -1);
  EXPECT_EQ(game().CaveTable[kScratchCave].CaveName, "extra");
  EXPECT_EQ(game().CaveTable[MaxCaves - 1].CaveName, "");
}

}  // namespace
}  // namespace cavalith
