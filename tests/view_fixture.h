// A Program on the headless machine with the screen laid out and an empty field
// shown, for tests that call the view and panel operations directly.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/screen.h"
#include "life/list/universe.h"
#include "panels/layout.h"
#include "platform/headless.h"
#include "ui/mouse.h"
#include "view/cursor.h"
#include "view/field.h"

class ViewTest : public ::testing::Test {
 protected:
  platform::HeadlessMachine machine;
  Program p{machine};
  platform::Surface& gfx = machine.Screen();

  void SetUp() override {
    ASSERT_TRUE(machine.OpenGraphics());
    // Away from the field, so that nothing depends on the pointer.
    p.mouse.MouseX = 600;
    p.mouse.MouseY = 470;
    DrawStartupLayout(p);
    ASSERT_TRUE(InitCursor(p.field.cursor));
    ShowEmptyField();
  }
  void TearDown() override { DoneCursor(p.field.cursor); }

  // What a clear does to the view: cursor on (0, 0) in the middle, empty window, light cyan frame.
  void ShowEmptyField() {
    ComputeZoom(p.field);
    ResetCursor(p.field);
    DrawField(p.field);
    p.field.frame.wanted = 0;
    UpdateFrame(p.field);
  }
  void SetZoomValue(int v) {
    p.zoom.value = v;
    ShowEmptyField();
  }

  // A live cell in the store only (neighbour counts play no part in drawing).
  void AddLive(int32_t x, int32_t y) { ASSERT_TRUE(p.world.AddLoaded(x, y)); }

  // The pixel in the middle of the square of window cell (c, r).
  uint8_t WindowCellPixel(int c, int r) const {
    const int s = p.field.CellSize;
    return gfx.Pixel(20 + (c - 1) * s + s / 2, 20 + (r - 1) * s + s / 2);
  }
  uint8_t PlaneCellPixel(int32_t x, int32_t y) const {
    return WindowCellPixel(int(x - p.field.originX), int(y - p.field.originY));
  }

  std::vector<uint8_t> Snapshot() const {
    return std::vector<uint8_t>(gfx.Pixels(), gfx.Pixels() + platform::kScreenWidth * platform::kScreenHeight);
  }

  // Whether the screen still equals an earlier snapshot; names the first difference.
  ::testing::AssertionResult Unchanged(const std::vector<uint8_t>& before) const {
    const auto now = Snapshot();
    for (size_t i = 0; i < now.size(); ++i)
      if (now[i] != before[i])
        return ::testing::AssertionFailure()
               << "pixel (" << i % platform::kScreenWidth << ", " << i / platform::kScreenWidth << ") is "
               << int(now[i]) << ", was " << int(before[i]);
    return ::testing::AssertionSuccess();
  }

  // Whether the region shows exactly `text` in `colour` centred at (x, y) on a
  // `background` bar covering the region.
  ::testing::AssertionResult ShowsText(int x1, int y1, int x2, int y2, int x, int y, const std::string& cp866,
                                       uint8_t colour = 4, uint8_t background = 7) const {
    platform::Surface ref;
    ref.SetFont(gfx.GetFont());
    ref.SetFillStyle(background);
    ref.Bar(x1, y1, x2, y2);
    ref.SetColour(colour);
    ref.OutText(x, y, cp866);
    for (int py = y1; py <= y2; ++py)
      for (int px = x1; px <= x2; ++px)
        if (ref.Pixel(px, py) != gfx.Pixel(px, py))
          return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ") is " << int(gfx.Pixel(px, py))
                                               << ", expected " << int(ref.Pixel(px, py));
    return ::testing::AssertionSuccess();
  }
};
