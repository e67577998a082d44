#include "platform/sdl_machine.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/scan_codes.h"
#include "platform/x11_clipboard.h"

namespace platform {

namespace {

volatile std::sig_atomic_t gEndSignal = 0;
void OnEndSignal(int) { gEndSignal = 1; }

// The sixteen standard palette colours, as 0xAARRGGBB.
constexpr uint32_t kPalette[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// Window events are gathered at most this often; the rest of the time a poll
// only reads the clock.
constexpr double kPumpIntervalSeconds = 0.002;
// Keyboards repeat a held key at most some 30 times a second; "repeats" closer
// together than this are separate presses.
constexpr uint32_t kFastRepeatMs = 15;

}  // namespace

int ChooseScale(const char* asked, int fits, std::string& warning) {
  warning.clear();
  fits = std::max(fits, 1);
  if (asked == nullptr || *asked == '\0') return fits;
  // Digits only: no sign, no blanks, no fraction.
  long v = 0;
  bool whole = true;
  for (const char* c = asked; *c; ++c) {
    if (*c < '0' || *c > '9') {
      whole = false;
      break;
    }
    v = std::min(v * 10 + (*c - '0'), 1000000L);
  }
  if (!whole || v < 1) {
    warning = "lifeplane: LIFEPLANE_SCALE=" + std::string(asked) + " is not a whole number from 1; using scale " +
              std::to_string(fits) + ", the largest that fits the screen";
    return fits;
  }
  if (v > fits) {
    warning = "lifeplane: LIFEPLANE_SCALE=" + std::string(asked) + " does not fit the screen; using scale " +
              std::to_string(fits) + ", the largest that fits";
    return fits;
  }
  return int(v);
}

namespace {

struct KeyRow {
  SDL_Scancode sdl;
  PcKey key;
};

// The PC key of every SDL key the PC keyboard has; the rest send nothing.
constexpr KeyRow kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, {scan::kEsc}},
    {SDL_SCANCODE_1, {scan::k1}},
    {SDL_SCANCODE_2, {scan::k2}},
    {SDL_SCANCODE_3, {scan::k3}},
    {SDL_SCANCODE_4, {scan::k4}},
    {SDL_SCANCODE_5, {scan::k5}},
    {SDL_SCANCODE_6, {scan::k6}},
    {SDL_SCANCODE_7, {scan::k7}},
    {SDL_SCANCODE_8, {scan::k8}},
    {SDL_SCANCODE_9, {scan::k9}},
    {SDL_SCANCODE_0, {scan::k0}},
    {SDL_SCANCODE_MINUS, {scan::kMinus}},
    {SDL_SCANCODE_EQUALS, {scan::kEquals}},
    {SDL_SCANCODE_BACKSPACE, {scan::kBackspace}},
    {SDL_SCANCODE_TAB, {scan::kTab}},
    {SDL_SCANCODE_Q, {scan::kQ}},
    {SDL_SCANCODE_W, {scan::kW}},
    {SDL_SCANCODE_E, {scan::kE}},
    {SDL_SCANCODE_R, {scan::kR}},
    {SDL_SCANCODE_T, {scan::kT}},
    {SDL_SCANCODE_Y, {scan::kY}},
    {SDL_SCANCODE_U, {scan::kU}},
    {SDL_SCANCODE_I, {scan::kI}},
    {SDL_SCANCODE_O, {scan::kO}},
    {SDL_SCANCODE_P, {scan::kP}},
    {SDL_SCANCODE_LEFTBRACKET, {scan::kLeftBracket}},
    {SDL_SCANCODE_RIGHTBRACKET, {scan::kRightBracket}},
    {SDL_SCANCODE_RETURN, {scan::kEnter}},
    {SDL_SCANCODE_LCTRL, {scan::kCtrl}},
    {SDL_SCANCODE_A, {scan::kA}},
    {SDL_SCANCODE_S, {scan::kS}},
    {SDL_SCANCODE_D, {scan::kD}},
    {SDL_SCANCODE_F, {scan::kF}},
    {SDL_SCANCODE_G, {scan::kG}},
    {SDL_SCANCODE_H, {scan::kH}},
    {SDL_SCANCODE_J, {scan::kJ}},
    {SDL_SCANCODE_K, {scan::kK}},
    {SDL_SCANCODE_L, {scan::kL}},
    {SDL_SCANCODE_SEMICOLON, {scan::kSemicolon}},
    {SDL_SCANCODE_APOSTROPHE, {scan::kApostrophe}},
    {SDL_SCANCODE_GRAVE, {scan::kBackquote}},
    {SDL_SCANCODE_LSHIFT, {scan::kLeftShift}},
    {SDL_SCANCODE_BACKSLASH, {scan::kBackslash}},
    {SDL_SCANCODE_Z, {scan::kZ}},
    {SDL_SCANCODE_X, {scan::kX}},
    {SDL_SCANCODE_C, {scan::kC}},
    {SDL_SCANCODE_V, {scan::kV}},
    {SDL_SCANCODE_B, {scan::kB}},
    {SDL_SCANCODE_N, {scan::kN}},
    {SDL_SCANCODE_M, {scan::kM}},
    {SDL_SCANCODE_COMMA, {scan::kComma}},
    {SDL_SCANCODE_PERIOD, {scan::kPeriod}},
    {SDL_SCANCODE_SLASH, {scan::kSlash}},
    {SDL_SCANCODE_RSHIFT, {scan::kRightShift}},
    {SDL_SCANCODE_KP_MULTIPLY, {scan::kKeypadStar}},
    {SDL_SCANCODE_LALT, {scan::kAlt}},
    {SDL_SCANCODE_SPACE, {scan::kSpace}},
    {SDL_SCANCODE_CAPSLOCK, {scan::kCapsLock}},
    {SDL_SCANCODE_F1, {scan::kF1}},
    {SDL_SCANCODE_F2, {scan::kF2}},
    {SDL_SCANCODE_F3, {scan::kF3}},
    {SDL_SCANCODE_F4, {scan::kF4}},
    {SDL_SCANCODE_F5, {scan::kF5}},
    {SDL_SCANCODE_F6, {scan::kF6}},
    {SDL_SCANCODE_F7, {scan::kF7}},
    {SDL_SCANCODE_F8, {scan::kF8}},
    {SDL_SCANCODE_F9, {scan::kF9}},
    {SDL_SCANCODE_F10, {scan::kF10}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {scan::kNumLock}},
    {SDL_SCANCODE_SCROLLLOCK, {scan::kScrollLock}},
    // The keypad sends its own make codes whatever Num Lock says.
    {SDL_SCANCODE_KP_7, {scan::kHome}},
    {SDL_SCANCODE_KP_8, {scan::kUp}},
    {SDL_SCANCODE_KP_9, {scan::kPageUp}},
    {SDL_SCANCODE_KP_MINUS, {scan::kKeypadMinus}},
    {SDL_SCANCODE_KP_4, {scan::kLeft}},
    {SDL_SCANCODE_KP_5, {scan::kKeypad5}},
    {SDL_SCANCODE_KP_6, {scan::kRight}},
    {SDL_SCANCODE_KP_PLUS, {scan::kKeypadPlus}},
    {SDL_SCANCODE_KP_1, {scan::kEnd}},
    {SDL_SCANCODE_KP_2, {scan::kDown}},
    {SDL_SCANCODE_KP_3, {scan::kPageDown}},
    {SDL_SCANCODE_KP_0, {scan::kIns}},
    {SDL_SCANCODE_KP_PERIOD, {scan::kDel}},
    {SDL_SCANCODE_NONUSBACKSLASH, {scan::kExtraBackslash}},
    {SDL_SCANCODE_F11, {scan::kF11}},
    {SDL_SCANCODE_F12, {scan::kF12}},
    // The grey keys share make codes with the keypad and carry the prefix.
    {SDL_SCANCODE_KP_ENTER, {scan::kEnter, true}},
    {SDL_SCANCODE_RCTRL, {scan::kCtrl, true}},
    {SDL_SCANCODE_KP_DIVIDE, {scan::kSlash, true}},
    {SDL_SCANCODE_RALT, {scan::kAlt, true}},
    {SDL_SCANCODE_HOME, {scan::kHome, true}},
    {SDL_SCANCODE_UP, {scan::kUp, true}},
    {SDL_SCANCODE_PAGEUP, {scan::kPageUp, true}},
    {SDL_SCANCODE_LEFT, {scan::kLeft, true}},
    {SDL_SCANCODE_RIGHT, {scan::kRight, true}},
    {SDL_SCANCODE_END, {scan::kEnd, true}},
    {SDL_SCANCODE_DOWN, {scan::kDown, true}},
    {SDL_SCANCODE_PAGEDOWN, {scan::kPageDown, true}},
    {SDL_SCANCODE_INSERT, {scan::kIns, true}},
    {SDL_SCANCODE_DELETE, {scan::kDel, true}},
    {SDL_SCANCODE_LGUI, {scan::kLeftSystem, true}},
    {SDL_SCANCODE_RGUI, {scan::kRightSystem, true}},
    {SDL_SCANCODE_APPLICATION, {scan::kApplication, true}},
};

}  // namespace

