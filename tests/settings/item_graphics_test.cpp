// Item graphics file: sections in order, headers, rows, errors 0, 1 and 6, the log line.
#include "settings/item_graphics.h"

#include <string>

#include "base/text_files.h"
#include "test_support.h"

namespace cavalith {
namespace {

// Row r of item i: a digit pattern that differs per item and per row, so a row read into the
// wrong item or in the wrong order shows.
std::string PatternRow(int item, int row) {
  std::string text;
  for (int column = 0; column < 16; ++column) {
    // The remainder keeps each character within 0 to 4. Row 4 of item 3 starts with (3 + 8 + 0) %
    // 5 = 1, then 12 % 5 = 2, then 15 % 5 = 0, so "120".
    text += static_cast<char>('0' + (item + 2 * row + column * column) % 5);
  }
  return text;
}

// The sixteen rows are joined without line ends into 256 characters, the form in which a table
// entry is compared.
std::string PatternPicture(int item) {
  std::string picture;
  for (int row = 0; row < 16; ++row) picture += PatternRow(item, row);
  return picture;
}

// header_tail replaces the closing bracket and whatever follows it on the header line.
std::string Section(int item, const std::string& header_tail = "]") {
  std::string text = std::string("[") + ItemDisplayName[item] + header_tail + "\n";
  for (int row = 0; row < 16; ++row) text += PatternRow(item, row) + "\n";
  return text;
}

// A well-formed file: a comment head, then the sections with blank lines and comments between.
std::string GoodFile() {
  std::string text = "Item pictures of the tests\n\n";
  for (int item = 0; item < 16; ++item) {
    text += Section(item);
    // Even items are followed by a blank line and odd ones by a comment, so the reader meets both
    // kinds of gap.
    text += (item % 2 == 0) ? "\n" : "; a comment line\n";
  }
  return text;
}

// Replaces the first occurrence of from in text.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  // A text that is not found fails the test here; otherwise a case could pass on a file that was
  // never changed.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ItemGraphicsTest : public CavalithTest {
 protected:
  // Writes text as the graphics file name and reads it into graphics_, with a new log; returns
  // the error code or -1.
  int ReadText(const std::string& text, const std::string& name = "graphics_original.txt") {
    WriteFile(name, text);
    OpenTestLog();
    // Emptied first because a read that throws never reaches the assignment, and the pictures of
    // an earlier case would remain.
    graphics_ = ItemGraphicsTable();
    return ErrorCodeOf([&] { graphics_ = ReadItemGraphics(name, resources_, report_); });
  }

  ItemGraphicsTable graphics_;
};

TEST_F(ItemGraphicsTest, WellFormedFileFillsEveryItemAndNamesTheFileInTheLog) {
  ASSERT_EQ(ReadText(GoodFile()), -1) << ConsoleText();
  for (int item = 0; item < 16; ++item) EXPECT_EQ(graphics_[item], PatternPicture(item)) << item;
  EXPECT_EQ(LogText(), "Graphics file graphics_original.txt read.\n");
  EXPECT_EQ(ConsoleText(), "");  // the line goes to the log alone
  // The same from text in memory.
  LineReader memory;
  // The second read goes through a LineReader on memory, with no file name or report, and must
  // give the same table.
  memory.OpenText(GoodFile());
  EXPECT_EQ(ReadItemGraphicsFrom(memory), graphics_);
}

TEST_F(ItemGraphicsTest, LogNamesTheGraphicsFileOfThePreferences) {
  ASSERT_EQ(ReadText(GoodFile(), "my art.txt"), -1);
  EXPECT_EQ(LogText(), "Graphics file my art.txt read.\n");
}

TEST_F(ItemGraphicsTest, AcceptedVariants) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::string crlf;
  for (char ch : GoodFile()) {
    // A CR goes in before every LF. The pictures must come out unchanged, so the CR must not count
    // towards the 16 characters of a row.
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  // Cut before the sixteenth header, then that section is added again without the comment line
  // after it, so pop_back removes the line end of the last row itself.
  std::string no_final_lf = GoodFile().substr(0, GoodFile().find("[Rockford Doll]"));
  no_final_lf += Section(15);
  no_final_lf.pop_back();
  // A header is accepted once it starts with "[" and the name due next; the rest of the line is
  // ignored. Before a header, lines that do not start with "[" are passed over, even if a bracket
  // follows a blank or tab.
  const Case cases[] = {
      {"header without closing bracket", Replace(GoodFile(), "[Rockford]\n", "[Rockford\n")},
      {"text after the header", Replace(GoodFile(), "[Exit]\n", "[Exit] the way out\n")},
      {"longer name that begins with the expected one",
       Replace(GoodFile(), "[Rockford]\n", "[Rockford Doll]\n")},
      {"lines with CR LF ends", crlf},
      {"last row without line end", no_final_lf},
      {"further sections after the sixteenth", GoodFile() + "[Rockford]\n[nonsense\nshort\n"},
      {"lines before the first header", "title\n\n  [not a header\n\t[nor this\n" + GoodFile()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.text), -1) << c.what << "\n" << ConsoleText();
    // The first and last items are enough to show a shift: a section taken for the wrong item
    // would move the ones after it.
    EXPECT_EQ(graphics_[0], PatternPicture(0)) << c.what;
    EXPECT_EQ(graphics_[15], PatternPicture(15)) << c.what;
  }
}

