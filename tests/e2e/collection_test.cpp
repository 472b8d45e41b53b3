// Collections: every game of `cavalith --collection NAME...` converted exactly as `cavalith NAME`
// converts it alone, whatever the number of workers; the mistakes of the arguments; an
// interrupted collection.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name below the folder -> bytes

// A game of two caves, one with a map that holds an unknown character (a warning), named name.
std::string Game(const std::string& name, const std::string& author = "Someone") {
  // The name and author are inserted unescaped, so a test can pass markup such as "<b>&</b>" and
  // look for its escaped form in the index. Two levels let ConvertAllLevels change the number of
  // pictures.
  return "[BDCFF]\n[game]\nName=" + name + "\nAuthor=" + author +
         "\nLevels=2\nCaves=2\n\n"
         "[cave]\nName=Open\nColors=Black Black Orange Gray1 White\n"
         "[objects]\nFillRect=2 2 9 6 WALL DIAMOND\nPoint=4 4 BOULDER\n[/objects]\n[/cave]\n"
         "[cave]\nName=Map\nColors=Red Green Blue\n[map]\n"
         "WWWWWWWWWW\nW..d..r..W\nW.Q.P...XW\nWWWWWWWWWW\n[/map]\n[/cave]\n"
         "[/game]\n[/BDCFF]\n";
}

// A game that ends with an error after its name.
const char kBrokenGame[] = "[BDCFF]\n[game]\nName=Broken\nCaves=1\n\n[cave]\nName=X\n";

// Every file below folder, by its name there.
Files FilesBelow(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Names relative to the folder let the files of two different work folders be compared as
    // equal maps.
    const std::string name = fs::relative(entry.path(), folder).string();
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    char buffer[65536];
    size_t got;
    while (f != nullptr && (got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
      bytes.append(buffer, got);
    }
    if (f != nullptr) std::fclose(f);
    // A file that cannot be opened is still entered, with empty bytes, so its name takes part in
    // the comparisons.
    files[name] = bytes;
  }
  return files;
}

// A fresh folder with the default resources (details off, the index template beside them), the
// preferences given (empty: the default file) and the inputs.
void Lay(const WorkDir& dir, const std::string& preferences, const Files& inputs) {
  // The order matters: the preferences replace the copied default file, and the inputs come last,
  // so an input with the name of a resource would replace that one too.
  dir.CopyResources();
  dir.CopyFromSource("resources/index_structure.txt", "index_structure.txt");
  if (!preferences.empty()) dir.Write("preferences.txt", preferences);
  for (const auto& [name, bytes] : inputs) dir.Write(name, bytes);
}

// The log of a run up to its first game: the header, the settings block, the graphics line.
size_t LogStart(const std::string& log) {
  const std::string graphics_line = "Graphics file graphics_original.txt read.\n";
  const size_t at = log.find(graphics_line);
  // Without the graphics line the result is the log's size, so substr at this position gives an
  // empty string and the comparison fails normally instead of throwing.
  return at == std::string::npos ? log.size() : at + graphics_line.size();
}

// One game's share of a collection's output. Joining the shares in the order of the games gives
// the console and log that the collection must produce.
struct SingleRun {
  std::string console;  // from the first line after the banner to its last, the wait's left out
  std::string log;      // the lines after the graphics line
  Files outputs;        // every file that is not one of the folder's before
};