PcKey PcKeyFromScancode(int sdlScancode) {
  static const auto table = [] {
    std::array<PcKey, SDL_NUM_SCANCODES> t{};
    for (const KeyRow& r : kKeyTable) t[size_t(r.sdl)] = r.key;
    return t;
  }();
  if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return {};
  return table[size_t(sdlScancode)];
}

CursorBits CursorFromPointer(const PointerImage& image, int scale) {
  scale = std::max(scale, 1);
  CursorBits c;
  c.size = 16 * scale;
  c.hotX = image.hotX * scale;
  c.hotY = image.hotY * scale;
  const int rowBytes = (c.size + 7) / 8;
  c.data.assign(size_t(rowBytes) * c.size, 0);
  c.mask.assign(size_t(rowBytes) * c.size, 0);
  for (int y = 0; y < c.size; ++y) {
    for (int x = 0; x < c.size; ++x) {
      const int bit = 15 - x / scale;
      const bool screen = (image.screenMask[y / scale] >> bit) & 1;
      const bool pointer = (image.pointerMask[y / scale] >> bit) & 1;
      // The driver's (screen AND S) XOR P, in SDL's terms: S clear paints black
      // or white, S set leaves the screen or inverts it.
      const size_t at = size_t(y) * rowBytes + x / 8;
      const uint8_t m = uint8_t(0x80 >> (x % 8));
      if (!screen) c.mask[at] |= m;
      if (screen == pointer) c.data[at] |= m;
    }
  }
  return c;
}

