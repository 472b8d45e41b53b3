// Whole runs with PictureFormat=png: the example game's pictures read back by ImageMagick and
// compared with the BMPs of the same run, the page that names them, the log's settings block,
// [Filename] under each FormatPicsInHTML, and error 39.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

const char kExampleGame[] = "examples/crystal_depths.bd";

// The file names in dir with the extension, in name order.
std::vector<std::string> FilesWith(const fs::path& dir, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Converts the example game with the default resources and every level drawn, with the
// preference lines more added at the end.
RunResult ConvertExample(const WorkDir& dir, const std::string& more) {
  dir.CopyResources();
  dir.Write("preferences.txt", dir.Read("preferences.txt") + "\nConvertAllLevels=on\n" + more);
  dir.CopyFromSource(kExampleGame, "crystal_depths.bd");
  return dir.Run({"crystal_depths.bd"});
}

TEST(PngRunTest, ExampleGameAsPngHasThePixelsOfItsBmps) {
  ASSERT_NE(Capture("command -v identify"), "")
      << "ImageMagick is needed (Debian package imagemagick)";
  WorkDir bmp_dir, png_dir;
  const RunResult bmp_run = ConvertExample(bmp_dir, "");
  ASSERT_EQ(bmp_run.status, 0) << bmp_run.console;
  const RunResult png_run = ConvertExample(png_dir, "PictureFormat=png\n");
  ASSERT_EQ(png_run.status, 0) << png_run.console;
  EXPECT_EQ(png_run.console, bmp_run.console);  // the same progress and messages
  EXPECT_EQ(png_run.errors, "");

  const std::vector<std::string> bmps = FilesWith(bmp_dir.path(), ".bmp");
  const std::vector<std::string> pngs = FilesWith(png_dir.path(), ".png");
  ASSERT_EQ(bmps.size(), 80u);  // 16 caves of 5 levels
  EXPECT_EQ(FilesWith(png_dir.path(), ".bmp"), std::vector<std::string>{});
  ASSERT_EQ(pngs.size(), bmps.size());
  uintmax_t png_bytes = 0;
  for (size_t i = 0; i < pngs.size(); ++i) {
    EXPECT_EQ(pngs[i], Replaced(bmps[i], ".bmp", ".png"));
    const std::string png = (png_dir.path() / pngs[i]).string();
    const std::string bmp = (bmp_dir.path() / bmps[i]).string();
    EXPECT_EQ(Capture("identify -format '%m %wx%h' '" + png + "'"), "PNG 648x360") << pngs[i];
    // compare prints the number of differing pixels and succeeds only when there are none.
    EXPECT_EQ(Capture("compare -metric AE '" + png + "' '" + bmp + "' null: 2>&1 && echo ' same'"),
              "0 same\n")
        << pngs[i];
    png_bytes += fs::file_size(png);
  }
  // The point of the format: far smaller than the BMPs (80 x 699894 bytes).
  EXPECT_LT(png_bytes * 50, 80u * 699894u) << png_bytes;

  // The page names the PNGs, under the default FormatPicsInHTML "bmp".
  const std::string bmp_page = bmp_dir.Read("crystal_depths.html");
  const std::string png_page = png_dir.Read("crystal_depths.html");
  EXPECT_EQ(png_page.find(".bmp"), std::string::npos);
  EXPECT_EQ(png_page, Replaced(bmp_page, ".bmp\"", ".png\""));

  const std::string log = png_dir.Read(kLogName);
  const std::string block = SettingsBlock("on");
  EXPECT_NE(log.find(block.substr(0, block.size() - 1) + "PictureFormat:               png\n\n"),
            std::string::npos)
      << log;
  EXPECT_NE(bmp_dir.Read(kLogName).find(block + "Graphics file"), std::string::npos);
  // The line after the pictures names the format written.
  EXPECT_NE(log.find("\nPNG pics created.\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("BMP pics created."), std::string::npos) << log;
  EXPECT_NE(bmp_dir.Read(kLogName).find("\nBMP pics created.\n"), std::string::npos);
}

TEST(PngRunTest, FilenameUnderEachFormatPicsInHtml) {
  struct Case {
    const char* preferences;
    const char* page;
  } cases[] = {
      {"PictureFormat=png\nFormatPicsInHTML=bmp\n", "game_cave01.png game_cave02.png"},
      {"PictureFormat=png\nFormatPicsInHTML=png\n", "game_cave01.png game_cave02.png"},
      {"PictureFormat=png\nFormatPicsInHTML=gif\n", "game_cave01.gif game_cave02.gif"},
      {"PictureFormat=bmp\nFormatPicsInHTML=png\n", "game_cave01.png game_cave02.png"},
      {"FormatPicsInHTML=bmp\n", "game_cave01.bmp game_cave02.bmp"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", c.preferences);
    dir.Write("html_structure.txt",
              "#########HTML-begin##Caves-begin#[Filename] #Caves-end##HTML-end#");
    dir.Write(
        "game.bd",
        "[BDCFF]\n[game]\nName=G\nLevels=1\nCaves=2\n\n"
        "[cave]\nName=A\nColors=Black Black Orange Gray1 White\n[objects]\n[/objects]\n[/cave]\n"
        "[cave]\nName=B\nColors=Black Black Orange Gray1 "
        "White\n[objects]\n[/objects]\n[/cave]\n[/game]\n[/BDCFF]\n");
    const RunResult r = dir.Run({"game.bd"});
    ASSERT_EQ(r.status, 0) << c.preferences << r.console;
    EXPECT_EQ(dir.Read("game.html"), std::string("<br>\n<br>\n<br>\n<br>\n") +
                                         Replaced(std::string(c.page) + " ", " ", " <br>\n<br>\n"))
        << c.preferences;
  }
}

TEST(PngRunTest, OtherPictureFormatIsError39BeforeAnyPicture) {
  for (const char* value : {"gif", "PNG", "png ", ""}) {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", std::string("PictureFormat=") + value + "\n");
    dir.CopyFromSource(kExampleGame, "crystal_depths.bd");
    const RunResult r = dir.Run({"crystal_depths.bd"}, "\n");
    EXPECT_EQ(r.status, 1) << value;
    EXPECT_EQ(r.console, std::string(kShortBanner) +
                             "Error: Preferences: PictureFormat must be \"bmp\" or \"png\"!\n"
                             "Press ENTER to exit.\n")
        << value;
    EXPECT_EQ(dir.Read(kLogName), std::string(kLogHeader) +
                                      "Error: Preferences: PictureFormat must be \"bmp\" or "
                                      "\"png\"!\n")
        << value;
    EXPECT_EQ(FilesWith(dir.path(), ".png").size() + FilesWith(dir.path(), ".bmp").size(), 0u);
  }
}

TEST(PngRunTest, PngWithoutPixelsOrTooLargeIsError11AndNoFile) {
  for (const char* border : {"-176", "-320", "18671"}) {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("preferences.txt", std::string("PictureFormat=png\nBorderWidth=") + border + "\n");
    dir.CopyFromSource(kExampleGame, "crystal_depths.bd");
    const RunResult r = dir.Run({"crystal_depths.bd"}, "\n");
    EXPECT_EQ(r.status, 1) << border;
    EXPECT_NE(r.console.find("Creating pics of caves Error: Creation of BMP pic failed!\n"),
              std::string::npos)
        << border << r.console;
    EXPECT_EQ(FilesWith(dir.path(), ".png"), std::vector<std::string>{}) << border;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left.size(), 5u) << border;  // the four inputs and the log
  }
}

TEST(PngRunTest, MemoryOfAHugeFrameStaysWithinItsBudget) {
  // A PNG run holds at most 64 MB and twice the raw size of a picture, whatever the size of the
  // picture and the number of cores: the encoders work in pieces of rows, and fewer of them work
  // side by side the larger the pictures. Here four caves of 6,640 x 6,352 pixels (127 MB raw).
  if (!ProgramSanitizer().empty()) GTEST_SKIP() << "a sanitizer's memory is no program's";
  WorkDir dir;
  dir.CopyResources();
  dir.Write("preferences.txt",
            dir.Read("preferences.txt") + "\nPictureFormat=png\nBorderWidth=3000\nMakeHTML=off\n");
  std::string game = "[BDCFF]\n[game]\nName=Frames\nLevels=1\nCaves=4\n\n";
  for (int cave = 0; cave < 4; ++cave) {
    game += "[cave]\nColors=Black Red White\n[objects]\nPoint=" + std::to_string(cave) +
            " 1 DIAMOND\n[/objects]\n[/cave]\n";
  }
  dir.Write("game.bd", game + "[/game]\n[/BDCFF]\n");
  const RunResult r = dir.Run({"game.bd"}, "", 120);
  ASSERT_EQ(r.status, 0) << r.console;
  const long raw_kilobytes = 6640L * 6352 * 3 / 1024;
  EXPECT_LE(r.peak_kilobytes, 64 * 1024 + 2 * raw_kilobytes) << "kB at the peak";
  EXPECT_GT(r.peak_kilobytes, 0);
  // Whole pictures of that size, as a decoder reads them.
  ASSERT_TRUE(dir.Exists("game_cave04.png"));
  if (Capture("command -v identify") != "") {
    const std::string png = (dir.path() / "game_cave04.png").string();
    EXPECT_EQ(Capture("identify -format '%m %wx%h' '" + png + "'"), "PNG 6640x6352");
  }
}

}  // namespace
}  // namespace cavalith_e2e