// `cavalith name` alone in a fresh copy of the collection's folder.
SingleRun RunAlone(const std::string& preferences, const Files& inputs, const std::string& name) {
  WorkDir dir;
  Lay(dir, preferences, inputs);
  // Taken after the inputs are laid and before the run, so that only names new since then count as
  // outputs. A run that merely rewrote an existing file would not show up here.
  const Files before = FilesBelow(dir.path());
  const RunResult r = dir.Run({name});
  EXPECT_EQ(r.errors, "");
  SingleRun run;
  EXPECT_EQ(r.console.substr(0, std::string(kShortBanner).size()), kShortBanner);
  run.console = r.console.substr(std::string(kShortBanner).size());
  const std::string wait = "Press ENTER to exit.\n";
  // A failed single run ends by asking for ENTER, while a collection goes on to its next game
  // without that line, so it is cut off before comparing. The size test keeps the subtraction from
  // wrapping around on a short console.
  if (r.status != 0 && run.console.size() >= wait.size() &&
      run.console.compare(run.console.size() - wait.size(), wait.size(), wait) == 0) {
    run.console.resize(run.console.size() - wait.size());
  }
  const std::string log = dir.Read(kLogName);
  run.log = log.substr(LogStart(log));
  for (const auto& [file, bytes] : FilesBelow(dir.path())) {
    // The log is left out because each run has one under the same name; its lines are compared
    // separately through run.log.
    if (file != kLogName && before.count(file) == 0) run.outputs[file] = bytes;
  }
  return run;
}

struct Collected {
  RunResult result;
  std::string log;
  Files files;
};

// Console, log and all files are read into memory here, so the result stays usable after the work
// folder's object is gone.
Collected RunCollection(const std::string& preferences, const Files& inputs,
                        const std::vector<std::string>& args) {
  WorkDir dir;
  Lay(dir, preferences, inputs);
  Collected c;
  c.result = dir.Run(args);
  c.log = dir.Read(kLogName);
  c.files = FilesBelow(dir.path());
  return c;
}

// A page of the default template as a collection writes it: its own run's, with the way back to
// the index before its heading.
std::string WithIndexLink(std::string page, const std::string& file) {
  std::string way;
  for (const char ch : file) {
    if (ch == '/') way += "../";
  }
  const std::string heading = "\n  <h1>";
  const size_t at = page.find(heading);
  EXPECT_NE(at, std::string::npos) << file;
  if (at != std::string::npos) {
    page.insert(at + 3, "<nav><p><a href=\"" + way + "index.html\">All games</a></p></nav>\n  ");
  }
  return page;
}

// An empty refusal does not mean success: broken.bd and missing.bd have one too, and their errors
// are taken from their own single runs. A refused game gets no single run, since alone it would
// convert.
struct Member {
  std::string name;     // as the collection takes it
  std::string refusal;  // the detail line when the game is refused for its outputs
};

// names and games differ when a NAME is a folder: the one name "games" stands for three games.
// games must list them in the order in which the collection reports them.
struct Case {
  const char* label;
  std::string preferences;
  Files inputs;
  std::vector<std::string> names;  // the NAMEs of the collection
  std::vector<Member> games;       // the games they give, in order
  bool index;                      // an index.html is written
};

std::vector<Case> Cases() {
  const Files mixed = {
      {"alpha.bd", Game("Alpha")},           {"sub/beta.bd", Game("Beta <b>&</b>", "O'Neil")},
      {"Höhle €.bd", Game("Höhle")},         {"broken.bd", kBrokenGame},
      {"alpha.old.bd", Game("Alpha again")},
  };
  const Files folder = {
      {"games/b.bd", Game("B")},        {"games/a.bd", Game("A")},
      {"games/C.BD", Game("C")},        {"games/notes.txt", "not a cave file"},
      {"games/deeper/d.bd", Game("D")},
  };
  return {
      {"subfolder, Unicode, failing, repeated, missing",
       "",
       mixed,
       {"alpha.bd", "sub/beta.bd", "Höhle €.bd", "broken.bd", "alpha.old.bd", "missing.bd"},
       {{"alpha.bd", ""},
        {"sub/beta.bd", ""},
        {"Höhle €.bd", ""},
        {"broken.bd", ""},
        {"alpha.old.bd", "alpha.old.bd: its outputs are those of alpha.bd"},
        {"missing.bd", ""}},
       true},
      {"a folder as NAME",
       "",
       folder,
       {"games"},
       {{"games/a.bd", ""}, {"games/b.bd", ""}, {"games/C.BD", ""}, {"games/deeper/d.bd", ""}},
       true},
      {"MakeHTML off, all levels",
       "MakeHTML=off\nConvertAllLevels=on\n",
       mixed,
       {"sub/beta.bd", "alpha.bd"},
       {{"sub/beta.bd", ""}, {"alpha.bd", ""}},
       false},
      {"PNG, details on",
       "PictureFormat=png\nMessageDetails=on\nConvertAllLevels=on\n",
       mixed,
       {"broken.bd", "Höhle €.bd", "sub/beta.bd"},
       {{"broken.bd", ""}, {"Höhle €.bd", ""}, {"sub/beta.bd", ""}},
       true},
      {"a page template without the index link",
       "",
       {{"a.bd", Game("A")},
        {"sub/b.bd", Game("B")},
        {"html_structure.txt",
         "########\n#HTML-begin#<h1>[GameName]</h1>\n#Caves-begin#<p>[CaveName]</p>\n"
         "#Caves-end#</body>\n#HTML-end#\n"}},
       {"a.bd", "sub/b.bd"},
       {{"a.bd", ""}, {"sub/b.bd", ""}},
       true},
      {"a page that would be the index",
       "",
       {{"index.bd", Game("Index")}, {"zeta.bd", Game("Zeta")}},
       {"index.bd", "zeta.bd"},
       {{"index.bd", "index.bd: its page would be the index, index.html"}, {"zeta.bd", ""}},
       true},
  };
}