Letterbox FitSurface(int windowWidth, int windowHeight) {
  Letterbox b;
  b.scale = std::max(1, std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight));
  b.offsetX = (windowWidth - kScreenWidth * b.scale) / 2;
  b.offsetY = (windowHeight - kScreenHeight * b.scale) / 2;
  return b;
}

void WindowToSurface(const Letterbox& box, int wx, int wy, int16_t& x, int16_t& y) {
  const auto toSurface = [&](int w, int offset, int limit) {
    const int d = w - offset;
    const int v = d < 0 ? -1 : d / box.scale;
    return int16_t(std::clamp(v, 0, limit - 1));
  };
  x = toSurface(wx, box.offsetX, kScreenWidth);
  y = toSurface(wy, box.offsetY, kScreenHeight);
}

struct SdlMachine::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Cursor* cursor = nullptr;

  uint64_t start = 0;
  double counterToTicks = 0.0;
  uint64_t pumpIntervalCounts = 0;
  uint64_t lastPump = 0;
  bool pumpNow = true;

  double lastNow = 0.0;
  double lastPresent = -std::numeric_limits<double>::infinity();
  double frameTicks = kTicksPerSecond / 60.0;
  uint64_t presentedVersion = std::numeric_limits<uint64_t>::max();
  bool forcePresent = true;

  Letterbox box;
  int cursorScale = 0;
  PointerImage shape;
  bool haveShape = false;
  bool wantShown = false;
  bool shown = true;
  uint16_t buttons = 0;
  uint32_t lastDown[SDL_NUM_SCANCODES] = {};  // time of each key's last press or repeat, in ms
  uint32_t serverTime = 0;                    // the window system's time of the last press
  bool serverTimeValid = false;

  bool handlersInstalled = false;
  struct sigaction oldInt = {};
  struct sigaction oldTerm = {};

  // On the X11 video driver the clipboard is ours to serve (SDL hands neither
  // large texts nor NUL bytes over); elsewhere SDL's calls do.
  std::unique_ptr<X11Clipboard> clipboard;
  int windowSystemFd = -1;  // SDL's own connection, watched while a transfer runs

  ~Impl() {
    clipboard.reset();
    if (handlersInstalled) {
      sigaction(SIGINT, &oldInt, nullptr);
      sigaction(SIGTERM, &oldTerm, nullptr);
    }
    if (cursor) SDL_FreeCursor(cursor);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // No SDL_Quit: it would unload the window system's libraries, and the
    // caches they keep until the process ends would then count as leaks.
  }

  void UpdateLayout() {
    int w = kScreenWidth, h = kScreenHeight;
    if (renderer) SDL_GetRendererOutputSize(renderer, &w, &h);
    box = FitSurface(w, h);
  }

  // A new cursor when the shape or the scale changed.
  void UpdateCursor() {
    if (!haveShape || (cursor && cursorScale == box.scale)) return;
    const CursorBits bits = CursorFromPointer(shape, box.scale);
    SDL_Cursor* next = SDL_CreateCursor(bits.data.data(), bits.mask.data(), bits.size, bits.size, bits.hotX, bits.hotY);
    if (!next) return;
    SDL_SetCursor(next);
    if (cursor) SDL_FreeCursor(cursor);
    cursor = next;
    cursorScale = box.scale;
  }
};

