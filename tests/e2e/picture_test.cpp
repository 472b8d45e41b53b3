// Whole runs that write pictures, read back by an independent decoder (ImageMagick), so that
// a picture that only this program's own checks would accept shows.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

const char* const kItemNames[16] = {"Rockford",    "Exit",       "Hidden Exit",  "Titanium Wall",
                                    "Empty Space", "Dirt",       "Boulder",      "Diamond",
                                    "Wall",        "Magic Wall", "Growing Wall", "Firefly",
                                    "Butterfly",   "Amoeba",     "Slime",        "Rockford Doll"};

// Test pattern: every item in slot 1, except the boulder (its top left quarter in slot 3) and
// the diamond (its bottom right pixel in slot 4). Neither is symmetric, so a flipped picture
// or a cell drawn turned shows.
std::string PatternGraphics() {
  std::string text = "test pattern\n";
  for (int item = 0; item < 16; ++item) {
    text += std::string("[") + kItemNames[item] + "]\n";
    for (int row = 0; row < 16; ++row) {
      std::string line(16, '1');
      if (item == 6 && row < 8) line.replace(0, 8, "33333333");
      if (item == 7 && row == 15) line[15] = '4';
      text += line + "\n";
    }
  }
  return text;
}

// One cave of spaces: a boulder in row 1, column 2 and a diamond in row 20, column 37.
std::string CaveFile() {
  std::string text =
      "[BDCFF]\n[game]\nName=Pattern\nLevels=1\nCaves=1\n\n"
      "[cave]\nName=One\nColors=Red Green Blue Yellow White\n[map]\n";
  for (int row = 0; row < 22; ++row) {
    std::string line(40, ' ');
    if (row == 1) line[2] = 'r';
    if (row == 20) line[37] = 'd';
    text += line + "\n";
  }
  return text + "[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";
}

// "R,G,B" of pixel (x, y), y = 0 the top row, as ImageMagick decodes the file.
std::string DecodedPixel(const std::string& file, int x, int y) {
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const std::string format = "%[fx:int(255*" + at + ".r+0.5)],%[fx:int(255*" + at +
                             ".g+0.5)],%[fx:int(255*" + at + ".b+0.5)]";
  return Capture("identify -format '" + format + "' '" + file + "'");
}

TEST(PictureRunTest, ImageMagickReadsThePictureAsDrawn) {
  ASSERT_NE(Capture("command -v identify"), "")
      << "ImageMagick is needed (Debian package imagemagick)";
  struct Case {
    int border;
    const char* size;
  };
  // 648 pixels make rows of 1944 bytes; 650 need two filling bytes per row.
  for (const Case& c : {Case{4, "648x360"}, Case{5, "650x362"}}) {
    WorkDir dir;
    dir.Write("preferences.txt", "MakeHTML=off\nBorderWidth=" + std::to_string(c.border) + "\n");
    dir.Write("graphics_original.txt", PatternGraphics());
    dir.Write("game.bd", CaveFile());
    RunResult r = dir.Run({"game.bd"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Creating pics of caves  1.\n"), std::string::npos) << r.console;
    const std::string file = (dir.path() / "game_cave01.bmp").string();
    // BMP3: the format with the 40-byte information header.
    EXPECT_EQ(Capture("identify -format '%m %wx%h' '" + file + "'"), std::string("BMP3 ") + c.size);

    const int b = c.border;
    struct Pixel {
      int x, y;
      const char* rgb;
    };
    const Pixel pixels[] = {
        {0, 0, "155,77,66"},                                  // frame: Red, slot 0
        {b - 1, b + 100, "155,77,66"},                        // frame, left side
        {b, b, "120,191,78"},                                 // a space: Green, slot 1
        {b + 2 * 16 + 3, b + 16 + 2, "233,245,130"},          // boulder, top left: Yellow
        {b + 2 * 16 + 12, b + 16 + 2, "120,191,78"},          // boulder, top right: slot 1
        {b + 2 * 16 + 3, b + 16 + 12, "120,191,78"},          // boulder, bottom left: slot 1
        {b + 37 * 16 + 15, b + 20 * 16 + 15, "255,255,255"},  // diamond, last pixel: White
        {b + 37 * 16 + 14, b + 20 * 16 + 15, "120,191,78"},
    };
    for (const Pixel& p : pixels) {
      EXPECT_EQ(DecodedPixel(file, p.x, p.y), p.rgb)
          << "BorderWidth " << b << " x " << p.x << " y " << p.y;
    }
  }
}

}  // namespace
}  // namespace cavalith_e2e
