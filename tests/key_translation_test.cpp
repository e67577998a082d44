#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl_machine.h"

using platform::CursorFromPointer;
using platform::PcKeyFromScancode;

TEST(KeyTranslation, EveryKeyOfTheKeyTables) {
  struct Case {
    SDL_Scancode sdl;
    uint8_t make;
    bool extended;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, false},   {SDL_SCANCODE_1, 0x02, false},
      {SDL_SCANCODE_9, 0x0A, false},        {SDL_SCANCODE_0, 0x0B, false},
      {SDL_SCANCODE_MINUS, 0x0C, false},    {SDL_SCANCODE_BACKSPACE, 0x0E, false},
      {SDL_SCANCODE_Q, 0x10, false},        {SDL_SCANCODE_Y, 0x15, false},
      {SDL_SCANCODE_P, 0x19, false},        {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false}, {SDL_SCANCODE_RETURN, 0x1C, false},
      {SDL_SCANCODE_A, 0x1E, false},        {SDL_SCANCODE_L, 0x26, false},
      {SDL_SCANCODE_APOSTROPHE, 0x28, false}, {SDL_SCANCODE_GRAVE, 0x29, false},
      {SDL_SCANCODE_Z, 0x2C, false},        {SDL_SCANCODE_M, 0x32, false},
      {SDL_SCANCODE_COMMA, 0x33, false},    {SDL_SCANCODE_PERIOD, 0x34, false},
      {SDL_SCANCODE_RSHIFT, 0x36, false},   {SDL_SCANCODE_LSHIFT, 0x2A, false},
      {SDL_SCANCODE_SPACE, 0x39, false},    {SDL_SCANCODE_F1, 0x3B, false},
      {SDL_SCANCODE_F2, 0x3C, false},       {SDL_SCANCODE_F3, 0x3D, false},
      {SDL_SCANCODE_F7, 0x41, false},       {SDL_SCANCODE_F8, 0x42, false},
      {SDL_SCANCODE_F10, 0x44, false},
      // Keypad: the make codes without prefix.
      {SDL_SCANCODE_KP_7, 0x47, false},     {SDL_SCANCODE_KP_8, 0x48, false},
      {SDL_SCANCODE_KP_9, 0x49, false},     {SDL_SCANCODE_KP_MINUS, 0x4A, false},
      {SDL_SCANCODE_KP_4, 0x4B, false},     {SDL_SCANCODE_KP_6, 0x4D, false},
      {SDL_SCANCODE_KP_PLUS, 0x4E, false},  {SDL_SCANCODE_KP_1, 0x4F, false},
      {SDL_SCANCODE_KP_2, 0x50, false},     {SDL_SCANCODE_KP_3, 0x51, false},
      {SDL_SCANCODE_KP_0, 0x52, false},     {SDL_SCANCODE_KP_PERIOD, 0x53, false},
      // The grey block and keypad Enter: the same make codes with the prefix.
      {SDL_SCANCODE_KP_ENTER, 0x1C, true},  {SDL_SCANCODE_HOME, 0x47, true},
      {SDL_SCANCODE_UP, 0x48, true},        {SDL_SCANCODE_PAGEUP, 0x49, true},
      {SDL_SCANCODE_LEFT, 0x4B, true},      {SDL_SCANCODE_RIGHT, 0x4D, true},
      {SDL_SCANCODE_END, 0x4F, true},       {SDL_SCANCODE_DOWN, 0x50, true},
      {SDL_SCANCODE_PAGEDOWN, 0x51, true},  {SDL_SCANCODE_INSERT, 0x52, true},
      {SDL_SCANCODE_DELETE, 0x53, true},
  };
  for (const Case& c : cases) {
    const platform::PcKey k = PcKeyFromScancode(c.sdl);
    EXPECT_EQ(k.make, c.make) << SDL_GetScancodeName(c.sdl);
    EXPECT_EQ(k.extended, c.extended) << SDL_GetScancodeName(c.sdl);
  }
}

TEST(KeyTranslation, MakeCodesAreUniquePerPrefixAndBelowTheReleaseBit) {
  bool used[2][128] = {};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const platform::PcKey k = PcKeyFromScancode(sc);
    if (k.make == 0) continue;
    ASSERT_LT(k.make, 0x80) << SDL_GetScancodeName(SDL_Scancode(sc));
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
  for (auto& w : image.screenMask) w = 0xFFFF;
  image.screenMask[0] = 0x3FFF;   // pixels 0, 1 clear
  image.pointerMask[0] = 0x5000;  // pixels 1, 3 set
  struct Want {
    bool mask, data;
  };
  const Want want[4] = {{true, true}, {true, false}, {false, false}, {false, true}};
  for (int scale : {1, 2, 3}) {
    const platform::CursorBits c = CursorFromPointer(image, scale);
    const int rowBytes = (16 * scale + 7) / 8;
    EXPECT_EQ(c.size, 16 * scale);
    EXPECT_EQ(c.hotX, 3 * scale);
    EXPECT_EQ(c.hotY, 5 * scale);
    ASSERT_EQ(c.data.size(), size_t(rowBytes * c.size));
    const auto bit = [&](const std::vector<uint8_t>& v, int x, int y) {
      return ((v[size_t(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1) != 0;
    };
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
  const Case cases[] = {
      {640, 480, 1, 0, 0}, {1280, 960, 2, 0, 0}, {1920, 1080, 2, 320, 60},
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
  platform::WindowToSurface(b, 320 + 2 * 21 + 1, 60 + 2 * 439, x, y);
  EXPECT_EQ(x, 21);
  EXPECT_EQ(y, 439);
  platform::WindowToSurface(b, 10, 5, x, y);  // in the left border: clamped
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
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
  const Case cases[] = {
      {nullptr, 3, 3, false}, {"", 3, 3, false},    {"1", 3, 1, false},   {"3", 3, 3, false},
      {"2", 1, 1, true},      {"16", 2, 2, true},   {"0", 2, 2, true},    {"-1", 2, 2, true},
      {"2.5", 3, 3, true},    {"two", 2, 2, true},  {" 2", 3, 3, true},   {"2x", 3, 3, true},
      {"99999999999999999999", 2, 2, true},        {"1", 0, 1, false},
  };
  for (const Case& c : cases) {
    std::string warning = "stale";
    const char* shown = c.asked ? c.asked : "(unset)";
    EXPECT_EQ(platform::ChooseScale(c.asked, c.fits, warning), c.scale) << shown;
    EXPECT_EQ(!warning.empty(), c.warned) << shown << ": " << warning;
    if (c.warned) {
      EXPECT_NE(warning.find("LIFEPLANE_SCALE"), std::string::npos) << warning;
      EXPECT_NE(warning.find("using scale " + std::to_string(c.scale)), std::string::npos) << warning;
    }
  }
}