SdlMachine::SdlMachine() : impl_(new Impl) { SetStrideFollowsClock(true); }

SdlMachine::~SdlMachine() { delete impl_; }

bool SdlMachine::OpenGraphics() {
  Impl& m = *impl_;
  if (m.window) return true;
  if (!font_.Load(Font::DefaultPath())) {
    error_ = "no font at " + Font::DefaultPath();
    return false;
  }

  // The program ends on these as on a closed window; it polls for the flag.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  gEndSignal = 0;
  m.handlersInstalled = sigaction(SIGINT, &action, &m.oldInt) == 0 && sigaction(SIGTERM, &action, &m.oldTerm) == 0;

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; only a user
  // who names one of them gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(asked && *asked)) {
    error_ = "no display";
    return false;
  }

  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
  const char* askedScale = std::getenv("LIFEPLANE_SCALE");
  std::string warning;
  int scale = ChooseScale(askedScale, FitSurface(usable.w, usable.h).scale, warning);
  m.window = SDL_CreateWindow("lifeplane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                              kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!m.window) {
    error_ = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(m.window, kScreenWidth, kScreenHeight);
  {
    // The frame the window manager adds must fit too.
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(m.window, &top, &left, &bottom, &right);
    const int fits = FitSurface(usable.w - left - right, usable.h - top - bottom).scale;
    const int chosen = ChooseScale(askedScale, fits, warning);
    if (chosen != scale) {
      scale = chosen;
      SDL_SetWindowSize(m.window, kScreenWidth * scale, kScreenHeight * scale);
      SDL_SetWindowPosition(m.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());

  // No vertical sync: presenting must never hold up the program.
  m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED);
  if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
  if (!m.renderer) {
    error_ = SDL_GetError();
    return false;
  }
  m.texture =
      SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!m.texture) {
    error_ = SDL_GetError();
    return false;
  }

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(m.window);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    m.frameTicks = kTicksPerSecond / mode.refresh_rate;

  SDL_StopTextInput();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  OpenClipboard();
  SDL_ShowCursor(SDL_DISABLE);
  m.shown = false;

  m.start = SDL_GetPerformanceCounter();
  const double frequency = double(SDL_GetPerformanceFrequency());
  m.counterToTicks = kTicksPerSecond / frequency;
  m.pumpIntervalCounts = uint64_t(frequency * kPumpIntervalSeconds);

  m.UpdateLayout();
  surface_.SetFont(&font_);
  m.forcePresent = true;
  Present();
  return true;
}

bool SdlMachine::MouseDriverPresent() { return impl_->window != nullptr; }

int SdlMachine::MouseReset() { return impl_->window ? 3 : 0; }

// The cursor follows the program's wish at the next present: the program hides
// it around every drawing, which a hardware cursor does not need.
void SdlMachine::MouseShow() { impl_->wantShown = true; }
void SdlMachine::MouseHide() { impl_->wantShown = false; }

void SdlMachine::MouseSetShape(const PointerImage& image) {
  Impl& m = *impl_;
  m.shape = image;
  m.haveShape = true;
  m.cursorScale = 0;
  if (m.window) m.UpdateCursor();
}

