// The real machine: an SDL2 window showing the surface at a whole-number scale.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/machine.h"

union SDL_Event;

namespace platform {

// A PC keyboard key in scan code set 1: its make code (0 for a key the PC
// keyboard has no code for) and whether it is sent with the 0xE0 prefix.
struct PcKey {
  uint8_t make = 0;
  bool extended = false;
};
// The one translation table, from an SDL_Scancode value.
PcKey PcKeyFromScancode(int sdlScancode);

// A pointer picture as SDL_CreateCursor takes it, enlarged by a whole factor:
// rows of (16 * scale + 7) / 8 bytes, most significant bit leftmost.
struct CursorBits {
  int size = 16;  // width and height in pixels
  int hotX = 0, hotY = 0;
  std::vector<uint8_t> data, mask;
};
CursorBits CursorFromPointer(const PointerImage& image, int scale);

// The display layout of the 640 x 480 surface inside a window of the given size:
// the largest whole scale that fits (at least 1), centred.
struct Letterbox {
  int scale = 1, offsetX = 0, offsetY = 0;
};
Letterbox FitSurface(int windowWidth, int windowHeight);
// A window position as a surface position, clamped to the surface.
void WindowToSurface(const Letterbox& box, int wx, int wy, int16_t& x, int16_t& y);

// The window scale: the asked one (LIFEPLANE_SCALE) when it is a whole number
// from 1 to fits, otherwise fits, with a warning for standard error.
int ChooseScale(const char* asked, int fits, std::string& warning);

class SdlMachine : public Machine {
 public:
  SdlMachine();
  ~SdlMachine() override;

  bool OpenGraphics() override;
  std::string GraphicsError() const override { return error_; }
  bool MouseDriverPresent() override;
  int MouseReset() override;
  void MouseShow() override;
  void MouseHide() override;
  void MouseSetShape(const PointerImage& image) override;
  void Idle() override;
  bool CloseRequested() const override;
  ClipboardRead ReadClipboard(std::string& text, uint64_t maxBytes) override;
  bool SetClipboardText(std::string text) override;
  void SetTextInput(bool on) override;

 protected:
  double Now() override;
  void Pump() override;
  void Present() override;

 private:
  void HandleEvent(const SDL_Event& e, double time);
  void OpenClipboard();

  struct Impl;
  Impl* impl_;
  Font font_;
  std::string error_;
};

}  // namespace platform
