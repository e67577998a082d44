// A pattern of another rule says so, naming the rule, wherever it comes in:
// the command line, a drop, the Load dialog, the clipboard; the batch program
// names it too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/browser_script.h"
#include "tests/pattern_files_fixture.h"

namespace {

using pftest::Shows;
using pftest::Spit;

enum class Entry { CommandLine, Drop, LoadDialog, Paste };

struct RuleCase {
  const char* name;
  Entry entry;
  const char* text;
  uint8_t language;
};

const char kRleHighLife[] = "#N replicator\nx = 3, y = 1, rule = B36/S23\n3o!\n";
const char kLife105HighLife[] = "#Life 1.05\r\n#R 23/36\r\n#P 0 0\r\n***\r\n";
const char kMacrocellHighLife[] = "[M2] (a program)\n#R B36/S23\n***$\n";

class OtherRuleScenario : public pftest::Scenario {};

class OtherRule : public pftest::Scenario, public ::testing::WithParamInterface<RuleCase> {
 protected:
  AdditionsScript extra{s};
};

TEST_P(OtherRule, SaysTheRuleInsteadOfInvalidFile) {
  const RuleCase& c = GetParam();
  const CaptionText caption = RuleCaption("B36/S23");
  const std::vector<uint8_t> expected = pftest::CaptionPixels(caption, c.language);
  Spit("HIGH.LIF", c.text);
  std::vector<std::string> args;
  // The command line loads before any key; otherwise a cell of its own in
  // the field, where a load has something to replace.
  if (c.entry != Entry::CommandLine) {
    if (c.language == 1) extra.Key(scan::kRightShift);
    extra.Key(scan::kSpace);
  }
  switch (c.entry) {
    case Entry::CommandLine: args = {"HIGH.LIF"}; break;
    case Entry::Drop: extra.Drop((dir.path() / "HIGH.LIF").string()); break;
    case Entry::LoadDialog:
      extra.Key(scan::kF3);
      extra.Type("HIGH");
      extra.Key(scan::kEnter);
      break;
    case Entry::Paste:
      extra.Clipboard(c.text);
      extra.Ctrl(scan::kV);
      break;
  }
  extra.Check([&] {
    EXPECT_TRUE(pftest::ShowsPixels(s, caption, expected));
    EXPECT_FALSE(Shows(s, 26));
    EXPECT_EQ(p.commandSet, MessageCommands);
  });
  extra.Key(scan::kEnter);
  extra.Wait(3);
  extra.Check([&] {
    // A refused load leaves the field empty, as an invalid file does; a paste
    // leaves it as it was. The key that closed the box computes nothing.
    const bool kept = c.entry == Entry::Paste;
    EXPECT_EQ(p.world.population, kept ? 1 : 0);
    EXPECT_EQ(p.world.generation, 0);
    EXPECT_EQ(p.commandSet, kept ? BirthCommands : EmptyFieldCommands);
  });
  EXPECT_TRUE(extra.RunToQuit(args));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OtherRule,
    ::testing::Values(RuleCase{"command_line_rle", Entry::CommandLine, kRleHighLife, 0},
                      RuleCase{"command_line_life105", Entry::CommandLine, kLife105HighLife, 0},
                      RuleCase{"drop_rle_english", Entry::Drop, kRleHighLife, 1},
                      RuleCase{"drop_life105", Entry::Drop, kLife105HighLife, 0},
                      RuleCase{"load_dialog_life105", Entry::LoadDialog, kLife105HighLife, 0},
                      RuleCase{"load_dialog_rle_english", Entry::LoadDialog, kRleHighLife, 1},
                      RuleCase{"paste_rle", Entry::Paste, kRleHighLife, 0},
                      RuleCase{"paste_life105_english", Entry::Paste, kLife105HighLife, 1},
                      RuleCase{"command_line_macrocell", Entry::CommandLine, kMacrocellHighLife, 0},
                      RuleCase{"load_dialog_macrocell_english", Entry::LoadDialog, kMacrocellHighLife, 1},
                      RuleCase{"paste_macrocell", Entry::Paste, kMacrocellHighLife, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule too long for a caption says only that it is another rule.
TEST_F(OtherRuleScenario, ARuleTooLongToNameSaysOtherRule) {
  Spit("LONG.LIF", "x = 1, y = 1, rule = B012345678/S012345678\no!\n");
  script.Check([&] { EXPECT_TRUE(Shows(s, kOtherRuleCaption)); });
  script.Key(scan::kEsc);
  EXPECT_TRUE(script.RunToQuit({"LONG.LIF"}));
}

TEST(BatchOtherRule, NamesTheRuleAndExitsWith2) {
  ScopedTempDir dir;
  Spit("high.rle", kRleHighLife);
  Spit("high.lif", kLife105HighLife);
  const std::string batch = std::string(LIFEPLANE_BINARY_DIR) + "/lifeplane-batch";
  for (const char* file : {"high.rle", "high.lif"}) {
    SCOPED_TRACE(file);
    const int status = std::system(("'" + batch + "' --generations 5 " + file + " >out.txt 2>err.txt").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(pftest::Slurp("err.txt"), std::string(file) + ": OTHER RULE B36/S23 (only B3/S23 is computed)\n");
    EXPECT_EQ(pftest::Slurp("out.txt"), "");
  }
}

}  // namespace