bool SdlMachine::CloseRequested() const { return closeRequested_ || gEndSignal != 0; }

double SdlMachine::Now() {
  Impl& m = *impl_;
  if (m.start == 0) return 0.0;
  m.lastNow = double(SDL_GetPerformanceCounter() - m.start) * m.counterToTicks;
  return m.lastNow;
}

void SdlMachine::HandleEvent(const SDL_Event& e, double time) {
  Impl& m = *impl_;
  switch (e.type) {
    case SDL_QUIT: closeRequested_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          m.UpdateLayout();
          m.UpdateCursor();
          m.forcePresent = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED: m.forcePresent = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool fromServer = m.serverTimeValid;
      m.serverTimeValid = e.type == SDL_KEYUP && fromServer;  // a press's time is used once
      const PcKey key = PcKeyFromScancode(e.key.keysym.scancode);
      if (key.make == 0) break;
      const uint8_t prefix = key.extended ? scan::kExtendedPrefix : 0;
      if (e.type == SDL_KEYUP) {
        QueueKey(time, prefix, scan::Released(key.make));
      } else {
        // A held key repeats its make code, but a slow consumer must not build
        // up a backlog of repeats. The window system takes a release and a
        // press of the same key in quick succession for a repeat too; keys
        // typed that fast (by a program) are real presses and are all kept.
        // The X server's own time of the press is exact; SDL's time says when
        // the event was fetched, which batches events together.
        const uint32_t at = fromServer ? m.serverTime : e.key.timestamp;
        const size_t sc = size_t(e.key.keysym.scancode) % SDL_NUM_SCANCODES;
        const bool typedFast = at - m.lastDown[sc] < kFastRepeatMs;
        m.lastDown[sc] = at;
        if (!e.key.repeat || typedFast || !HasQueuedKeyMake(key.make, prefix)) QueueKey(time, prefix, key.make);
      }
      break;
    }
    case SDL_SYSWMEVENT:
#if defined(SDL_VIDEO_DRIVER_X11)
      if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 && e.syswm.msg->msg.x11.event.type == KeyPress) {
        m.serverTime = uint32_t(e.syswm.msg->msg.x11.event.xkey.time);
        m.serverTimeValid = true;
      }
#endif
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        QueueDrop(time, e.drop.file);
        SDL_free(e.drop.file);
      }
      break;
    case SDL_TEXTINPUT: QueueText(time, e.text.text); break;
    case SDL_DROPTEXT: SDL_free(e.drop.file); break;
    case SDL_MOUSEMOTION: {
      int16_t x, y;
      WindowToSurface(m.box, e.motion.x, e.motion.y, x, y);
      QueueMouse(time, 0x01, m.buttons, x, y);
      break;
    }
    case SDL_MOUSEWHEEL: {
      // SDL counts up (away from the user) as positive; the driver's wheel word the other way.
      int clicks = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) clicks = -clicks;
      if (clicks == 0) break;
      int wx = 0, wy = 0;
      SDL_GetMouseState(&wx, &wy);
      int16_t x, y;
      WindowToSurface(m.box, wx, wy, x, y);
      QueueMouse(time, kWheelMoved, WheelButtonWord(m.buttons, -clicks), x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Driver bits: 0 left, 1 right, 2 middle; the condition word has a press
      // and a release bit for each.
      int bit;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: bit = 0; break;
        case SDL_BUTTON_RIGHT: bit = 1; break;
        case SDL_BUTTON_MIDDLE: bit = 2; break;
        default: bit = -1; break;
      }
      if (bit < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (down)
        m.buttons = uint16_t(m.buttons | (1u << bit));
      else
        m.buttons = uint16_t(m.buttons & ~(1u << bit));
      int16_t x, y;
      WindowToSurface(m.box, e.button.x, e.button.y, x, y);
      QueueMouse(time, uint16_t(1u << (1 + 2 * bit + (down ? 0 : 1))), m.buttons, x, y);
      break;
    }
    default: break;
  }
}

void SdlMachine::Pump() {
  Impl& m = *impl_;
  if (gEndSignal) closeRequested_ = true;
  if (!m.window) return;
  const uint64_t counter = SDL_GetPerformanceCounter();
  if (!m.pumpNow && counter - m.lastPump < m.pumpIntervalCounts) return;
  m.pumpNow = false;
  m.lastPump = counter;
  const double time = double(counter - m.start) * m.counterToTicks;
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, time);
  if (m.clipboard) m.clipboard->Serve();
}

