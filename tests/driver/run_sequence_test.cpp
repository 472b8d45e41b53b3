// Run sequence: the base name, the banners and the question.
#include "driver/run_sequence.h"

#include "driver/messages.h"
#include "test_support.h"

namespace cavalith {
namespace {

class RunSequenceTest : public CavalithTest {};

TEST_F(RunSequenceTest, DeriveBaseName) {
  const struct {
    const char* input;
    const char* base;
  } cases[] = {
      {"levels.bd", "levels"},
      {"caves\\levels.bd", "caves\\levels"},
      {"caves/levels.bd", "caves/levels"},
      {"levels", "levels"},
      {"demo.old.bd", "demo"},
      {"..\\levels.bd", ""},
      {"./levels.bd", ""},
      {"", ""},
      {"name with blanks .bd", "name with blanks "},
  };
  for (const auto& c : cases) {
    InputFileName = c.input;
    DeriveBaseName();
    EXPECT_EQ(BaseName, c.base) << c.input;
  }
}

TEST_F(RunSequenceTest, Banners) {
  ShowBanner(true);
  EXPECT_EQ(console_,
            "\nCavalith v 1.2                          \n========================================\n\n");
  console_.clear();
  ShowBanner(false);
  EXPECT_EQ(console_,
            "***********************************************\n"
            "*                                             *\n"
            "*                  Cavalith                   *\n"
            "*                    v 1.2                    *\n"
            "*                                             *\n"
            "*                  July 2007                  *\n"
            "*                                             *\n"
            "***********************************************\n"
            "\n");
}

TEST_F(RunSequenceTest, QuestionKeepsTheWholeLine) {
  SetConsoleInput("  my game.bd \r\nrest\n");
  PromptInputFileName();
  EXPECT_EQ(console_, "Enter name of the input file:\n>> ");
  EXPECT_EQ(InputFileName, "  my game.bd ");
}

TEST_F(RunSequenceTest, QuestionAtEndOfInputGivesEmptyName) {
  PromptInputFileName();
  EXPECT_EQ(InputFileName, "");
  PromptExit();
  EXPECT_EQ(console_, "Enter name of the input file:\n>> Press ENTER to exit.\n");
}

}  // namespace
}  // namespace cavalith
