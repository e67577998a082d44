/*
 * Checks the platform layer's translations between SDL's world and the PC-style one the program
 * works in: key scancodes to make codes, a two-mask pointer picture to cursor bits, window sizes
 * and positions to surface pixels, and the text of a scale setting to a number. The platform
 * functions are called directly with plain values, so no window or event loop takes part. Most
 * expectations sit in tables whose rows are compared one by one. The letterbox checks chain two
 * calls, as the scale and offsets from FitSurface are what WindowToSurface needs to map a position
 * back.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/scan_codes.h"
#include "platform/sdl_machine.h"

namespace scan = platform::scan;
using platform::CursorFromPointer;
using platform::PcKeyFromScancode;

TEST(KeyTranslation, EveryKeyOfTheKeyTables) {
  // The expected pair for one SDL key; both parts count, since keypad 7 and Home share the make
  // code kHome and differ only in the prefix flag.
  struct Case {
    SDL_Scancode sdl;
    uint8_t make;
    bool extended;
  };
  // The letters are a sample: a key not listed, such as S, is covered only by the uniqueness test
  // below.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, scan::kEsc, false},
      {SDL_SCANCODE_1, scan::k1, false},
      {SDL_SCANCODE_9, scan::k9, false},
      {SDL_SCANCODE_0, scan::k0, false},
      {SDL_SCANCODE_MINUS, scan::kMinus, false},
      {SDL_SCANCODE_BACKSPACE, scan::kBackspace, false},
      {SDL_SCANCODE_Q, scan::kQ, false},
      {SDL_SCANCODE_Y, scan::kY, false},
      {SDL_SCANCODE_P, scan::kP, false},
      {SDL_SCANCODE_LEFTBRACKET, scan::kLeftBracket, false},
      {SDL_SCANCODE_RIGHTBRACKET, scan::kRightBracket, false},
      {SDL_SCANCODE_RETURN, scan::kEnter, false},
      {SDL_SCANCODE_A, scan::kA, false},
      {SDL_SCANCODE_L, scan::kL, false},
      {SDL_SCANCODE_APOSTROPHE, scan::kApostrophe, false},
      {SDL_SCANCODE_GRAVE, scan::kBackquote, false},
      {SDL_SCANCODE_Z, scan::kZ, false},
      {SDL_SCANCODE_M, scan::kM, false},
      {SDL_SCANCODE_COMMA, scan::kComma, false},
      {SDL_SCANCODE_PERIOD, scan::kPeriod, false},
      {SDL_SCANCODE_RSHIFT, scan::kRightShift, false},
      {SDL_SCANCODE_LSHIFT, scan::kLeftShift, false},
      {SDL_SCANCODE_SPACE, scan::kSpace, false},
      {SDL_SCANCODE_F1, scan::kF1, false},
      {SDL_SCANCODE_F2, scan::kF2, false},
      {SDL_SCANCODE_F3, scan::kF3, false},
      {SDL_SCANCODE_F7, scan::kF7, false},
      {SDL_SCANCODE_F8, scan::kF8, false},
      {SDL_SCANCODE_F10, scan::kF10, false},
      // Keypad: the make codes without prefix.
      {SDL_SCANCODE_KP_7, scan::kHome, false},
      {SDL_SCANCODE_KP_8, scan::kUp, false},
      {SDL_SCANCODE_KP_9, scan::kPageUp, false},
      {SDL_SCANCODE_KP_MINUS, scan::kKeypadMinus, false},
      {SDL_SCANCODE_KP_4, scan::kLeft, false},
      {SDL_SCANCODE_KP_6, scan::kRight, false},
      {SDL_SCANCODE_KP_PLUS, scan::kKeypadPlus, false},
      {SDL_SCANCODE_KP_1, scan::kEnd, false},
      {SDL_SCANCODE_KP_2, scan::kDown, false},
      {SDL_SCANCODE_KP_3, scan::kPageDown, false},
      {SDL_SCANCODE_KP_0, scan::kIns, false},
      {SDL_SCANCODE_KP_PERIOD, scan::kDel, false},
      // The grey block and keypad Enter: the same make codes with the prefix.
      {SDL_SCANCODE_KP_ENTER, scan::kEnter, true},
      {SDL_SCANCODE_HOME, scan::kHome, true},
      {SDL_SCANCODE_UP, scan::kUp, true},
      {SDL_SCANCODE_PAGEUP, scan::kPageUp, true},
      {SDL_SCANCODE_LEFT, scan::kLeft, true},
      {SDL_SCANCODE_RIGHT, scan::kRight, true},
      {SDL_SCANCODE_END, scan::kEnd, true},
      {SDL_SCANCODE_DOWN, scan::kDown, true},
      {SDL_SCANCODE_PAGEDOWN, scan::kPageDown, true},
      {SDL_SCANCODE_INSERT, scan::kIns, true},
      {SDL_SCANCODE_DELETE, scan::kDel, true},
  };
  for (const Case& c : cases) {
    const platform::PcKey k = PcKeyFromScancode(c.sdl);
    EXPECT_EQ(k.make, c.make) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(k.extended, c.extended) << SDL_GetScancodeName(c.sdl);
  }
}

TEST(KeyTranslation, MakeCodesAreUniquePerPrefixAndBelowTheReleaseBit) {
  // First index is the prefix flag, second the make code, so the same code may appear once without
  // the prefix and once with it.
  bool used[2][128] = {};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const platform::PcKey k = PcKeyFromScancode(sc);
    // Zero means the key has no PC code. Many scancodes may share it, so it is skipped before the
    // duplicate check.
    if (k.make == 0) continue;
    // An assertion that ends the test, because the make code is used as an array index straight
    // after.
    ASSERT_LT(k.make, scan::kReleaseBit) << SDL_GetScancodeName(SDL_Scancode(sc));
    EXPECT_FALSE(used[k.extended][k.make]) << SDL_GetScancodeName(SDL_Scancode(sc));
    used[k.extended][k.make] = true;
  }
  EXPECT_EQ(PcKeyFromScancode(SDL_SCANCODE_UNKNOWN).make, 0);
  EXPECT_EQ(PcKeyFromScancode(SDL_SCANCODE_AUDIOPLAY).make, 0);
}

TEST(PointerCursor, MasksKeepTheirMeaning) {
  // Row 0 holds the four combinations in its first four pixels:
  // S0P0 black, S0P1 white, S1P0 screen unchanged, S1P1 inverted.
  platform::PointerImage image;
  image.hotX = 3;
  image.hotY = 5;
  // A set screen bit with a clear pointer bit is transparent, so every row but the first should
  // come out empty.
  for (auto& w : image.screenMask) w = 0xFFFF;
  // The top bit is pixel 0: 0x3FFF starts 0011 and 0x5000 starts 0101, which gives pixels 0 to 3
  // the pairs 00, 01, 10 and 11.
  image.screenMask[0] = 0x3FFF;   // pixels 0, 1 clear
  image.pointerMask[0] = 0x5000;  // pixels 1, 3 set
  struct Want {
    bool mask, data;
  };
  // In SDL's cursor format mask 1 with data 1 is black, mask 1 with data 0 white, both 0
  // transparent, and data 1 alone inverted. So mask is the screen bit negated, and data is set
  // where the two source bits are equal.
  const Want want[4] = {{true, true}, {true, false}, {false, false}, {false, true}};
  for (int scale : {1, 2, 3}) {
    const platform::CursorBits c = CursorFromPointer(image, scale);
    const int rowBytes = (16 * scale + 7) / 8;
    EXPECT_EQ(c.size, 16 * scale);
    EXPECT_EQ(c.hotX, 3 * scale);
    EXPECT_EQ(c.hotY, 5 * scale);
    ASSERT_EQ(c.data.size(), size_t(rowBytes * c.size));
    const auto bit = [&](const std::vector<uint8_t>& v, int x, int y) {
      // Leftmost pixel in the highest bit: x = 10 reads byte 1 of the row, shifted right by 5.
      return ((v[size_t(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0;
    };
    // Each source pixel must fill a square of scale by scale: at scale 3, pixel 1 covers x 3 to 5
    // and y 0 to 2.
    for (int px = 0; px < 16; ++px)
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const int x = px * scale + dx, y = dy;
          const Want w = px < 4 ? want[px] : Want{false, false};
          EXPECT_EQ(bit(c.mask, x, y), w.mask) << "scale " << scale << " pixel " << px;
          EXPECT_EQ(bit(c.data, x, y), w.data) << "scale " << scale << " pixel " << px;
        }
    // The rest of the picture is transparent.
    EXPECT_FALSE(bit(c.mask, 0, scale));
    EXPECT_FALSE(bit(c.data, c.size - 1, c.size - 1));
  }
}

TEST(Letterbox, WholeScaleCentredAndPositionsMappedBack) {
  struct Case {
    int w, h, scale, ox, oy;
  };
  // The smaller whole ratio to 640 x 480 wins: 1920 x 1080 gives 3 and 2, so scale 2 with borders
  // (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60. A window smaller than the surface keeps
  // scale 1 and gets negative offsets.
  const Case cases[] = {
      {640, 480, 1, 0, 0},       {1280, 960, 2, 0, 0},      {1920, 1080, 2, 320, 60},
      {1000, 2000, 1, 180, 760}, {300, 200, 1, -170, -140},
  };
  for (const Case& c : cases) {
    const platform::Letterbox b = platform::FitSurface(c.w, c.h);
    EXPECT_EQ(b.scale, c.scale) << c.w << "x" << c.h;
    EXPECT_EQ(b.offsetX, c.ox) << c.w << "x" << c.h;
    EXPECT_EQ(b.offsetY, c.oy) << c.w << "x" << c.h;
  }
  const platform::Letterbox b = platform::FitSurface(1920, 1080);
  int16_t x, y;
  platform::WindowToSurface(b, 320, 60, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Both window pixels of a doubled surface pixel map to it: 43 past the border, halved and
  // rounded down, is 21.
  platform::WindowToSurface(b, 320 + 2 * 21 + 1, 60 + 2 * 439, x, y);
  EXPECT_EQ(x, 21);
  EXPECT_EQ(y, 439);
  platform::WindowToSurface(b, 10, 5, x, y);  // in the left border: clamped
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The far borders clamp too: (1919 - 320) / 2 is 799, held to 639.
  platform::WindowToSurface(b, 1919, 1079, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  platform::WindowToSurface(b, -40, 5000, x, y);  // captured drags leave the window
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 479);
}

// LIFEPLANE_SCALE: a whole number from 1 up to what fits is taken; anything
// else is said on standard error and the largest scale that fits is used.
TEST(WindowScale, TakesAWholeNumberThatFitsAndOtherwiseSaysSoAndFits) {
  struct Case {
    const char* asked;
    int fits, scale;
    bool warned;
  };
  // Unset and empty both mean no request, hence no warning. The whole text must be digits, so a
  // leading space or a trailing letter is refused, as is a number too long for an int. Scale 1 is
  // accepted even when nothing fits.
  const Case cases[] = {
      {nullptr, 3, 3, false},
      {"", 3, 3, false},
      {"1", 3, 1, false},
      {"3", 3, 3, false},
      {"2", 1, 1, true},
      {"16", 2, 2, true},
      {"0", 2, 2, true},
      {"-1", 2, 2, true},
      {"2.5", 3, 3, true},
      {"two", 2, 2, true},
      {" 2", 3, 3, true},
      {"2x", 3, 3, true},
      {"99999999999999999999", 2, 2, true},
      {"1", 0, 1, false},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that an accepted value passes only if ChooseScale empties the warning
    // itself.
    std::string warning = "stale";
    // A null pointer must not be streamed into the failure message.
    const char* shown = c.asked ? c.asked : "(unset)";
    EXPECT_EQ(platform::ChooseScale(c.asked, c.fits, warning), c.scale) << shown;
    EXPECT_EQ(!warning.empty(), c.warned) << shown << ": " << warning;
    if (c.warned) {
      EXPECT_NE(warning.find("LIFEPLANE_SCALE"), std::string::npos) << warning;
      // The message has to name the scale in use, not the one asked for: "16" where 2 fits must
      // say "using scale 2".
      EXPECT_NE(warning.find("using scale " + std::to_string(c.scale)), std::string::npos) << warning;
    }
  }
}
