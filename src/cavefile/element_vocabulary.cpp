// Element vocabulary.
#include "cavefile/element_vocabulary.h"

#include <array>
#include <iterator>
#include <string_view>

namespace cavalith {

namespace {

// Turns object words and map characters into item codes by means of constant tables. A word is
// first compared with the plain words one by one; only when none matches is its last letter split
// off as a direction and the rest sought among the stems. A map character takes a single index
// into a 256-entry table, built at compile time from a short list of pairs. Both lookups tell
// success by their return value and leave reporting to the caller.
struct ItemWord {
  std::string_view word;
  ItemCode item;
};

// Every accepted word except those of fireflies and butterflies, which are a stem and a
// direction letter (see kDirectedStems).
constexpr ItemWord kItemWords[] = {
    {"INBOX", Inbox},
    {"inbox", Inbox},
    {"Inbox", Inbox},
    {"OUTBOX", Outbox},
    {"outbox", Outbox},
    {"Outbox", Outbox},
    {"HIDDENOUTBOX", HiddenOutbox},
    {"hiddenoutbox", HiddenOutbox},
    {"HiddenOutbox", HiddenOutbox},
    {"STEELWALL", SteelWall},
    {"steelwall", SteelWall},
    {"SteelWall", SteelWall},
    {"WALL2", SteelWall},
    {"wall2", SteelWall},
    {"Wall2", SteelWall},
    {"SPACE", Space},
    {"space", Space},
    {"Space", Space},
    {"DIRT", Dirt},
    {"dirt", Dirt},
    {"Dirt", Dirt},
    {"BOULDER", Boulder},
    {"boulder", Boulder},
    {"Boulder", Boulder},
    {"BOULDERf", Boulder},
    {"boulderf", Boulder},
    {"Boulderf", Boulder},
    {"FALLING_BOULDER", Boulder},
    {"falling_boulder", Boulder},
    {"Falling_Boulder", Boulder},
    {"DIAMOND", Diamond},
    {"diamond", Diamond},
    {"Diamond", Diamond},
    {"DIAMONDf", Diamond},
    {"diamondf", Diamond},
    {"Diamondf", Diamond},
    {"FALLING_DIAMOND", Diamond},
    {"falling_diamond", Diamond},
    {"Falling_Diamond", Diamond},
    {"DIAMONd", Diamond},
    {"EXPLOSION5D", Diamond},
    {"explosion5d", Diamond},
    {"Explosion5d", Diamond},
    {"EXPLOSION4D", Diamond},
    {"explosion4d", Diamond},
    {"Explosion4d", Diamond},
    {"EXPLOSION3D", Diamond},
    {"explosion3d", Diamond},
    {"Explosion3d", Diamond},
    {"EXPLOSION2D", Diamond},
    {"explosion2d", Diamond},
    {"Explosion2d", Diamond},
    {"EXPLOSION1D", Diamond},
    {"explosion1d", Diamond},
    {"Explosion1d", Diamond},
    {"WALL", Wall},
    {"wall", Wall},
    {"Wall", Wall},
    {"MAGICWALL", MagicWall},
    {"magicwall", MagicWall},
    {"MagicWall", MagicWall},
    {"MAGIC_WALL", MagicWall},
    {"magic_wall", MagicWall},
    {"Magic_Wall", MagicWall},
    {"HEXPANDINGWALL", ExpandingWall},
    {"hexpandingwall", ExpandingWall},
    {"HexpandingWall", ExpandingWall},
    {"HEXPANDING_WALL", ExpandingWall},
    {"hexpanding_wall", ExpandingWall},
    {"Hexpanding_Wall", ExpandingWall},
    {"VEXPANDINGWALL", ExpandingWall},
    {"vexpandingwall", ExpandingWall},
    {"VexpandingWall", ExpandingWall},
    {"VEXPANDING_WALL", ExpandingWall},
    {"vexpanding_wall", ExpandingWall},
    {"Vexpanding_Wall", ExpandingWall},
    {"EXPANDINGWALL", ExpandingWall},
    {"expandingwall", ExpandingWall},
    {"ExpandingWall", ExpandingWall},
    {"EXPANDING_WALL", ExpandingWall},
    {"expanding_wall", ExpandingWall},
    {"Expanding_Wall", ExpandingWall},
    {"AMOEBA", Amoeba},
    {"amoeba", Amoeba},
    {"Amoeba", Amoeba},
    {"SLIME", Slime},
    {"slime", Slime},
    {"Slime", Slime},
    {"?????", RockfordDoll},
};
// Adding or removing a plain word means changing this count and the total of 185 below.
static_assert(std::size(kItemWords) == 89);

// Stems that name an item only when one direction letter follows them.
constexpr ItemWord kDirectedStems[] = {
    {"FIREFLY", Firefly},
    {"firefly", Firefly},
    {"Firefly", Firefly},
    {"SCANNED_FIREFLY", Firefly},
    {"scanned_firefly", Firefly},
    {"Scanned_Firefly", Firefly},
    {"BUTTERFLY", Butterfly},
    {"butterfly", Butterfly},
    {"Butterfly", Butterfly},
    {"SCANNED_BUTTERFLY", Butterfly},
    {"scanned_butterfly", Butterfly},
    {"Scanned_Butterfly", Butterfly},
};
// The letter is required but not kept: "Fireflyl" and "FireflyR" both give Firefly. Its case need
// not match that of the stem.
constexpr std::string_view kDirectionLetters = "lrudLRUD";
// 89 plain words and 12 stems with 8 letters each.
static_assert(std::size(kItemWords) + std::size(kDirectedStems) * kDirectionLetters.size() == 185);

struct MapChar {
  char ch;
  ItemCode item;
};

// Case separates items here: 'W' is SteelWall but 'w' is Wall, and 'X' is Outbox but 'x' is
// ExpandingWall. If a character were listed twice, the later entry would win in the table.
constexpr MapChar kMapChars[] = {
    {'P', Inbox},         {'X', Outbox},    {'H', HiddenOutbox},  {'W', SteelWall},
    {' ', Space},         {'.', Dirt},      {'r', Boulder},       {'d', Diamond},
    {'w', Wall},          {'M', MagicWall}, {'x', ExpandingWall}, {'v', ExpandingWall},
    {'V', ExpandingWall}, {'Q', Firefly},   {'q', Firefly},       {'O', Firefly},
    {'o', Firefly},       {'B', Butterfly}, {'b', Butterfly},     {'C', Butterfly},
    {'c', Butterfly},     {'a', Amoeba},    {'s', Slime},         {'F', RockfordDoll},
};

// Lies outside the item codes 0..15; 0 could not serve, being Inbox.
constexpr ItemCode kUnknownMapChar = -1;

// The map characters as a table over all 256 byte values.
constexpr std::array<ItemCode, 256> MakeMapCharTable() {
  std::array<ItemCode, 256> table{};
  // The array starts as zeros, which would make every unlisted character an Inbox.
  for (ItemCode& item : table) item = kUnknownMapChar;
  // Where char is signed, a byte such as 0xE4 would be a negative index; the cast makes it 228.
  for (const MapChar& m : kMapChars) table[static_cast<unsigned char>(m.ch)] = m.item;
  return table;
}

constexpr std::array<ItemCode, 256> kMapCharTable = MakeMapCharTable();

}  // namespace

// On false, item is left as it was, so the caller must not read it unless it set it before.
bool FindItemName(const std::string& word, ItemCode& item) {
  const std::string_view w(word);
  for (const ItemWord& entry : kItemWords) {
    if (w == entry.word) {
      item = entry.item;
      return true;
    }
  }
  // The test for an empty word must come first, since back() needs at least one character. A bare
  // "FIREFLY" also ends here, because 'Y' is no direction letter.
  if (w.empty() || kDirectionLetters.find(w.back()) == std::string_view::npos) return false;
  // "Butterflyu" gives the stem "Butterfly" and is found, while "slimed" passes the letter test
  // but fails below, as "slime" is no directed stem.
  const std::string_view stem = w.substr(0, w.size() - 1);
  for (const ItemWord& entry : kDirectedStems) {
    if (stem == entry.word) {
      item = entry.item;
      return true;
    }
  }
  return false;
}

// Unlike FindItemName, this writes item on failure too, as -1, so the result must be tested before
// item is used.
bool FindMapChar(char ch, ItemCode& item) {
  item = kMapCharTable[static_cast<unsigned char>(ch)];
  return item != kUnknownMapChar;
}

}  // namespace cavalith
