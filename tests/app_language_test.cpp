// LIFEPLANE_LANGUAGE: the language at start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialog_script.h"
#include "tests/scoped_env.h"

namespace {

// The right panel as drawn: the labels and the menu.
std::vector<uint8_t> Panel(Session& s) {
  // Pixels go in row by row, 185 to a row, so two equal vectors mean the same picture in the same
  // place.
  std::vector<uint8_t> v;
  for (int y = 0; y < 480; ++y)
    for (int x = 455; x < 640; ++x) v.push_back(s.Pixel(x, y));
  return v;
}

// The value must match exactly: other case, a leading space or a longer word leaves Russian on and
// is reported on stderr. An empty value counts as not set and is passed over in silence.
TEST(StartLanguage, EnOrRuSetsItAnythingElseIsSaidAndRussianStays) {
  struct Case {
    const char* value;  // nullptr: not set
    uint8_t language;
    bool said;
  };
  const Case cases[] = {
      {nullptr, 0, false}, {"", 0, false},  {"ru", 0, false}, {"en", 1, false},
      {"fr", 0, true},     {"EN", 0, true}, {" en", 0, true}, {"english", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    ScopedEnv env("LIFEPLANE_LANGUAGE", c.value ? c.value : "");
    // ScopedEnv is given a string in either case, so the variable is removed afterwards. This must
    // come before Start(), which is where the language is chosen.
    if (!c.value) unsetenv("LIFEPLANE_LANGUAGE");
    ScopedTempDir dir;
    Session s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.Start());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.program.Language, c.language);
    if (c.said) {
      EXPECT_NE(said.find("LIFEPLANE_LANGUAGE=" + std::string(c.value)), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST(StartLanguage, EnglishFromTheStartLooksAsRightShiftMakesIt) {
  // Declared outside both blocks, as the script's checks fill them by reference and the sessions
  // are gone when they are compared.
  std::vector<uint8_t> shifted, started;
  {
    ScopedTempDir dir;
    Session s;
    DialogScript script(s);
    script.Key(scan::kRightShift);
    script.Check([&] { shifted = Panel(s); });
    ASSERT_TRUE(script.RunToQuit());
  }
  {
    ScopedEnv env("LIFEPLANE_LANGUAGE", "en");
    ScopedTempDir dir;
    Session s;
    DialogScript script(s);
    script.Check([&] { started = Panel(s); });
    // Right Shift still switches, to Russian.
    script.Key(scan::kRightShift);
    // 9 is neither language, so the test fails if the check that sets it does not run.
    uint8_t after = 9;
    script.Check([&] { after = s.program.Language; });
    ASSERT_TRUE(script.RunToQuit());
    EXPECT_EQ(after, 0);
  }
  EXPECT_EQ(started, shifted);
}

}  // namespace