TEST(CollectionTest, EveryGameAsItsOwnRunWhateverTheWorkers) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"--collection"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const Collected all = RunCollection(c.preferences, c.inputs, args);
    EXPECT_EQ(all.result.errors, "");

    std::string console = kShortBanner;
    std::string log;
    std::string not_converted;  // the lines before the summary
    Files outputs;
    int converted = 0;
    for (size_t i = 0; i < c.games.size(); ++i) {
      const Member& game = c.games[i];
      SCOPED_TRACE(game.name);
      const std::string heading = "Game " + std::to_string(i + 1) + " of " +
                                  std::to_string(c.games.size()) + ": " + game.name + "\n";
      console += heading;
      log += heading;
      if (!game.refusal.empty()) {
        const std::string error = "Error: Outputs of two games would share a name!\n";
        console += error + game.refusal + "\n";
        log += error + game.refusal + "\n";
        not_converted +=
            "Not converted: " + game.name + " (Error: Outputs of two games would share a name!)\n";
        continue;
      }
      const SingleRun alone = RunAlone(c.preferences, c.inputs, game.name);
      console += alone.console;
      log += alone.log;
      const size_t error = alone.console.find("Error: ");
      if (error == std::string::npos) {
        ++converted;
      } else {
        const size_t end = alone.console.find('\n', error);
        not_converted +=
            "Not converted: " + game.name + " (" + alone.console.substr(error, end - error) + ")\n";
      }
      for (const auto& [file, bytes] : alone.outputs) {
        ASSERT_EQ(all.files.count(file), 1u) << file;
        const bool linked = c.inputs.count("html_structure.txt") == 0 && c.index &&
                            file.size() > 5 && file.compare(file.size() - 5, 5, ".html") == 0;
        const std::string expected = linked ? WithIndexLink(bytes, file) : bytes;
        EXPECT_TRUE(all.files.at(file) == expected) << file << " differs from its own run's";
        outputs[file] = bytes;
      }
    }
    const std::string summary = "Converted " + std::to_string(converted) + " of " +
                                std::to_string(c.games.size()) + " games.\n";
    EXPECT_EQ(all.result.console, console + not_converted + summary);
    EXPECT_EQ(all.log.substr(LogStart(all.log)), log + not_converted + summary);
    EXPECT_EQ(all.result.status, converted == static_cast<int>(c.games.size()) ? 0 : 1);
    // Nothing but the games' outputs, the index and the log is new.
    WorkDir fresh;
    Lay(fresh, c.preferences, c.inputs);
    for (const auto& [file, bytes] : all.files) {
      const bool known = fresh.Exists(file) || outputs.count(file) != 0 || file == kLogName ||
                         (c.index && file == "index.html");
      EXPECT_TRUE(known) << file << " written by the collection alone";
    }
    EXPECT_EQ(all.files.count("index.html"), c.index ? 1u : 0u);

    // One worker gives the same bytes: console, log, every file.
    std::vector<std::string> one = {"--collection", "--jobs", "1"};
    one.insert(one.end(), c.names.begin(), c.names.end());
    const Collected single = RunCollection(c.preferences, c.inputs, one);
    EXPECT_EQ(single.result.console, all.result.console);
    EXPECT_EQ(single.result.status, all.result.status);
    EXPECT_TRUE(single.files == all.files);
  }
}