void SdlMachine::OpenClipboard() {
  Impl& m = *impl_;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(m.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // An X error (a request the server finds too long, a window gone) must not
  // end the program, as the library's default would.
  KeepRunningOnXErrors();
  Display* display = info.info.x11.display;
  m.windowSystemFd = ConnectionNumber(display);
  m.clipboard = X11Clipboard::Open(DisplayString(display));
#endif
}

void SdlMachine::Present() {
  Impl& m = *impl_;
  if (!m.window) return;
  if (m.wantShown != m.shown) {
    SDL_ShowCursor(m.wantShown ? SDL_ENABLE : SDL_DISABLE);
    m.shown = m.wantShown;
  }
  const bool changed = surface_.Version() != m.presentedVersion;
  if (!changed && !m.forcePresent) return;
  if (!m.forcePresent && m.lastNow - m.lastPresent < m.frameTicks) return;

  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(m.texture, nullptr, &texels, &pitch) == 0) {
    const uint8_t* src = surface_.Pixels();
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + size_t(y) * pitch);
      for (int x = 0; x < kScreenWidth; ++x) row[x] = kPalette[src[x] & 15];
      src += kScreenWidth;
    }
    SDL_UnlockTexture(m.texture);
  }
  SDL_SetRenderDrawColor(m.renderer, 0, 0, 0, 255);
  SDL_RenderClear(m.renderer);
  const SDL_Rect target{m.box.offsetX, m.box.offsetY, kScreenWidth * m.box.scale, kScreenHeight * m.box.scale};
  SDL_RenderCopy(m.renderer, m.texture, nullptr, &target);
  SDL_RenderPresent(m.renderer);
  m.presentedVersion = surface_.Version();
  m.lastPresent = m.lastNow;
  m.forcePresent = false;
}

ClipboardRead SdlMachine::ReadClipboard(std::string& text, uint64_t maxBytes) {
  Impl& m = *impl_;
  text.clear();
  if (!m.window) return ClipboardRead::NoText;
  if (m.clipboard) return m.clipboard->Read(text, maxBytes, [] { return gEndSignal != 0; });
  if (!SDL_HasClipboardText()) return ClipboardRead::NoText;
  char* got = SDL_GetClipboardText();
  if (!got) return ClipboardRead::NoText;
  const size_t size = std::strlen(got);
  ClipboardRead result = ClipboardRead::NoText;
  if (size > maxBytes) {
    result = ClipboardRead::TooLarge;
  } else if (size > 0) {
    text.assign(got, size);
    result = ClipboardRead::Text;
  }
  SDL_free(got);
  return result;
}

bool SdlMachine::SetClipboardText(std::string text) {
  Impl& m = *impl_;
  if (!m.window) return false;
  if (m.clipboard) return m.clipboard->Own(std::move(text));
  return SDL_SetClipboardText(text.c_str()) == 0;
}

void SdlMachine::SetTextInput(bool on) {
  if (on == textInput_) return;
  Machine::SetTextInput(on);
  if (!impl_->window) return;
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void SdlMachine::Idle() {
  Impl& m = *impl_;
  if (!m.window) return;
  // Something may have become deliverable since the last poll (a key taken).
  if (Service()) return;
  double until = NextTickTime();
  if (surface_.Version() != m.presentedVersion) until = std::min(until, m.lastPresent + m.frameTicks);
  const double waitTicks = until - Now();
  const int ms = waitTicks <= 0 ? 0 : int(std::ceil(waitTicks / kTicksPerSecond * 1000.0));
  SDL_Event e;
  if (m.clipboard && m.clipboard->Busy()) {
    // A transfer in pieces goes on while the program waits: each piece is
    // asked for on our connection, which SDL's wait does not watch.
    if (SDL_PollEvent(&e))
      HandleEvent(e, Now());
    else
      m.clipboard->WaitAlongside(m.windowSystemFd, std::min(ms, 100));
  } else if (SDL_WaitEventTimeout(&e, std::min(ms, 100))) {
    HandleEvent(e, Now());
  }
  m.pumpNow = true;
  Service();
}

}  // namespace platform
