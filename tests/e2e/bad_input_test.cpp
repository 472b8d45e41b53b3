// Runs of the binary on hostile inputs made by hand: binary files, huge lines, NUL bytes, huge
// counts and coordinates, broken templates and odd file names. Every one must end as the
// program says it does, a complete run or its error with status 1, never a crash or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

using namespace std::string_literals;

constexpr int kTimeoutSeconds = 20;  // generous for sanitizer builds; a hang ends with -1
constexpr size_t kFiftyMegabytes = size_t{50} << 20;

const std::string kColors = "Colors=Black Black Brown LightRed White\n";

// A cave file: the game block (name Bad, the given counts) and the caves' text.
std::string Game(const std::string& counts, const std::string& caves) {
  return "[BDCFF]\n[game]\nName=Bad\n" + counts + "\n" + caves + "[/game]\n[/BDCFF]\n";
}

// One cave drawn by the given objects commands.
std::string ObjectsCave(const std::string& commands) {
  return "[cave]\n" + kColors + "[objects]\n" + commands + "[/objects]\n[/cave]\n";
}

// One cave given by the map lines.
std::string MapCave(const std::string& rows) {
  return "[cave]\n" + kColors + "[map]\n" + rows + "[/map]\n[/cave]\n";
}

// Bytes of every value 0..255 in a scrambled order, line feeds, CRs and NULs among them.
std::string BinaryBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

// " 1 2 ... count".
std::string Numbers(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text.append(" ").append(std::to_string(n));
  return text;
}

std::string ErrorLines(const std::string& text) {
  return "Error: " + text + "\nPress ENTER to exit.\n";
}

std::string Repeated(const std::string& line, int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += line;
  return text;
}

const std::string kName = "Name of BD game: Bad.\n";
const std::string kPicsOfOne = "Creating pics of caves  1.\n";
const std::string kPage = "Writing HTML file... Done.\n";

// The console of a complete run of a game named Bad with one cave.
std::string OneCaveRun() {
  return kShortBanner + kName + "Processing BDCFF caves  1.\n" + kPicsOfOne + kPage;
}

struct BadInput {
  std::string what;
  // Writes the inputs into the directory, which holds the default resources already.
  std::function<void(const WorkDir&)> prepare;
  std::vector<std::string> args;
  std::string input;  // standard input
  int status;
  std::string console;  // the whole console of the run
  // Further checks of the files the run left; may be empty.
  std::function<void(const WorkDir&)> check;
};

// Writes game.bd.
std::function<void(const WorkDir&)> CaveFile(std::string text) {
  return [text](const WorkDir& dir) { dir.Write("game.bd", text); };
}

// Writes game.bd and one more input file.
std::function<void(const WorkDir&)> CaveFileAnd(std::string text, std::string name,
                                                std::string content) {
  return [=](const WorkDir& dir) {
    dir.Write("game.bd", text);
    dir.Write(name, content);
  };
}

const std::string kOneCave = Game("Levels=1\nCaves=1\n", ObjectsCave(""));

void ExpectFileSize(const WorkDir& dir, const std::string& name, size_t size) {
  ASSERT_TRUE(dir.Exists(name)) << name;
  EXPECT_EQ(dir.Read(name).size(), size) << name;
}

// A picture of the default size whose every pixel, frame and cells alike, is the colour
// blue, green, red.
void ExpectOneColourPicture(const WorkDir& dir, const std::string& name, const char* bgr) {
  const std::string bytes = dir.Read(name);
  ASSERT_EQ(bytes.size(), 54u + 648 * 3 * 360) << name;
  size_t other = 0;
  for (size_t at = 54; at < bytes.size(); at += 3) {
    if (bytes.compare(at, 3, bgr, 3) != 0) ++other;
  }
  EXPECT_EQ(other, 0u) << name << ": pixels of another colour";
}