TEST(CollectionTest, IndexListsTheConvertedGamesWithTheirPagesAndPictures) {
  const Case c = Cases()[0];
  std::vector<std::string> args = {"--collection"};
  args.insert(args.end(), c.names.begin(), c.names.end());
  const Collected all = RunCollection(c.preferences, c.inputs, args);
  const std::string& index = all.files.at("index.html");
  // The games converted, folder by folder in natural order, each with its page and first
  // picture as paths from the index, its texts escaped, its caves named.
  const std::vector<std::string> in_order = {
      "<h2 class=\"folder\">.</h2>",
      "<h3><a href=\"alpha.html\">Alpha</a></h3>",
      "Caves: <span class=\"names\">Open, Map</span>",
      "<img src=\"H%C3%B6hle%20%E2%82%AC_cave01_level1.bmp\"",
      "<h2 class=\"folder\">sub</h2>",
      "<img src=\"sub/beta_cave01_level1.bmp\"",
      "<h3><a href=\"sub/beta.html\">Beta &lt;b&gt;&amp;&lt;/b&gt;</a></h3>",
      "by <span>O&#39;Neil</span>",
  };
  size_t at = 0;
  for (const std::string& text : in_order) {
    const size_t found = index.find(text, at);
    EXPECT_NE(found, std::string::npos) << text;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(index.find("Broken"), std::string::npos);
  EXPECT_EQ(index.find("Alpha again"), std::string::npos);
  // Every page and picture it names is there.
  for (const char* file : {"alpha.html", "sub/beta.html", "sub/beta_cave01_level1.bmp",
                           "Höhle €.html", "Höhle €_cave01_level1.bmp"}) {
    EXPECT_EQ(all.files.count(file), 1u) << file;
  }
}

TEST(CollectionTest, UnknownIndexKeywordIsWarnedAtItsLineOncePerGame) {
  WorkDir dir;
  Lay(dir, "MessageDetails=on\n", {{"a.bd", Game("A")}, {"b.bd", Game("B")}});
  dir.Write("index_structure.txt",
            "########\n#HTML-begin#[Nope]\n#Caves-begin#<p>[GameNumber] [Caves] [Levels]\n"
            "[Gamename]</p>\n#Caves-end#end\n#HTML-end#\n");
  const RunResult r = dir.Run({"--collection", "a.bd", "b.bd"});
  EXPECT_EQ(r.status, 0);
  const std::string warning = "Warning: Unknown command string in HTML structure file!\n";
  const std::string expected_end =
      "Writing HTML file... Done.\n" + warning +
      "index_structure.txt:2: \"[Nope]\" is no keyword\n" + warning +
      "index_structure.txt:4: \"[Gamename]\" is no keyword\n" + warning +
      "index_structure.txt:4: \"[Gamename]\" is no keyword\n" + "Converted 2 of 2 games.\n";
  ASSERT_GE(r.console.size(), expected_end.size());
  EXPECT_EQ(r.console.substr(r.console.size() - expected_end.size()), expected_end);
  // The text before #HTML-begin# is dropped and an unknown keyword leaves nothing behind, though
  // its line end stays. "1 2 2" is game number 1 with 2 caves and 2 levels.
  EXPECT_EQ(dir.Read("index.html"), "\n<p>1 2 2\n</p>\n<p>2 2 2\n</p>\nend\n");
}

TEST(CollectionTest, MistakenArgumentsShowTheUsageAndTouchNothing) {
  const std::vector<std::vector<std::string>> mistakes = {
      {"--collection"},
      {"--collection", "--jobs", "2"},
      {"--collection", "--jobs", "0", "a.bd"},
      {"--collection", "--jobs", "-1", "a.bd"},
      {"--collection", "--jobs", "two", "a.bd"},
      {"--collection", "--jobs", "1.5", "a.bd"},
      {"--collection", "--jobs"},
      {"--collection", "--out"},
      {"--collection", "--out", "site"},
      {"--collection", "--out", "", "a.bd"},
      {"--out", "site", "--collection", "--jobs", "0", "a.bd"},
  };
  for (const std::vector<std::string>& args : mistakes) {
    SCOPED_TRACE(args.size() > 2 ? args[2] : std::to_string(args.size()));
    WorkDir dir;
    Lay(dir, "", {{"a.bd", Game("A")}});
    const RunResult r = dir.Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.console.rfind("Usage: cavalith --collection [--jobs N] [--out DIR] NAME...\n", 0),
              0u)
        << r.console;
    EXPECT_FALSE(dir.Exists(kLogName));
    EXPECT_FALSE(dir.Exists("a.html"));
  }
}

