// Element vocabulary: every accepted object word and map character, and the near-misses that
// must stay unknown.
#include "cavefile/element_vocabulary.h"

#include <set>

#include "cavefile/cave_reader_fixture.h"

namespace cavalith {
namespace {

// Checks how words and characters of a cave file turn into item codes. Object words go through
// ItemFromName and FindItemName, map characters through ItemFromMapChar. For unknown input the two
// ItemFrom calls give Space and print a warning, whereas FindItemName returns false. AcceptedWords
// joins the plain word table with generated firefly and butterfly words, and the near-miss list
// probes the spellings just outside that set. The console is cleared before each input that may
// warn, so every comparison sees the output of a single lookup.
class ElementVocabularyTest : public CaveReaderTest {};

// Serves for complete words and also for the stems in AcceptedWords, which are not accepted until
// a letter is added. The item codes are the positions in the character string of RowOf, so 7 is
// shown as 'd'.
struct WordCase {
  std::string word;
  ItemCode item;
};

// The accepted words other than those of fireflies and butterflies.
const WordCase kPlainWords[] = {
    {"INBOX", 0},
    {"inbox", 0},
    {"Inbox", 0},
    {"OUTBOX", 1},
    {"outbox", 1},
    {"Outbox", 1},
    {"HIDDENOUTBOX", 2},
    {"hiddenoutbox", 2},
    {"HiddenOutbox", 2},
    {"STEELWALL", 3},
    {"steelwall", 3},
    {"SteelWall", 3},
    {"WALL2", 3},
    {"wall2", 3},
    {"Wall2", 3},
    {"SPACE", 4},
    {"space", 4},
    {"Space", 4},
    {"DIRT", 5},
    {"dirt", 5},
    {"Dirt", 5},
    {"BOULDER", 6},
    {"boulder", 6},
    {"Boulder", 6},
    {"BOULDERf", 6},
    {"boulderf", 6},
    {"Boulderf", 6},
    {"FALLING_BOULDER", 6},
    {"falling_boulder", 6},
    {"Falling_Boulder", 6},
    {"DIAMOND", 7},
    {"diamond", 7},
    {"Diamond", 7},
    {"DIAMONDf", 7},
    {"diamondf", 7},
    {"Diamondf", 7},
    {"FALLING_DIAMOND", 7},
    {"falling_diamond", 7},
    {"Falling_Diamond", 7},
    {"DIAMONd", 7},
    {"EXPLOSION5D", 7},
    {"explosion5d", 7},
    {"Explosion5d", 7},
    {"EXPLOSION4D", 7},
    {"explosion4d", 7},
    {"Explosion4d", 7},
    {"EXPLOSION3D", 7},
    {"explosion3d", 7},
    {"Explosion3d", 7},
    {"EXPLOSION2D", 7},
    {"explosion2d", 7},
    {"Explosion2d", 7},
    {"EXPLOSION1D", 7},
    {"explosion1d", 7},
    {"Explosion1d", 7},
    {"WALL", 8},
    {"wall", 8},
    {"Wall", 8},
    {"MAGICWALL", 9},
    {"magicwall", 9},
    {"MagicWall", 9},
    {"MAGIC_WALL", 9},
    {"magic_wall", 9},
    {"Magic_Wall", 9},
    {"HEXPANDINGWALL", 10},
    {"hexpandingwall", 10},
    {"HexpandingWall", 10},
    {"HEXPANDING_WALL", 10},
    {"hexpanding_wall", 10},
    {"Hexpanding_Wall", 10},
    {"VEXPANDINGWALL", 10},
    {"vexpandingwall", 10},
    {"VexpandingWall", 10},
    {"VEXPANDING_WALL", 10},
    {"vexpanding_wall", 10},
    {"Vexpanding_Wall", 10},
    {"EXPANDINGWALL", 10},
    {"expandingwall", 10},
    {"ExpandingWall", 10},
    {"EXPANDING_WALL", 10},
    {"expanding_wall", 10},
    {"Expanding_Wall", 10},
    {"AMOEBA", 13},
    {"amoeba", 13},
    {"Amoeba", 13},
    {"SLIME", 14},
    {"slime", 14},
    {"Slime", 14},
    {"?????", 15},
};

// All 185 accepted words: the plain ones and the six stems of fireflies and of butterflies,
// each directly followed by one of eight direction letters.
std::vector<WordCase> AcceptedWords() {
  // The plain table gives 89 words; 12 stems with 8 letters each add 96, which makes 185.
  std::vector<WordCase> words(std::begin(kPlainWords), std::end(kPlainWords));
  const WordCase stems[] = {
      {"FIREFLY", 11},           {"firefly", 11},           {"Firefly", 11},
      {"SCANNED_FIREFLY", 11},   {"scanned_firefly", 11},   {"Scanned_Firefly", 11},
      {"BUTTERFLY", 12},         {"butterfly", 12},         {"Butterfly", 12},
      {"SCANNED_BUTTERFLY", 12}, {"scanned_butterfly", 12}, {"Scanned_Butterfly", 12},
  };
  for (const WordCase& stem : stems) {
    // Small and capital letters go with every spelling of a stem, so "FIREFLYl" and "fireflyL" are
    // both accepted. The direction does not affect the item: all eight words of a stem give the
    // same code.
    for (char letter : std::string("lrudLRUD")) words.push_back({stem.word + letter, stem.item});
  }
  return words;
}

TEST_F(ElementVocabularyTest, EveryAcceptedWordGivesItsItemWithoutWarning) {
  const std::vector<WordCase> words = AcceptedWords();
  // A word listed twice could make up for a missing one in the plain count; the set exposes that,
  // since it keeps each word once.
  std::set<std::string> distinct;
  for (const WordCase& c : words) distinct.insert(c.word);
  ASSERT_EQ(words.size(), 185u);
  ASSERT_EQ(distinct.size(), 185u);
  for (const WordCase& c : words) {
    EXPECT_EQ(reader_->ItemFromName(c.word), c.item) << c.word;
    // No item has the code -1, so the comparison below passes only if the call wrote its result.
    ItemCode found = -1;
    EXPECT_TRUE(FindItemName(c.word, found)) << c.word;
    EXPECT_EQ(found, c.item) << c.word;
  }
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(ElementVocabularyTest, NearMissesAreUnknown) {
  // Matching is exact in case, length and blanks. The two NUL entries pass their length
  // explicitly, because a string built from the bare literal would end at the NUL: the first would
  // become the accepted "Dirt". The two adjacent "?" literals join into a single word of six
  // question marks, one more than the accepted five.
  const std::string near_misses[] = {
      "",
      "Diamond ",  // trailing blank
      " Diamond",  // leading blank
      "DiAmond",   // capitals elsewhere than listed
      "diamonD",
      "DIAMONDF",  // the "f" forms keep a small f
      "BOULDERF",
      "boulderF",
      "Explosion6d",
      "EXPLOSION5d",
      "FIREFLY",  // a stem without its direction letter
      "Butterfly",
      "SCANNED_FIREFLY",
      "FireFlyL",  // a second capital inside the stem
      "Scanned_fireflyL",
      "FIREFLYx",   // not a direction letter
      "FIREFLYll",  // two letters
      "BUTTERFLY ",
      "?????"
      "?",
      "????",
      "Steelwall",
      "WALL2 ",
      "Wall2x",
      "HexpandingWALL",
      "magicWall",
      "Magicwall",
      "falling_Boulder",
      "Amoebas",
      "ROCKFORD",
      "Dirt\t",                  // a tab is an ordinary character
      std::string("Dirt\0", 5),  // so is NUL
      std::string("FIREFLY\0", 8),
  };
  for (const std::string& word : near_misses) {
    console_.Text.clear();
    EXPECT_EQ(reader_->ItemFromName(word), Space) << word;
    // Comparing the whole console text, not searching in it, also proves that the warning appears
    // exactly once.
    EXPECT_EQ(ConsoleText(), kWarnObjectWord) << word;
    ItemCode found = -1;
    EXPECT_FALSE(FindItemName(word, found)) << word;
  }
}

TEST_F(ElementVocabularyTest, EveryByteAsMapCharacter) {
  // Case matters here: 'd' is a diamond, but 'D' is unknown. The 24 characters listed leave 232
  // byte values that have to warn.
  const struct {
    char ch;
    ItemCode item;
  } known[] = {
      {'P', 0},  {'X', 1},  {'H', 2},  {'W', 3},  {' ', 4},  {'.', 5},  {'r', 6},  {'d', 7},
      {'w', 8},  {'M', 9},  {'x', 10}, {'v', 10}, {'V', 10}, {'Q', 11}, {'q', 11}, {'O', 11},
      {'o', 11}, {'B', 12}, {'b', 12}, {'C', 12}, {'c', 12}, {'a', 13}, {'s', 14}, {'F', 15},
  };
  ItemCode expected[256];
  // -1 marks a byte as unknown. 0 could not serve for this, because it is the code of 'P'.
  for (ItemCode& item : expected) item = -1;
  // Where char is signed, the cast keeps an index from becoming negative.
  for (const auto& k : known) expected[static_cast<unsigned char>(k.ch)] = k.item;
  for (int byte = 0; byte < 256; ++byte) {
    console_.Text.clear();
    // Bytes from 128 up turn into negative values where char is signed, so the lookup is tried
    // with those as well.
    const char ch = static_cast<char>(byte);
    if (expected[byte] >= 0) {
      EXPECT_EQ(reader_->ItemFromMapChar(ch, 1), expected[byte]) << byte;
      // A blank is a known character that gives Space, the same item as an unknown one, so only
      // the empty console tells the two apart.
      EXPECT_EQ(ConsoleText(), "") << byte;
    } else {
      EXPECT_EQ(reader_->ItemFromMapChar(ch, 1), Space) << byte;
      EXPECT_EQ(ConsoleText(), kWarnMapChar) << byte;
    }
  }
}

TEST_F(ElementVocabularyTest, WarningsGoToTheLogToo) {
  // The log has to be open before the lookups, or their warnings would not be in it.
  OpenTestLog();
  reader_->ItemFromName("Nothing");
  reader_->ItemFromMapChar('D', 1);
  // The log must hold both lines in the order of the calls, with nothing before, between or after
  // them.
  EXPECT_EQ(LogText(), kWarnObjectWord + kWarnMapChar);
}

}  // namespace
}  // namespace cavalith
