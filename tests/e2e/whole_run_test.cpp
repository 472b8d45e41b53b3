// Whole conversions from the command line or the console: every console and log byte of a run,
// the files the run leaves in its working directory, and the example game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// Three caves: two from small maps, an intermission from objects.
const char kGame[] =
    "[BDCFF]\n"
    "[game]\n"
    "Name=Tiny Trio\n"
    "Author=Cavalith tests\n"
    "Levels=1\n"
    "Caves=3\n"
    "\n"
    "[cave]\nName=Hall\nColors=Black Black Orange Gray1 White\n"
    "[map]\nWWWW\nWPXW\nWWWW\n[/map]\n[/cave]\n"
    "[cave]\nName=Vault\nColors=Black Black Brown LightRed White\n"
    "[map]\nWWW\nWdW\nWWW\n[/map]\n[/cave]\n"
    "[cave]\nName=Nook\nIntermission=true\nColors=Red Green Blue\n"
    "[objects]\nPoint=2 2 DIAMOND\n[/objects]\n[/cave]\n"
    "[/game]\n"
    "[/BDCFF]\n";

// A page template whose cave part shows which cave and level it was written for.
const char kTemplate[] =
    "Tiny template # # # # # # # #\n"
    "#HTML-begin#<h1>[GameName]</h1>\n"
    "#Caves-begin#[Screen]/[Level] [Type] [Filename]\n"
    "#Caves-end#<p>end</p>\n"
    "#HTML-end#\n";

