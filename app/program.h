// The whole running program in one record: every piece of state the design
// names, so that each test can build a fresh one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/dispatch.h"
#include "app/edit_history.h"
#include "app/file_browser.h"
#include "app/menu.h"
#include "app/snapshot_writer.h"
#include "app/stroke.h"
#include "app/wait.h"
#include "life/world.h"
#include "panels/file_list.h"
#include "panels/organism_list.h"
#include "platform/machine.h"
#include "ui/mouse.h"
#include "ui/screen.h"
#include "ui/slider.h"
#include "ui/text_field.h"
#include "view/cursor.h"
#include "view/field.h"

namespace life {
class StepHost;
}

struct Program : platform::InterruptSink, FieldEvents {
  // engine: the engine behind the world (tests); none: the one the environment chooses.
  explicit Program(platform::Machine& m, life::World::MakeFn engine = nullptr);
  ~Program() override;

  platform::Machine& machine;
  platform::Surface& gfx;
  // The driver, where the pointer is and its zone; with the surface, what the widgets draw on.
  Mouse mouse{machine};
  Screen screen{gfx, mouse};

  // Run state.
  bool Running = false;
  bool StopAfterStep = false;
  bool ClearRequested = false;
  bool QuitRequested = false;
  bool OutOfMemory = false;
  // Set while a load's or a toggle's neighbour update serves input: no run may start then.
  bool RunKeysHeld = false;
  // A run advances 2^StepExponent generations a step (app/far_steps.h).
  uint8_t StepExponent = 0;

  // Input capture, written from "interrupt context" (the platform's poll).
  volatile uint8_t PendingKey = 0;
  volatile uint8_t ExtendedKey = 0;
  // Which Ctrl keys are held: bit 0 left (0x1D), bit 1 right (0xE0 0x1D). The
  // described keyboard handler ignores Ctrl; the additions use it.
  volatile uint8_t CtrlDown = 0;
  volatile uint8_t LastKeyByte = 0;  // the byte before, to see a prefix
  volatile uint16_t MouseButtons = 0;
  volatile uint8_t MouseEvent = 0;
  volatile uint8_t NewPress = 1;
  volatile uint8_t ClickCountdown = 0;
  int32_t ClickRow = 0;  // the list item a panel press landed on, 0 for none
  volatile uint8_t StepCountdown = 0;

  // Dispatch.
  volatile uint16_t ActionFlags = 0;
  uint8_t DialogRequest = kNoDialog;
  int32_t TargetX = 0, TargetY = 0;
  int16_t JumpX = 0, JumpY = 0;  // where the pointer was at the right press

  // Menu.
  CommandSet commandSet = EmptyFieldCommands;
  uint8_t HighlightedButton = kNoButton;
  uint8_t PointedButton = kNoButton;
  uint8_t Language = 0;  // 0 Russian, 1 English

  // Pointer zones.
  uint8_t RepeatCounter = 0;

  // Requests to the field view, written at poll points.
  ZoomRequest zoomRequest;
  volatile int16_t WheelClicks = 0;  // turned since the last tick; negative away from the user
  struct MiddleDrag {
    uint8_t active = 0;
    int16_t anchorX = 0, anchorY = 0;  // the window cell under the pointer the view has followed to
  } pan;
  ScrollRequest scrollRequest;
  // A left drag in the field that sets or clears cells (app/stroke.h).
  Stroke stroke;

  life::World world;

  // Widgets and the field view.
  Slider zoom, speed;
  FieldView field{screen, world, zoom, *this};
  ProgressBar progress;
  OrganismList organismList{field};
  FileList fileList;
  TextField nameField{470, 118};

  // The additions: undo and redo, a copy asked for during a generation, a
  // file dropped on the window that waits for the main loop.
  EditHistory history;
  // The generation-0 snapshot being written behind a run (app/snapshot_writer.h).
  SnapshotWriter snapshotWriter;
  bool CopyRequested = false;
  std::string DroppedFile;
  // Open and Save as: where the browser is, its list and name field.
  FileBrowser browser;

  // Work the user waits for (app/wait.h): its ticks and what the bar shows of it.
  WaitState wait;

  // Connects the generation step to the screen and input (app/run.cpp).
  std::unique_ptr<life::StepHost> screenHost;

  // platform::InterruptSink
  void KeyboardInterrupt(uint8_t byte) override;
  void MouseInterrupt(uint16_t condition, uint16_t buttons, int16_t x, int16_t y) override;
  void TimerInterrupt() override;
  bool KeyTaken() const override { return PendingKey == 0; }
  bool KeyFlagged() const override { return (ActionFlags & KeyPending) != 0; }
  void FileDropped(const std::string& path) override;
  void TextInput(const std::string& utf8) override;

  // FieldEvents
  void CursorMoved() override;
  void WindowRepainted() override;
};
