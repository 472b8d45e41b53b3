// HTML structure: the template cut at every "#", its markers and their errors.
#include "html/html_structure.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "report/fault.h"
#include "test_support.h"

namespace cavalith {
namespace {

// Free text with exactly eight "#", so that the ninth opens the first marker.
const std::string kOpening = "Template\n# one\n# two\n#three #four\n##six\n# seven\n# eight\n";

class HtmlStructureTest : public CavalithTest {
 protected:
  void TearDown() override {
    report_.CloseLog();  // an open file cannot be removed everywhere
    CavalithTest::TearDown();
  }

  // Reads "html_structure.txt" into structure_ as the run does; a fault is reported as the run
  // reports it. The error code, or -1 after a complete read.
  int ReadTemplate() {
    try {
      structure_ = ReadHtmlStructure(resources_, report_);
    } catch (const Fault& fault) {
      report_.ReportError(fault);
      return Number(fault.Code);
    }
    return -1;
  }

  // Reads text as "html_structure.txt"; returns the error code, or -1 after a complete read.
  int Read(const std::string& text) {
    WriteFile("html_structure.txt", text);
    return ReadTemplate();
  }

  HtmlStructureRecord structure_;
};

TEST_F(HtmlStructureTest, PartsHoldTheTextBetweenTheMarkers) {
  ASSERT_EQ(Read(kOpening + "#HTML-begin#\n<h1>[GameName]</h1>\n"
                            "#Caves-begin#  <p>[CaveName]</p>\n\n"
                            "#Caves-end#\n<p>[GameName]</p>\n"
                            "#HTML-end#\nnot read: # [x] #HTML-begin#\n"),
            -1);
  EXPECT_EQ(structure_.HtmlHeadPart, "\n<h1>[GameName]</h1>\n");
  EXPECT_EQ(structure_.HtmlCavePart, "  <p>[CaveName]</p>\n\n");
  EXPECT_EQ(structure_.HtmlTailPart, "\n<p>[GameName]</p>\n");
  EXPECT_EQ(ConsoleText(), "");
}

TEST_F(HtmlStructureTest, EmptyPartsAreValid) {
  ASSERT_EQ(Read(kOpening + "#HTML-begin##Caves-begin##Caves-end##HTML-end#"), -1);
  EXPECT_EQ(structure_.HtmlHeadPart, "");
  EXPECT_EQ(structure_.HtmlCavePart, "");
  EXPECT_EQ(structure_.HtmlTailPart, "");
}

TEST_F(HtmlStructureTest, EndMarkerNeedsNoClosingHash) {
  for (const char* end : {"#HTML-end", "#HTML-end#", "#HTML-end#more text\n"}) {
    structure_ = HtmlStructureRecord();
    EXPECT_EQ(Read(kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#T" + end), -1) << end;
    EXPECT_EQ(structure_.HtmlTailPart, "T") << end;
  }
}

TEST_F(HtmlStructureTest, CrLfBecomesLfAndALoneCrStays) {
  ASSERT_EQ(Read("Opening\r\n#1#2#3#4#5#6#7#8\r\n"
                 "#HTML-begin#\r\n<p>\r</p>\r\n#Caves-begin#A\r\rB\r\n"
                 "#Caves-end#\r\nT\r#HTML-end#\r\n"),
            -1);
  EXPECT_EQ(structure_.HtmlHeadPart, "\n<p>\r</p>\n");
  EXPECT_EQ(structure_.HtmlCavePart, "A\r\rB\n");
  EXPECT_EQ(structure_.HtmlTailPart, "\nT\r");
}

TEST_F(HtmlStructureTest, EightBitAndNulBytesPassUnchanged) {
  const std::string head("caf\xE9 \x00 \xFF\n", 9);
  ASSERT_EQ(Read(kOpening + "#HTML-begin#" + head + "#Caves-begin##Caves-end#\n#HTML-end#"), -1);
  EXPECT_EQ(structure_.HtmlHeadPart, head);
}

TEST_F(HtmlStructureTest, MarkerFaults) {
  const std::string body = "#Caves-begin#C#Caves-end#T#HTML-end#";
  struct Case {
    std::string text;
    int code;
  } cases[] = {
      {"", 28},
      {"no hash at all", 28},
      {"#1#2#3#4#5#6#7#8", 28},                        // the ninth read meets the end
      {"#1#2#3#4#5#6#7#8#", 28},                       // nothing after the ninth "#"
      {"#1#2#3#4#5#6#7#8#HTML-begin", 25},             // marker, then the end
      {"#1#2#3#4#5#6#7#HTML-begin#H" + body, 28},      // seven in the opening
      {"#1#2#3#4#5#6#7#8#9#HTML-begin#H" + body, 28},  // nine in the opening
      {kOpening + "# HTML-begin#H" + body, 28},
      {kOpening + "#html-begin#H" + body, 28},
      {kOpening + "#HTML-begin\n#H" + body, 28},
      {kOpening + "#HTML-begin#head, then the end", 25},
      {kOpening + "#HTML-begin#H#Caves-Begin#C#Caves-end#T#HTML-end#", 25},
      {kOpening + "#HTML-begin#H#Caves-begin#cave, then the end", 26},
      {kOpening + "#HTML-begin#H#Caves-begin#C#HTML-end#", 26},
      {kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#", 29},
      {kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#tail, then the end", 29},
      {kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#T#HTML-End#", 29},
      {kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#T#HTML-end \n", 29},
      {kOpening + "#HTML-begin#H#Caves-begin#C#Caves-end#T#", 29},
  };
  for (const Case& c : cases) {
    structure_ = HtmlStructureRecord();
    EXPECT_EQ(Read(c.text), c.code) << c.text;
  }
}

TEST_F(HtmlStructureTest, ErrorGoesToConsoleAndLog) {
  OpenTestLog();
  EXPECT_EQ(Read(kOpening + "#HTML-begin#H#Caves-begin#C"), 26);
  EXPECT_EQ(ConsoleText(),
            "Error: #Caves-end# not found in HTML structure file!\nPress ENTER to exit.\n");
  EXPECT_EQ(LogText(), "Error: #Caves-end# not found in HTML structure file!\n");
}

TEST_F(HtmlStructureTest, MissingFileIsError23) {
  EXPECT_EQ(ReadTemplate(), 23);
  EXPECT_EQ(ConsoleText(), "Error: HTML structure file not found!\nPress ENTER to exit.\n");
  std::filesystem::create_directory("html_structure.txt");
  EXPECT_EQ(ReadTemplate(), 23);
}

}  // namespace
}  // namespace cavalith