// text with its first `from` replaced by `to`; a fixture that lacks `from` fails the test.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "fixture lacks " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names of the entries of the working directory, sorted.
std::set<std::string> Listing(const WorkDir& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void AppendLe(std::string& bytes, uint32_t value, int size) {
  for (int n = 0; n < size; ++n) bytes += static_cast<char>((value >> (8 * n)) & 0xFF);
}

// The 54 header bytes of a 24-bit picture of the default size, 648 x 360 pixels.
std::string DefaultPictureHeader() {
  const uint32_t image_size = 648 * 3 * 360;
  std::string h = "BM";
  AppendLe(h, 54 + image_size, 4);
  AppendLe(h, 0, 4);  // two reserved fields
  AppendLe(h, 54, 4);
  AppendLe(h, 40, 4);
  AppendLe(h, 648, 4);
  AppendLe(h, 360, 4);
  AppendLe(h, 1, 2);
  AppendLe(h, 24, 2);
  AppendLe(h, 0, 4);
  AppendLe(h, image_size, 4);
  AppendLe(h, 3780, 4);
  AppendLe(h, 3780, 4);
  AppendLe(h, 0, 4);
  AppendLe(h, 0, 4);
  return h;
}

// Checks that the file is a whole picture of the default size: its headers and its length.
void ExpectDefaultPicture(const WorkDir& dir, const std::string& name) {
  const std::string bytes = dir.Read(name);
  EXPECT_EQ(bytes.size(), 54u + 648 * 3 * 360) << name;
  EXPECT_EQ(bytes.substr(0, 54), DefaultPictureHeader()) << name;
}

// " 1 2 ... count": the numbers of a progress line.
std::string Numbers(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text.append(" ").append(std::to_string(n));
  return text;
}

// The directory for a run on game.bd: the default preferences and item graphics of the
// repository, the tiny template and the tiny game.
void PrepareTinyRun(const WorkDir& dir) {
  dir.CopyResources();
  dir.Write("html_structure.txt", kTemplate);
  dir.Write("game.bd", kGame);
}

TEST(WholeRunTest, BatchFormWithThePage) {
  WorkDir dir;
  PrepareTinyRun(dir);
  RunResult r = dir.Run({"game.bd", "ignored.bd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  // The further name is said, and only the first file converted.
  const std::string further =
      "Only the first file is converted: 1 more ignored (use --collection for all).\n";
  EXPECT_EQ(r.console, std::string(kShortBanner) + further +
                           "Name of BD game: Tiny Trio.\n"
                           "Processing BDCFF caves  1 2 3.\n"
                           "Creating pics of caves  1 2 3.\n"
                           "Writing HTML file... Done.\n");
  EXPECT_EQ(dir.Read(kLogName), kLogHeader + SettingsBlock("off", "on", "1") +
                                    "Graphics file graphics_original.txt read.\n" + further +
                                    "Name of BD game: Tiny Trio.\n"
                                    "BDCFF file game.bd read. There are 3 caves in 1 levels "
                                    "processed.\n"
                                    "BMP pics created.\n"
                                    "HTML output file written.\n");
  EXPECT_EQ(dir.Read("game.html"),
            "<h1>Tiny Trio</h1>\n<br>\n<br>\n<br>\n<br>\n"
            "1/ Cave game_cave01.bmp\n<br>\n<br>\n"
            "2/ Cave game_cave02.bmp\n<br>\n<br>\n"
            "3/ Intermission game_cave03.bmp\n<br>\n<br>\n"
            "<p>end</p>\n");
  // One level: the picture names carry no level number. Nothing else is left behind.
  const std::set<std::string> expected = {kLogName,
                                          "game.bd",
                                          "game.html",
                                          "game_cave01.bmp",
                                          "game_cave02.bmp",
                                          "game_cave03.bmp",
                                          "graphics_original.txt",
                                          "html_structure.txt",
                                          "preferences.txt"};
  EXPECT_EQ(Listing(dir), expected);
  for (const char* picture : {"game_cave01.bmp", "game_cave02.bmp", "game_cave03.bmp"}) {
    ExpectDefaultPicture(dir, picture);
  }
  // Cave 1 and cave 2 differ in their colours and cells, so they are two pictures.
  EXPECT_NE(dir.Read("game_cave01.bmp"), dir.Read("game_cave02.bmp"));
}

TEST(WholeRunTest, InteractiveFormAsksForTheName) {
  struct Case {
    const char* input;  // what standard input holds
    const char* name;   // the file the typed name names
    const char* base;   // the base name of the pictures
    const char* link;   // the page's name for the third cave's picture
  } cases[] = {
      {"game.bd\n\n", "game.bd", "game", "game_cave03.bmp"},  // the name, then ENTER at the end
      {"game.bd\n", "game.bd", "game", "game_cave03.bmp"},    // input ends right after the name
      {"game.bd", "game.bd", "game", "game_cave03.bmp"},      // ... and before its line end
      // Blanks belong to the name; the base name ends at the first ".".
      {"tiny game.v2.bd\n\n", "tiny game.v2.bd", "tiny game", "tiny%20game_cave03.bmp"},
      // A CR belongs to the line end only right before a LF; at the very end it is kept.
      {"game.bd\r\n\r\n", "game.bd", "game", "game_cave03.bmp"},
      {"game.bd\r", "game.bd\r", "game", "game_cave03.bmp"},
      // Blanks around the name and quotes around that, as a terminal gives a dropped file.
      {" 'tiny game.v2.bd' \n\n", "tiny game.v2.bd", "tiny game", "tiny%20game_cave03.bmp"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("html_structure.txt", kTemplate);
    dir.Write(c.name, kGame);
    RunResult r = dir.Run({}, c.input, 20);
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.errors, "");
    // The typed name is not echoed: the first message follows ">> " on its line.
    EXPECT_EQ(r.console, std::string(kLongBanner) +
                             "Enter name of the input file:\n"
                             ">> Name of BD game: Tiny Trio.\n"
                             "Processing BDCFF caves  1 2 3.\n"
                             "Creating pics of caves  1 2 3.\n"
                             "Writing HTML file... Done.\n"
                             "Press ENTER to exit.\n")
        << c.input;
    EXPECT_EQ(dir.Read(kLogName), kLogHeader + SettingsBlock("off", "on", "1") +
                                      "Graphics file graphics_original.txt read.\n"
                                      "Name of BD game: Tiny Trio.\n"
                                      "BDCFF file " +
                                      c.name +
                                      " read. There are 3 caves in 1 levels processed.\n"
                                      "BMP pics created.\n"
                                      "HTML output file written.\n")
        << c.input;
    const std::string base = c.base;
    EXPECT_TRUE(dir.Exists(base + ".html")) << c.input;
    EXPECT_NE(dir.Read(base + ".html").find("3/ Intermission " + std::string(c.link) + "\n"),
              std::string::npos)
        << c.input;
    ExpectDefaultPicture(dir, base + "_cave03.bmp");
  }
}

// Runs the interactive form with standard input a pipe: types the name, waits until the closing
// line is on the console, and looks whether the program then still runs. Then presses ENTER.
struct WaitingRun {
  bool still_running_at_the_wait = false;
  std::string log_at_the_wait;
  int status = -1;
  std::string console;
};

WaitingRun RunWaitingForEnter(const WorkDir& dir, const std::string& typed) {
  WaitingRun result;
  const char* binary = std::getenv("CAVALITH_BIN");
  if (binary == nullptr) {
    ADD_FAILURE() << "CAVALITH_BIN is not set";
    return result;
  }
  const fs::path out_file = dir.path().parent_path() / (dir.path().filename().string() + ".out");
  int to_child[2];
  if (pipe(to_child) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  signal(SIGPIPE, SIG_IGN);  // a program that has already ended must not end the test
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(to_child[0], 0);
    dup2(out_fd, 1);
    close(to_child[0]);
    close(to_child[1]);
    execl(binary, binary, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  const std::string line = typed + "\n";
  EXPECT_EQ(write(to_child[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));

  const std::string closing = "Press ENTER to exit.\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wstatus = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (EndsWith(ReadFile(out_file), closing)) break;
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    // The program has nothing left to do but wait; give it time to end if it would not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ended = waitpid(pid, &wstatus, WNOHANG) == pid;
    result.still_running_at_the_wait = !ended;
    result.log_at_the_wait = dir.Read(kLogName);
  }
  // ENTER.
  EXPECT_EQ(write(to_child[1], "\n", 1), 1);
  close(to_child[1]);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  } else if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  result.console = ReadFile(out_file);
  std::error_code ignored;
  fs::remove(out_file, ignored);
  return result;
}

TEST(WholeRunTest, InteractiveFormEndsOnlyAfterEnter) {
  WorkDir dir;
  PrepareTinyRun(dir);
  const WaitingRun run = RunWaitingForEnter(dir, "game.bd");
  EXPECT_TRUE(run.still_running_at_the_wait) << run.console;
  // Everything is in the log before the wait.
  EXPECT_TRUE(EndsWith(run.log_at_the_wait, "HTML output file written.\n")) << run.log_at_the_wait;
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(EndsWith(run.console, "Writing HTML file... Done.\nPress ENTER to exit.\n"))
      << run.console;
}

TEST(WholeRunTest, MakeHtmlOffWritesNoPage) {
  WorkDir dir;
  dir.CopyFromSource("resources/graphics_original.txt", "graphics_original.txt");
  dir.Write("preferences.txt", "MakeHTML=off\n");
  dir.Write("game.bd", kGame);  // no template at all: it is never looked for
  RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console, std::string(kShortBanner) +
                           "Name of BD game: Tiny Trio.\n"
                           "Processing BDCFF caves  1 2 3.\n"
                           "Creating pics of caves  1 2 3.\n");
  EXPECT_EQ(dir.Read(kLogName), kLogHeader + SettingsBlock("off", "off", "1") +
                                    "Graphics file graphics_original.txt read.\n"
                                    "Name of BD game: Tiny Trio.\n"
                                    "BDCFF file game.bd read. There are 3 caves in 1 levels "
                                    "processed.\n"
                                    "BMP pics created.\n");
  const std::set<std::string> expected = {kLogName,          "game.bd",
                                          "game_cave01.bmp", "game_cave02.bmp",
                                          "game_cave03.bmp", "graphics_original.txt",
                                          "preferences.txt"};
  EXPECT_EQ(Listing(dir), expected);
}

TEST(WholeRunTest, LevelsOfEveryCave) {
  // Two levels. The progress line counts caves, not pictures; the page order follows LevelMode.
  struct Case {
    const char* preferences;
    const char* convert_all_levels;
    const char* level_mode;
    const char* levels_in_summary;
    std::vector<std::string> page_caves;  // the cave parts of the page, in order
    std::vector<std::string> pictures;
  } cases[] = {
      {"ConvertAllLevels=on\nLevelMode=1\n",
       "on",
       "1",
       "2",
       {"1/1", "2/1", "3/1", "1/2", "2/2", "3/2"},
       {"game_cave01_level1.bmp", "game_cave01_level2.bmp", "game_cave02_level1.bmp",
        "game_cave02_level2.bmp", "game_cave03_level1.bmp", "game_cave03_level2.bmp"}},
      {"ConvertAllLevels=on\nLevelMode=2\n",
       "on",
       "2",
       "2",
       {"1/1", "1/2", "2/1", "2/2", "3/1", "3/2"},
       {"game_cave01_level1.bmp", "game_cave01_level2.bmp", "game_cave02_level1.bmp",
        "game_cave02_level2.bmp", "game_cave03_level1.bmp", "game_cave03_level2.bmp"}},
      // Only the first level, but still named as one of several.
      {"ConvertAllLevels=off\nLevelMode=2\n",
       "off",
       "2",
       "1",
       {"1/1", "2/1", "3/1"},
       {"game_cave01_level1.bmp", "game_cave02_level1.bmp", "game_cave03_level1.bmp"}},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    PrepareTinyRun(dir);
    dir.Write("preferences.txt", c.preferences);
    dir.Write("html_structure.txt",
              "# # # # # # # #\n#HTML-begin#[Levels] levels: #Caves-begin#[Screen]/[Level] "
              "#Caves-end#.#HTML-end#");
    dir.Write("game.bd", Replaced(kGame, "Levels=1", "Levels=2"));
    RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 0) << c.preferences;
    EXPECT_EQ(r.console, std::string(kShortBanner) +
                             "Name of BD game: Tiny Trio.\n"
                             "Processing BDCFF caves  1 2 3.\n"
                             "Creating pics of caves  1 2 3.\n"
                             "Writing HTML file... Done.\n")
        << c.preferences;
    EXPECT_EQ(dir.Read(kLogName), kLogHeader +
                                      SettingsBlock(c.convert_all_levels, "on", c.level_mode) +
                                      "Graphics file graphics_original.txt read.\n"
                                      "Name of BD game: Tiny Trio.\n"
                                      "BDCFF file game.bd read. There are 3 caves in " +
                                      c.levels_in_summary +
                                      " levels processed.\n"
                                      "BMP pics created.\n"
                                      "HTML output file written.\n")
        << c.preferences;
    std::string page = "2 levels: <br>\n<br>\n<br>\n<br>\n";
    for (const std::string& part : c.page_caves) page += part + " <br>\n<br>\n";
    EXPECT_EQ(dir.Read("game.html"), page + ".") << c.preferences;
    std::set<std::string> expected = {
        kLogName,         "game.bd", "game.html", "graphics_original.txt", "html_structure.txt",
        "preferences.txt"};
    for (const std::string& picture : c.pictures) {
      expected.insert(picture);
      ExpectDefaultPicture(dir, picture);
    }
    EXPECT_EQ(Listing(dir), expected) << c.preferences;
  }
}

TEST(WholeRunTest, WarningsStandInTheProgressLines) {
  const std::string name = "Name of BD game: Tiny Trio.\n";
  const std::string summary = "BDCFF file game.bd read. There are 3 caves in 1 levels processed.\n";
  const std::string map_warning = "Warning: Unknown item in map! Empty Space inserted.\n";
  const std::string color_warning = "Warning: Unknown color found! Gray2 inserted.\n";
  const std::string keyword_warning = "Warning: Unknown command string in HTML structure file!\n";
  struct Case {
    std::string game;
    std::string page_template;
    std::string console;  // after the banner
    std::string log;      // after the line of the graphics file
  } cases[] = {
      // In cave 2 of two levels: once per level, after the number of cave 1.
      {Replaced(Replaced(kGame, "WdW", "WZW"), "Levels=1", "Levels=2"), kTemplate,
       name + "Processing BDCFF caves  1" + map_warning + map_warning + " 2 3.\n" +
           "Creating pics of caves  1 2 3.\nWriting HTML file... Done.\n",
       name + map_warning + map_warning + summary +
           "BMP pics created.\nHTML output file written.\n"},
      // In the first cave, before any number.
      {Replaced(kGame, "Orange", "Tangerine"), kTemplate,
       name + "Processing BDCFF caves " + color_warning + " 1 2 3.\n" +
           "Creating pics of caves  1 2 3.\nWriting HTML file... Done.\n",
       name + color_warning + summary + "BMP pics created.\nHTML output file written.\n"},
      // In the head part once, in the cave part once per cave; "Done." gets a line of its own.
      {kGame, Replaced(Replaced(kTemplate, "[Type]", "[Kind]"), "</h1>", "[Title]</h1>"),
       name + "Processing BDCFF caves  1 2 3.\nCreating pics of caves  1 2 3.\n" +
           "Writing HTML file... " + keyword_warning + keyword_warning + keyword_warning +
           keyword_warning + "Done.\n",
       name + summary + "BMP pics created.\n" + keyword_warning + keyword_warning +
           keyword_warning + keyword_warning + "HTML output file written.\n"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    PrepareTinyRun(dir);
    dir.Write("game.bd", c.game);
    dir.Write("html_structure.txt", c.page_template);
    RunResult r = dir.Run({"game.bd"});
    EXPECT_EQ(r.status, 0) << c.console;
    EXPECT_EQ(r.console, kShortBanner + c.console);
    EXPECT_EQ(dir.Read(kLogName), kLogHeader + SettingsBlock("off", "on", "1") +
                                      "Graphics file graphics_original.txt read.\n" + c.log);
    EXPECT_TRUE(dir.Exists("game.html"));
  }
}

TEST(WholeRunTest, ErrorAfterThePictureOfTheFirstCave) {
  WorkDir dir;
  PrepareTinyRun(dir);
  fs::create_directory(dir.path() / "game_cave02.bmp");  // the second picture cannot be made
  RunResult r = dir.Run({"game.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, std::string(kShortBanner) +
                           "Name of BD game: Tiny Trio.\n"
                           "Processing BDCFF caves  1 2 3.\n"
                           "Creating pics of caves  1Error: Creation of BMP pic failed!\n"
                           "Press ENTER to exit.\n");
  EXPECT_EQ(dir.Read(kLogName), kLogHeader + SettingsBlock("off", "on", "1") +
                                    "Graphics file graphics_original.txt read.\n"
                                    "Name of BD game: Tiny Trio.\n"
                                    "BDCFF file game.bd read. There are 3 caves in 1 levels "
                                    "processed.\n"
                                    "Error: Creation of BMP pic failed!\n");
  // The first picture stays whole; no later picture and no page.
  ExpectDefaultPicture(dir, "game_cave01.bmp");
  EXPECT_TRUE(fs::is_directory(dir.path() / "game_cave02.bmp"));
  EXPECT_FALSE(dir.Exists("game_cave03.bmp"));
  EXPECT_FALSE(dir.Exists("game.html"));
}

TEST(WholeRunTest, ExampleGame) {
  WorkDir dir;
  dir.CopyResources();
  dir.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
  RunResult r = dir.Run({"crystal_depths.bd"});
  EXPECT_EQ(r.status, 0);
  // Sixteen caves on both progress lines, and no warning anywhere.
  EXPECT_EQ(r.console, std::string(kShortBanner) + "Name of BD game: Crystal Depths.\n" +
                           "Processing BDCFF caves " + Numbers(16) + ".\n" +
                           "Creating pics of caves " + Numbers(16) + ".\n" +
                           "Writing HTML file... Done.\n");
  const std::string log = dir.Read(kLogName);
  EXPECT_NE(log.find("BDCFF file crystal_depths.bd read. There are 16 caves in 1 levels "
                     "processed.\nBMP pics created.\nHTML output file written.\n"),
            std::string::npos)
      << log;
  std::set<std::string> expected = {kLogName,
                                    "crystal_depths.bd",
                                    "crystal_depths.html",
                                    "graphics_original.txt",
                                    "html_structure.txt",
                                    "preferences.txt"};
  for (int cave = 1; cave <= 16; ++cave) {
    const std::string picture = std::string("crystal_depths_cave") + (cave < 10 ? "0" : "") +
                                std::to_string(cave) + "_level1.bmp";
    expected.insert(picture);
    ExpectDefaultPicture(dir, picture);
  }
  EXPECT_EQ(Listing(dir), expected);
  const std::string page = dir.Read("crystal_depths.html");
  EXPECT_NE(page.find("crystal_depths_cave16_level1.bmp"), std::string::npos);
  EXPECT_TRUE(EndsWith(page, "</html>\n"));
}

TEST(WholeRunTest, ExampleGameFromAFolder) {
  // The pictures and the page land in the cave file's folder, a "." in the folder's name
  // included, and the page names every picture as it lies beside it.
  const struct {
    const char* folder;
    const char* argument;
  } cases[] = {
      {"caves", "caves/demo.bd"},
      {"my.caves", "./my.caves/demo.bd"},
      {"a/b.c", "a/b.c/demo.bd"},
  };
  for (const auto& c : cases) {
    WorkDir dir;
    dir.CopyResources();
    const std::string folder = c.folder;
    dir.CopyFromSource("examples/crystal_depths.bd", folder + "/demo.bd");
    RunResult r = dir.Run({c.argument});
    EXPECT_EQ(r.status, 0) << c.argument;
    EXPECT_EQ(r.console.find("Warning"), std::string::npos) << r.console;
    const std::string page = dir.Read(folder + "/demo.html");
    std::set<std::string> named;  // every picture the page names, as it names it
    for (size_t at = page.find("src=\""); at != std::string::npos;
         at = page.find("src=\"", at + 1)) {
      const size_t start = at + 5;
      named.insert(page.substr(start, page.find('"', start) - start));
    }
    EXPECT_EQ(named.size(), 16u) << c.argument;
    for (const std::string& picture : named) {
      ExpectDefaultPicture(dir, folder + "/" + picture);
    }
    EXPECT_EQ(named.count("demo_cave01_level1.bmp"), 1u) << c.argument;
    // Nothing beside the inputs in the working directory but the log.
    EXPECT_EQ(Listing(dir).count(kLogName), 1u);
    EXPECT_EQ(Listing(dir).size(), 5u) << c.argument;
  }
}

TEST(WholeRunTest, ExampleGameInEveryLevel) {
  // The example's random-filled caves (3, 12 and 14) have their own seed in each level, so
  // their five pictures differ; every other cave looks the same in all levels.
  WorkDir dir;
  dir.CopyResources();
  dir.Write("preferences.txt", "ConvertAllLevels=on\nMakeHTML=off\n");
  dir.CopyFromSource("examples/crystal_depths.bd", "crystal_depths.bd");
  RunResult r = dir.Run({"crystal_depths.bd"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console.find("Warning"), std::string::npos) << r.console;
  EXPECT_EQ(Listing(dir).size(), 5u + 16 * 5);  // four inputs, the log, the pictures
  for (int cave = 1; cave <= 16; ++cave) {
    std::set<std::string> pictures;
    for (int level = 1; level <= 5; ++level) {
      pictures.insert(dir.Read(std::string("crystal_depths_cave") + (cave < 10 ? "0" : "") +
                               std::to_string(cave) + "_level" + std::to_string(level) + ".bmp"));
    }
    const bool random = cave == 3 || cave == 12 || cave == 14;
    EXPECT_EQ(pictures.size(), random ? 5u : 1u) << "cave " << cave;
  }
}

}  // namespace
}  // namespace cavalith_e2e