TEST_F(ItemGraphicsTest, RowCharactersOtherThanSlotDigitsAreKeptUnchanged) {
  const std::string odd_row = "09ab \t#56789Zz[]";
  // The row must be exactly 16 characters long, or the read would end in error 1 and say nothing
  // about the characters.
  ASSERT_EQ(odd_row.size(), 16u);
  // The header is part of the searched text because the row alone is not unique: row 0 of item 5
  // has the same digits as row 0 of item 0, and Replace changes the first match.
  std::string text = Replace(GoodFile(), "[Dirt]\n" + PatternRow(5, 0), "[Dirt]\n" + odd_row);
  ASSERT_EQ(ReadText(text), -1) << ConsoleText();
  EXPECT_EQ(graphics_[5].substr(0, 16), odd_row);
  EXPECT_EQ(graphics_[5].substr(16), PatternPicture(5).substr(16));
}

TEST_F(ItemGraphicsTest, Faults) {
  struct Case {
    const char* what;
    std::string text;
    int code;
  };
  std::string fifteen;
  for (int item = 0; item < 15; ++item) fifteen += Section(item);
  std::string missing_middle;
  for (int item = 0; item < 16; ++item) {
    // Without item 7, the header of item 8 turns up where item 7 is due, which is error 0.
    if (item != 7) missing_middle += Section(item);
  }
  std::string last_short_lf = GoodFile().substr(0, GoodFile().find("[Rockford Doll]"));
  last_short_lf += "[Rockford Doll]\n";
  // Fifteen full rows, so the file ends where the sixteenth is due. The next variant drops the
  // last line end too, and the one after it stops right behind the header.
  for (int row = 0; row < 15; ++row) last_short_lf += PatternRow(15, row) + "\n";
  std::string last_short_no_lf = last_short_lf.substr(0, last_short_lf.size() - 1);
  std::string header_at_end = GoodFile().substr(0, GoodFile().find("[Rockford Doll]"));
  header_at_end += "[Rockford Doll]";
  // The sixteenth row is complete but ends in a lone CR. Without an LF the CR is no line end and
  // counts as a seventeenth character.
  std::string cr_last_row = last_short_lf + "0000000000000000\r";

  // Code 0 means the header due next was not found, code 1 that a found header is not followed by
  // sixteen rows of 16 characters. In the first case item 1 comes before item 0, and the complete
  // file after it no longer helps.
  const Case cases[] = {
      {"sections out of order", Section(1) + Section(0) + GoodFile(), 0},
      {"header in small letters", Replace(GoodFile(), "[Rockford]", "[rockford]"), 0},
      {"blank before the name", Replace(GoodFile(), "[Rockford]", "[ Rockford]"), 0},
      {"header shorter than the name", Replace(GoodFile(), "[Boulder]", "[Bould"), 0},
      {"empty file", "", 0},
      {"comments only", "one\ntwo\n", 0},
      {"fifteen sections", fifteen, 0},
      {"a section missing in the middle", missing_middle, 0},
      {"blank line between header and rows", Replace(GoodFile(), "[Diamond]\n", "[Diamond]\n\n"),
       1},
      {"comment line between header and rows",
       Replace(GoodFile(), "[Diamond]\n", "[Diamond]\n; rows follow\n"), 1},
      {"row of 15 characters",
       Replace(GoodFile(), PatternRow(3, 4) + "\n", PatternRow(3, 4).substr(1) + "\n"), 1},
      {"row of 17 characters",
       Replace(GoodFile(), PatternRow(3, 4) + "\n", PatternRow(3, 4) + "0\n"), 1},
      {"last section short, with line end", last_short_lf, 1},
      {"last section short, without line end", last_short_no_lf, 1},
      {"header on the last line without line end", header_at_end, 1},
      {"last row ends in CR without LF", cr_last_row, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadText(c.text), c.code) << c.what;
    // The log line is written only after a complete read, so a failed one must leave no trace of
    // it.
    EXPECT_EQ(LogText().find("read."), std::string::npos) << c.what;
  }
}

TEST_F(ItemGraphicsTest, MissingFileIsError6) {
  // The fault is caught and reported by hand below; the console then holds that one error, which
  // shows that the read printed nothing itself.
  const Fault fault =
      FaultOf([&] { ReadItemGraphics("graphics_original.txt", resources_, report_); });
  EXPECT_EQ(Number(fault.Code), 6);
  EXPECT_EQ(fault.Place.FaultFile, "graphics_original.txt");
  report_.ReportError(fault);
  EXPECT_EQ(ConsoleText(), "Error: Graphics file not found!\nPress ENTER to exit.\n");
}

TEST_F(ItemGraphicsTest, FolderOfTheNameIsError6) {
  // The name exists here but is a folder, so a test for existence alone would not give error 6.
  std::filesystem::create_directory("graphics_original.txt");
  EXPECT_EQ(ErrorCodeOf([&] { ReadItemGraphics("graphics_original.txt", resources_, report_); }),
            6);
}

}  // namespace
}  // namespace cavalith