// The "Game K of M: NAME" lines of a console, their NAMEs in order.
std::vector<std::string> GamesOf(const std::string& console) {
  std::vector<std::string> games;
  for (size_t at = console.find("\nGame "); at != std::string::npos;
       at = console.find("\nGame ", at + 1)) {
    const size_t name = console.find(": ", at);
    games.push_back(console.substr(name + 2, console.find('\n', name) - name - 2));
  }
  return games;
}

TEST(CollectionTest, FolderTreesGiveTheirGamesInNaturalOrderAndOutGivesTheSameBytes) {
  struct Tree {
    const char* label;
    Files inputs;
    std::vector<std::string> names;
    std::vector<std::string> games;  // in the order converted
    int converted;
  };
  const std::vector<Tree> trees = {
      {"depth 1, natural order",
       {{"games/g10.bd", Game("G10")}, {"games/g2.bd", Game("G2")}, {"games/G1.bd", Game("G1")}},
       {"games"},
       {"games/G1.bd", "games/g2.bd", "games/g10.bd"},
       3},
      {"depth 3, a hidden folder, an empty folder",
       {{"tree/a/b/c/deep.bd", Game("Deep")},
        {"tree/a/x.bd", Game("X")},
        {"tree/.hidden/h.bd", Game("Hidden")},
        {"tree/empty/notes.txt", "no cave file"},
        {"tree/top.bd", Game("Top")},
        {"tree/a/b/mid.bd", Game("Mid")}},
       {"tree/"},
       {"tree/top.bd", "tree/a/x.bd", "tree/a/b/mid.bd", "tree/a/b/c/deep.bd"},
       4},
      {"a broken game, a Unicode folder, a file beside the folder",
       {{"spiele/Höhle €/eins.bd", Game("Eins")},
        {"spiele/kaputt.bd", kBrokenGame},
        {"alone.bd", Game("Alone")}},
       {"alone.bd", "spiele"},
       {"alone.bd", "spiele/kaputt.bd", "spiele/Höhle €/eins.bd"},
       2},
  };
  for (const Tree& tree : trees) {
    SCOPED_TRACE(tree.label);
    std::vector<std::string> args = {"--collection"};
    args.insert(args.end(), tree.names.begin(), tree.names.end());
    const Collected beside = RunCollection("", tree.inputs, args);
    args.insert(args.begin() + 1, {"--out", "site"});
    const Collected under = RunCollection("", tree.inputs, args);

    EXPECT_EQ(GamesOf(beside.result.console), tree.games);
    const std::string summary = "Converted " + std::to_string(tree.converted) + " of " +
                                std::to_string(tree.games.size()) + " games.\n";
    ASSERT_GE(beside.result.console.size(), summary.size());
    EXPECT_EQ(beside.result.console.substr(beside.result.console.size() - summary.size()), summary);
    EXPECT_EQ(beside.result.status, tree.converted == static_cast<int>(tree.games.size()) ? 0 : 1);
    // Under --out the same run: console, log, status, and every output byte for byte under the
    // folder, nothing new beside the inputs.
    EXPECT_EQ(under.result.console, beside.result.console);
    EXPECT_EQ(under.log, beside.log);
    EXPECT_EQ(under.result.status, beside.result.status);
    WorkDir fresh;
    Lay(fresh, "", tree.inputs);
    Files made;
    for (const auto& [file, bytes] : beside.files) {
      if (!fresh.Exists(file) && file != kLogName) made[file] = bytes;
    }
    EXPECT_EQ(made.count("index.html"), 1u);
    Files made_under;
    for (const auto& [file, bytes] : under.files) {
      if (fresh.Exists(file) || file == kLogName) continue;
      EXPECT_EQ(file.rfind("site/", 0), 0u) << file << " made beside the inputs";
      made_under[file.substr(5)] = bytes;
    }
    EXPECT_TRUE(made_under == made)
        << made_under.size() << " files under site, " << made.size() << " beside the games";
  }
}