std::vector<BadInput> BadInputs() {
  const std::string huge_commands =
      "Point=2000000000 2000000000 WALL\n"
      "Point=-2000000000 -2000000000 WALL\n"
      "Point=2147483648 -2147483648 WALL\n"
      "Line=-2000000000 -2000000000 2000000000 2000000000 WALL\n"
      "Line=2000000000 -2000000000 -2000000000 2000000000 WALL\n"
      "Line=-2000000000 5 2000000000 5 BOULDER\n"
      "Line=7 2000000000 7 -2000000000 DIAMOND\n"
      "Rectangle=-2000000000 -2000000000 2000000000 2000000000 WALL\n"
      "Rectangle=-2000000000 3 2000000000 2000000000 WALL\n"
      "FillRect=-2000000000 -2000000000 2000000000 2000000000 WALL DIRT\n"
      "FillRect=-2147483648 -2147483648 2147483648 2147483648 WALL\n"
      "Raster=-2000000000 -2000000000 2000000000 2000000000 1 1 DIAMOND\n"
      "Raster=2000000000 2000000000 2000000000 2000000000 -1 -1 DIAMOND\n"
      "Raster=-2000000000 2000000000 2 2 2000000000 -2000000000 DIAMOND\n"
      "Add=2000000000 -2000000000 DIRT WALL\n"
      "Add=-2000000000 2000000000 DIRT WALL\n";
  const std::string raster_commands =
      "Raster=5 5 2000000000 2000000000 0 0 DIAMOND\n"
      "Raster=0 0 2000000000 2000000000 1 1 BOULDER\n"
      "Raster=39 21 2000000000 2000000000 -1 -1 WALL\n"
      "Raster=0 21 2000000000 2000000000 1 -1 DIRT\n"
      "Raster=3 3 2000000000 2000000000 0 1 SPACE\n"
      "Raster=3 3 2000000000 2000000000 -1 0 SPACE\n"
      "Raster=-5 -5 2000000000 2000000000 0 0 DIAMOND\n"
      "Raster=5 5 -2000000000 2000000000 1 1 DIAMOND\n";
  const std::string nine_graphics = [] {
    const char* names[] = {"Rockford",    "Exit",       "Hidden Exit",  "Titanium Wall",
                           "Empty Space", "Dirt",       "Boulder",      "Diamond",
                           "Wall",        "Magic Wall", "Growing Wall", "Firefly",
                           "Butterfly",   "Amoeba",     "Slime",        "Rockford Doll"};
    std::string text;
    for (const char* name : names) text += "["s + name + "]\n" + Repeated("9999999999999999\n", 16);
    return text;
  }();
  const std::string game_with_nul_keys =
      "[BDCFF]\n[game]\nNa\0me=Hidden\nName=Nul\0Game\nLev\0els=3\nLevels=2\nCaves=1\n\n"
      "[cave]\nCol\0ors=Red\n"s +
      kColors + "[map]\nW\0W\n\0\n[/map]\n[/cave]\n[/game]\n[/BDCFF]\n"s;
  const std::string warning_4 = "Warning: Unknown item in objects! Empty Space inserted.\n";
  const std::string two_caves = Game("Levels=1\nCaves=2\n", ObjectsCave("") + ObjectsCave(""));
  const std::string template_head = "# # # # # # # # #HTML-begin#";

  return {
      // A binary file as each input.
      {"binary cave file",
       CaveFile(BinaryBytes(1 << 20, 1)),
       {"game.bd"},
       "",
       1,
       kShortBanner + ErrorLines("[BDCFF] tag not found!"),
       {}},
      {"binary preferences file",
       CaveFileAnd(kOneCave, "preferences.txt", BinaryBytes(1 << 16, 2)),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       {}},
      {"binary graphics file",
       CaveFileAnd(kOneCave, "graphics_original.txt", BinaryBytes(1 << 16, 3)),
       {"game.bd"},
       "",
       1,
       kShortBanner + ErrorLines("Item not found in graphics file!"),
       {}},
      {"binary template",
       CaveFileAnd(kOneCave, "html_structure.txt", BinaryBytes(1 << 16, 4)),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\n" + kPicsOfOne +
           ErrorLines("#HTML-begin# not found in HTML structure file!"),
       {}},

      // One line of 50 MB: skipped before the file tag, a map row, a number, a comment.
      {"50 MB line before the file tag",
       CaveFile(std::string(kFiftyMegabytes, 'x') + "\n" + kOneCave),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       {}},
      {"50 MB line without a line end",
       CaveFile(std::string(kFiftyMegabytes, '[')),
       {"game.bd"},
       "",
       1,
       kShortBanner + ErrorLines("[BDCFF] tag not found!"),
       {}},
      {"50 MB map row",
       CaveFile(Game("Levels=1\nCaves=1\n", MapCave(std::string(kFiftyMegabytes, 'd') + "\n"))),
       {"game.bd"},
       "",
       0,
       kShortBanner + kName + "Processing BDCFF caves Warning: Max. cave width of 40 exceeded!\n" +
           " 1.\n" + kPicsOfOne + kPage,
       {}},
      {"50 MB number in the preferences",
       CaveFileAnd(kOneCave, "preferences.txt",
                   "BorderWidth=" + std::string(kFiftyMegabytes, '0') + "5\n"),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       [](const WorkDir& dir) { ExpectFileSize(dir, "game_cave01.bmp", 54 + 1952 * 362); }},
      {"50 MB comment in the graphics file",
       [](const WorkDir& dir) {
         dir.Write("game.bd", kOneCave);
         dir.Write("graphics_original.txt",
                   std::string(kFiftyMegabytes, '#') + "\n" + dir.Read("graphics_original.txt"));
       },
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       {}},

      // NUL bytes: keys that hold one are no keys; in a value, a map row or an item word they
      // are characters like any other.
      {"NUL bytes in keys, values and map rows",
       CaveFile(game_with_nul_keys),
       {"game.bd"},
       "",
       0,
       kShortBanner + "Name of BD game: Nul\0Game.\n"s + "Processing BDCFF caves " +
           Repeated("Warning: Unknown item in map! Empty Space inserted.\n", 4) + " 1.\n" +
           kPicsOfOne + kPage,
       [](const WorkDir& dir) { EXPECT_TRUE(dir.Exists("game_cave01_level1.bmp")); }},
      {"NUL bytes in preference keys and values",
       CaveFileAnd(kOneCave, "preferences.txt", "Make\0HTML=off\nBorderWidth=1\0\n"s),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       [](const WorkDir& dir) { ExpectFileSize(dir, "game_cave01.bmp", 54 + 1980 * 372); }},
      {"NUL byte in an item word",
       CaveFile(Game("Levels=1\nCaves=1\n", ObjectsCave("Point=1 1 DIA\0MOND\n"s))),
       {"game.bd"},
       "",
       0,
       kShortBanner + kName + "Processing BDCFF caves " + warning_4 + " 1.\n" + kPicsOfOne + kPage,
       {}},

      // Counts past the table.
      {"200 caves",
       CaveFile(Game("Levels=1\nCaves=200\n", Repeated(ObjectsCave("Point=1 1 DIAMOND\n"), 200))),
       {"game.bd"},
       "",
       0,
       kShortBanner + kName + "Processing BDCFF caves " + Numbers(60) + ".\n" +
           "Creating pics of caves " + Numbers(60) + ".\n" + kPage,
       [](const WorkDir& dir) {
         EXPECT_TRUE(dir.Exists("game_cave60.bmp"));
         EXPECT_FALSE(dir.Exists("game_cave61.bmp"));
       }},
      {"Levels=999999999999",
       CaveFile(Game("Levels=999999999999\nCaves=1\n", ObjectsCave(""))),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       [](const WorkDir& dir) {
         EXPECT_TRUE(dir.Exists("game_cave01_level1.bmp"));
         EXPECT_FALSE(dir.Exists("game_cave01_level6.bmp"));
       }},
      {"Levels=999999999999 with every level drawn",
       CaveFileAnd(Game("Levels=999999999999\nCaves=1\n", ObjectsCave("")), "preferences.txt",
                   "ConvertAllLevels=on\n"),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       [](const WorkDir& dir) {
         EXPECT_TRUE(dir.Exists("game_cave01_level5.bmp"));
         EXPECT_FALSE(dir.Exists("game_cave01_level6.bmp"));
       }},

      // Coordinates, counts and steps of two billion: the cells in the grid are drawn at once,
      // the rest is skipped; the corner and line checks still hold.
      {"coordinates of two billion in every command",
       CaveFile(Game("Levels=5\nCaves=1\n", ObjectsCave(huge_commands))),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       {}},
      {"impossible line of two billion",
       CaveFile(Game("Levels=1\nCaves=1\n", ObjectsCave("Line=-2000000000 0 2000000000 1 WALL\n"))),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves " +
           ErrorLines("Line: impossible line definition!"),
       {}},
      {"rectangle of two billion from the wrong corner",
       CaveFile(
           Game("Levels=1\nCaves=1\n", ObjectsCave("Rectangle=2000000000 0 -2000000000 0 WALL\n"))),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves " +
           ErrorLines("Rectangle: must start with upper left corner!"),
       {}},
      {"filled rectangle of two billion from the wrong corner",
       CaveFile(
           Game("Levels=1\nCaves=1\n", ObjectsCave("FillRect=0 2000000000 0 -2000000000 WALL\n"))),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves " +
           ErrorLines("FilRect: must start with upper left corner!"),
       {}},
      {"rasters of two billion with steps 0, 1 and -1",
       CaveFile(Game("Levels=5\nCaves=1\n", ObjectsCave(raster_commands))),
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       {}},
      // An unknown word is converted for every cell drawn: where both steps are 0 the counts
      // are held to 40 and 22, so it is reported 880 times per level.
      {"raster of two billion with step 0 and an unknown word",
       CaveFile(
           Game("Levels=1\nCaves=1\n", ObjectsCave("Raster=5 5 2000000000 2000000000 0 0 ROCK\n"))),
       {"game.bd"},
       "",
       0,
       kShortBanner + kName + "Processing BDCFF caves " + Repeated(warning_4, 880) + " 1.\n" +
           kPicsOfOne + kPage,
       {}},

      // Frames of two billion pixels: too large for the picture's size field, or no picture
      // at all but its headers.
      {"BorderWidth=2000000000",
       CaveFileAnd(kOneCave, "preferences.txt", "BorderWidth=2000000000\n"),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\n" + "Creating pics of caves " +
           ErrorLines("Creation of BMP pic failed!"),
       [](const WorkDir& dir) { EXPECT_FALSE(dir.Exists("game_cave01.bmp")); }},
      {"BorderWidth=2147483648 is held to 2147483647",
       CaveFileAnd(kOneCave, "preferences.txt", "BorderWidth=2147483648\n"),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\n" + "Creating pics of caves " +
           ErrorLines("Creation of BMP pic failed!"),
       {}},
      // A picture with no pixels is no picture: the run ends before any file is created.
      {"BorderWidth=-2000000000",
       CaveFileAnd(two_caves, "preferences.txt", "BorderWidth=-2000000000\n"),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1 2.\nCreating pics of caves " +
           ErrorLines("Creation of BMP pic failed!"),
       [](const WorkDir& dir) {
         EXPECT_FALSE(dir.Exists("game_cave01.bmp"));
         EXPECT_FALSE(dir.Exists("game.html"));
       }},
      {"BorderWidth=-2147483648",
       CaveFileAnd(kOneCave, "preferences.txt", "BorderWidth=-2147483648\n"),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\nCreating pics of caves " +
           ErrorLines("Creation of BMP pic failed!"),
       [](const WorkDir& dir) { EXPECT_FALSE(dir.Exists("game_cave01.bmp")); }},

      // Broken templates.
      {"template of only #",
       CaveFileAnd(kOneCave, "html_structure.txt", "#"),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\n" + kPicsOfOne +
           ErrorLines("#HTML-begin# not found in HTML structure file!"),
       [](const WorkDir& dir) { EXPECT_FALSE(dir.Exists("game.html")); }},
      {"template of only [",
       CaveFileAnd(kOneCave, "html_structure.txt", "["),
       {"game.bd"},
       "",
       1,
       kShortBanner + kName + "Processing BDCFF caves  1.\n" + kPicsOfOne +
           ErrorLines("#HTML-begin# not found in HTML structure file!"),
       {}},
      {"[ with no ] in the head and cave parts",
       CaveFileAnd(
           two_caves, "html_structure.txt",
           template_head + "<h1>[GameName</h1>#Caves-begin#<p>[Screen#Caves-end#[#HTML-end#"),
       {"game.bd"},
       "",
       0,
       kShortBanner + kName + "Processing BDCFF caves  1 2.\nCreating pics of caves  1 2.\n" +
           "Writing HTML file... " +
           Repeated("Warning: Unknown command string in HTML structure file!\n", 3) + "Done.\n",
       [](const WorkDir& dir) {
         EXPECT_EQ(dir.Read("game.html"),
                   "<h1><br>\n<br>\n<br>\n<br>\n<p><br>\n<br>\n<p><br>\n<br>\n[");
       }},

      // Item pictures of slot characters outside 0..4 are drawn in slot 0: with Red in slot 0,
      // the frame and every cell are red.
      {"graphics file with rows of 9",
       [=](const WorkDir& dir) {
         dir.Write("game.bd", kOneCave);
         dir.Write("graphics_original.txt", nine_graphics);
         dir.Write("preferences.txt",
                   "AlwaysUseDefaultColors=on\nDefaultColorSet=Red Black Brown LightRed White\n");
       },
       {"game.bd"},
       "",
       0,
       OneCaveRun(),
       [](const WorkDir& dir) { ExpectOneColourPicture(dir, "game_cave01.bmp", "\x42\x4D\x9B"); }},

      // Names that open no cave file.
      {"empty cave file name",
       CaveFile(kOneCave),
       {""},
       "",
       1,
       kShortBanner + ErrorLines("Input file not found!"),
       {}},
      {"empty cave file name typed",
       CaveFile(kOneCave),
       {},
       "\n",
       1,
       kLongBanner + "Enter name of the input file:\n>> "s + ErrorLines("Input file not found!"),
       {}},
      {"cave file name that is a directory",
       [](const WorkDir& dir) { dir.Write("folder.bd/game.bd", kOneCave); },
       {"folder.bd"},
       "",
       1,
       kShortBanner + ErrorLines("Input file not found!"),
       {}},
      {"cave file name that is the working directory",
       CaveFile(kOneCave),
       {"."},
       "",
       1,
       kShortBanner + ErrorLines("Input file not found!"),
       {}},
  };
}

TEST(BadInputTest, EndsInACompleteRunOrItsErrorNeverACrashOrHang) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.what);
    WorkDir dir;
    dir.CopyResources();
    c.prepare(dir);
    const RunResult r = dir.Run(c.args, c.input, kTimeoutSeconds);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.console, c.console);
    if (c.check) c.check(dir);
  }
}

// How the standard streams of a run are broken.
enum class Console {
  kOutputClosed,  // started without standard output
  kInputAndOutputClosed,
  kOutputPipeGone,  // standard output a pipe whose reading end is closed
  kOutputDiskFull,  // standard output /dev/full
};

// Runs the binary on game.bd in dir with the broken console; the exit status, or -1 when it
// ended by a signal or ran past the time limit.
int RunWithConsole(const WorkDir& dir, Console console) {
  const char* binary = std::getenv("CAVALITH_BIN");
  if (binary == nullptr) return -2;
  int pipe_fds[2] = {-1, -1};
  if (console == Console::kOutputPipeGone && pipe(pipe_fds) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    switch (console) {
      case Console::kOutputClosed: close(1); break;
      case Console::kInputAndOutputClosed:
        close(0);
        close(1);
        break;
      case Console::kOutputPipeGone:
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        break;
      case Console::kOutputDiskFull: dup2(open("/dev/full", O_WRONLY), 1); break;
    }
    execl(binary, binary, "game.bd", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pipe_fds[0] >= 0) {  // the reader goes before the program writes
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  while (waitpid(pid, &wstatus, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// A console that cannot be written goes unnoticed: the run is complete, and the log holds the
// run's lines and no console text.
TEST(BadInputTest, ConsoleThatCannotBeWrittenIsNotNoticed) {
  const std::string game = Game("Levels=1\nCaves=2\n", ObjectsCave("") + ObjectsCave(""));
  std::string complete_log;
  {
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", game);
    ASSERT_EQ(dir.Run({"game.bd"}, "", kTimeoutSeconds).status, 0);
    complete_log = dir.Read("Cavalith_v1-2.log");
  }
  ASSERT_NE(complete_log.find("HTML output file written."), std::string::npos);
  const struct {
    const char* what;
    Console console;
  } cases[] = {
      {"standard output closed", Console::kOutputClosed},
      {"standard input and output closed", Console::kInputAndOutputClosed},
      {"standard output a pipe with no reader", Console::kOutputPipeGone},
      {"standard output on a full disk", Console::kOutputDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkDir dir;
    dir.CopyResources();
    dir.Write("game.bd", game);
    EXPECT_EQ(RunWithConsole(dir, c.console), 0);
    EXPECT_EQ(dir.Read("Cavalith_v1-2.log"), complete_log);
    EXPECT_TRUE(dir.Exists("game_cave02.bmp"));
    EXPECT_TRUE(dir.Exists("game.html"));
  }
}

}  // namespace
}  // namespace cavalith_e2e