TEST(CollectionTest, OutFolderOfASingleRunHoldsItsOutputsAlone) {
  const Files inputs = {{"games/a/x.bd", Game("X")}};
  const Collected beside = RunCollection("", inputs, {"games/a/x.bd"});
  const Collected under = RunCollection("", inputs, {"--out", "site/new", "games/a/x.bd"});
  EXPECT_EQ(under.result.status, 0);
  EXPECT_EQ(under.result.console, beside.result.console);
  EXPECT_EQ(under.log, beside.log);
  size_t outputs = 0;
  for (const auto& [file, bytes] : beside.files) {
    if (inputs.count(file) != 0 || file.rfind("games/", 0) != 0) continue;
    ++outputs;
    ASSERT_EQ(under.files.count("site/new/" + file), 1u) << file;
    EXPECT_TRUE(under.files.at("site/new/" + file) == bytes) << file;
  }
  EXPECT_EQ(outputs, 3u);  // two pictures and the page
  EXPECT_EQ(under.files.size(), beside.files.size());
  // A folder that cannot be made: the picture's error, at the folder, and nothing made.
  WorkDir dir;
  Lay(dir, "MessageDetails=on\n", inputs);
  dir.Write("site", "a file");
  const RunResult r = dir.Run({"--out", "site", "games/a/x.bd"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("Error: Creation of BMP pic failed!\nsite: "), std::string::npos)
      << r.console;
  EXPECT_EQ(dir.Read("site"), "a file");
  // No cave file after the folder: the usage, and nothing made.
  const RunResult usage = dir.Run({"--out", "site"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.console.rfind("Usage: cavalith [CAVE-FILE]\n", 0), 0u);
}

TEST(CollectionTest, NameWithoutCaveFileIsSaidAndNothingIsWritten) {
  WorkDir dir;
  Lay(dir, "", {{"a.bd", Game("A")}, {"empty/.hidden/h.bd", Game("H")}, {"empty/x.txt", "x"}});
  const RunResult r = dir.Run({"--collection", "a.bd", "empty"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.console, "No cave file (.bd) in empty.\n");
  EXPECT_FALSE(dir.Exists(kLogName));
  EXPECT_FALSE(dir.Exists("a.html"));
  EXPECT_FALSE(dir.Exists("index.html"));
}

TEST(CollectionTest, PipeInAFolderIsNotConvertedAndNeverOpened) {
  WorkDir dir;
  Lay(dir, "", {{"games/a.bd", Game("A")}, {"games/c.bd", Game("C")}});
  // A pipe that nobody writes: opening it for reading would wait for ever.
  ASSERT_EQ(mkfifo((dir.path() / "games/b.bd").c_str(), 0600), 0);
  const RunResult r = dir.Run({"--collection", "games"}, "", 30);
  EXPECT_EQ(r.status, 1);
  const std::string refused =
      "Game 2 of 3: games/b.bd\nError: Input file not found!\n"
      "games/b.bd: is a pipe, a socket or a device, not a cave file\nGame 3 of 3: games/c.bd\n";
  EXPECT_NE(r.console.find(refused), std::string::npos) << r.console;
  const std::string end =
      "Not converted: games/b.bd (Error: Input file not found!)\nConverted 2 of 3 games.\n";
  ASSERT_GE(r.console.size(), end.size());
  EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
  EXPECT_TRUE(dir.Exists("games/a.html"));
  EXPECT_TRUE(dir.Exists("games/c.html"));
  EXPECT_FALSE(dir.Exists("games/b.html"));
}

TEST(CollectionTest, FileNamedAsTheOptionIsACaveFile) {
  WorkDir dir;
  Lay(dir, "", {{"--collection", Game("Option")}});
  // The first argument names an existing file, so this is an ordinary run on that file. more.bd
  // does not exist, yet the run succeeds, and no index is written.
  const RunResult r = dir.Run({"--collection", "more.bd"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find("Name of BD game: Option.\n"), std::string::npos);
  EXPECT_TRUE(dir.Exists("--collection.html"));
  EXPECT_FALSE(dir.Exists("index.html"));
}

TEST(CollectionTest, ResourceFileErrorEndsTheWholeRunWithItsWait) {
  WorkDir dir;
  Lay(dir, "MakeHTML=maybe\n", {{"a.bd", Game("A")}});
  const RunResult r = dir.Run({"--collection", "a.bd"});
  EXPECT_EQ(r.status, 1);
  // Unlike an error within one game, this one ends with the wait for ENTER and without a
  // "Converted" summary. Comparing the whole console proves that no game was begun.
  EXPECT_EQ(r.console, std::string(kShortBanner) +
                           "Error: Preferences: MakeHTML must be \"off\" or \"on\"!\n"
                           "Press ENTER to exit.\n");
  EXPECT_FALSE(dir.Exists("a.html"));
}

TEST(CollectionTest, GameThatRunsOutOfMemoryEndsAloneAndTheNextConverts) {
  const std::string sanitizer = ProgramSanitizer();
  if (!sanitizer.empty()) GTEST_SKIP() << "built with " << sanitizer << ": no memory limit";
  WorkDir dir;
  Lay(dir, "MessageDetails=on\n", {{"a.bd", Game("A")}, {"b.bd", Game("B")}});
  // The endless /dev/zero between them, one game at a time under a limit of 128 MB.
  const int pid = dir.Start({"--collection", "--jobs", "1", "a.bd", "/dev/zero", "b.bd"}, "", -1,
                            int64_t{128} << 20);
  const RunResult r = dir.Wait(pid, 60);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errors, "");
  const std::string error =
      "Creating pics of caves  1 2.\nWriting HTML file... Done.\nGame 2 of 3: /dev/zero\n"
      "Error: Out of memory!\n/dev/zero:1: not enough memory for the run\n"
      "Game 3 of 3: b.bd\nName of BD game: B.\n";
  EXPECT_NE(r.console.find(error), std::string::npos) << r.console;
  const std::string end =
      "Not converted: /dev/zero (Error: Out of memory!)\nConverted 2 of 3 games.\n";
  ASSERT_GE(r.console.size(), end.size());
  EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
  EXPECT_TRUE(dir.Exists("a.html"));
  EXPECT_TRUE(dir.Exists("b.html"));
  EXPECT_NE(dir.Read("index.html").find("<a href=\"b.html\">B</a>"), std::string::npos);
}

// The messages of later games, held behind a first game that takes its time (a pipe that gives
// its cave file only later), stay within the run's bound: under a memory limit that all of them
// together would pass, every game converts and the run ends as it should, by no signal.
TEST(CollectionTest, HeldMessagesStayBoundedBehindASlowGame) {
  const std::string sanitizer = ProgramSanitizer();
  if (!sanitizer.empty()) GTEST_SKIP() << "built with " << sanitizer << ": no memory limit";
  WorkDir dir;
  Lay(dir, "MakeHTML=off\nBorderWidth=-175\n", {});
  // Games whose cave draws 10,000 points of an unknown item: as many warnings as a game shows,
  // about 1.1 MB of console and log text each, 220 MB for the two hundred.
  std::string noisy =
      "[BDCFF]\n[game]\nName=Noisy\nLevels=1\nCaves=1\n\n[cave]\nName=N\n"
      "Colors=Black Gray1 Brown Red White\n[objects]\n";
  for (int point = 0; point < 10000; ++point) noisy += "Point=1 1 FOO\n";
  noisy += "[/objects]\n[/cave]\n[/game]\n[/BDCFF]\n";
  constexpr int kNoisy = 200;
  // Four at once: the printing thread waits in the first game, three workers convert the others.
  std::vector<std::string> args = {"--collection", "--jobs", "4", "first.bd"};
  for (int game = 0; game < kNoisy; ++game) {
    args.push_back("noisy" + std::to_string(game) + ".bd");
    dir.Write(args.back(), noisy);
  }
  const fs::path first = dir.path() / "first.bd";
  ASSERT_EQ(mkfifo(first.c_str(), 0666), 0);
  // The limit counts address space, of which each thread's own heap would reserve 64 MB.
  setenv("MALLOC_ARENA_MAX", "1", 1);
  const int pid = dir.Start(args, "", -1, int64_t{200} << 20);
  unsetenv("MALLOC_ARENA_MAX");
  // The first game's file is opened once something writes into the pipe: until then the others
  // are converted, as far as the bound lets them, and held.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  {
    std::ofstream pipe(first, std::ios::binary);
    pipe << Game("First");
  }
  const RunResult r = dir.Wait(pid, 120);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.status, 0);
  const std::string end = "Converted 201 of 201 games.\n";
  ASSERT_GE(r.console.size(), end.size());
  EXPECT_EQ(r.console.substr(r.console.size() - end.size()), end);
}

TEST(CollectionTest, InterruptedCollectionLeavesNoTemporaryFileAndEveryPictureWhole) {
  // Pictures of 90 MB, so that the writing of one takes a while; three games side by side.
  const std::string large = "ConvertAllLevels=on\nBorderWidth=2500\nMakeHTML=off\n";
  const Files games = {
      {"one.bd", kThreeLevels}, {"two.bd", kThreeLevels}, {"three.bd", kThreeLevels}};
  WorkDir dir;
  Lay(dir, large, games);
  const std::vector<std::string> args = {"--collection", "--jobs", "3",
                                         "one.bd",       "two.bd", "three.bd"};
  // A complete first run gives every picture an earlier version, so after the interruption each
  // name must hold either the old picture or a whole new one.
  ASSERT_EQ(dir.Run(args, "", 120).status, 0);
  std::vector<std::string> pictures;
  for (const char* game : {"one", "two", "three"}) {
    for (int level = 1; level <= 3; ++level) {
      pictures.push_back(std::string(game) + "_cave01_level" + std::to_string(level) + ".bmp");
    }
  }
  Files earlier;
  // All nine pictures stay in memory, at 90 MB each about 810 MB, to be compared after the second
  // run.
  for (const std::string& name : pictures) earlier[name] = dir.Read(name);
  // The second run differs in its colours alone; this is what lets the byte comparison below tell
  // a replaced picture from an earlier one.
  dir.Write("preferences.txt",
            large + "AlwaysUseDefaultColors=on\nDefaultColorSet=Red Green Blue Yellow White\n");

  const int pid = dir.Start(args);
  // Interrupted while pictures are written: once the first of a game is in place.
  const bool seen = AwaitReplaced(dir.path() / pictures[0]);
  kill(pid, SIGINT);
  const RunResult r = dir.Wait(pid, 120);
  // Checked after the signal and the wait, so that a failure here leaves no program running in the
  // background.
  ASSERT_TRUE(seen);
  // The program must end by the signal itself, not by an exit status of its own, so that its
  // caller can see that it was interrupted.
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
  int replaced = 0;
  for (const std::string& name : pictures) {
    const std::string now = dir.Read(name);
    ExpectCompletePicture(now, name);
    if (!(now == earlier[name])) ++replaced;
  }
  // At least one, since the signal was held back until the first picture was replaced. Fewer than
  // nine, since with all replaced the signal would have come too late to interrupt any writing.
  EXPECT_GE(replaced, 1);
  EXPECT_LT(replaced, static_cast<int>(pictures.size()));  // ended before the last
}

}  // namespace
}  // namespace cavalith_e2e
