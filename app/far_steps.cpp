#include "app/far_steps.h"

#include "app/dispatch.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/run.h"
#include "app/screen.h"
#include "life/world.h"
#include "panels/captions.h"
#include "platform/colours.h"
#include "ui/mouse.h"
#include "view/field.h"

namespace {

// Whether Enter or keypad Enter would be taken now.
bool RunOffered(const Program& p) {
  const CommandSet set = p.commandSet;
  return (set.Has(kNextButton) || set.Has(kStopButton) || set.Has(kAutoButton)) && !p.RunKeysHeld;
}

// The screen host, but a settle is no generation of a run: no pause of the run is set for it.
class SettleHost final : public life::StepHost {
 public:
  explicit SettleHost(life::StepHost& h) : h_(h) {}
  void CellHandled() override { h_.CellHandled(); }
  uint64_t CallsWithoutEffect() const override { return h_.CallsWithoutEffect(); }
  void CellsPassed(uint64_t n) override { h_.CellsPassed(n); }
  void StretchHandled() override { h_.StretchHandled(); }
  void UpdateFinished() override { h_.UpdateFinished(); }
  void OutOfMemory() override { h_.OutOfMemory(); }

 private:
  life::StepHost& h_;
};

}  // namespace

void ChangeStepSize(Program& p, int by) {
  if (!RunOffered(p)) return;
  const int k = int(p.StepExponent) + by;
  if (k < 0 || k > kMaxStepExponent) return;
  p.StepExponent = uint8_t(k);
  HidePointer(p.mouse);
  DrawStepSize(p, true);
  ShowPointer(p.mouse);
}

void DrawStepSize(Program& p, bool clearFirst) {
  const CaptionText caption = StepSizeCaption(p.StepExponent);
  if (clearFirst) FillRect(p.gfx, caption.rect, platform::kLightGrey);
  if (p.StepExponent == 0) return;
  p.gfx.SetColour(platform::kBrown);
  DrawCaption(p.gfx, caption, p.Language);
}

void FarStep(Program& p) {
  life::World& u = p.world;
  life::StepHost& host = ScreenHost(p);
  // Between far steps the cells stay where they are computed.
  u.Advance(uint64_t{1} << p.StepExponent, host, false);
  // The counters as a generation's neighbour update leaves them.
  u.changeCount = 0;
  u.progressCount = 0;
  // Nothing was drawn cell by cell: the window shows the result whole, asked
  // of the world in blocks, and the frame tells of cells outside it.
  HidePointer(p.mouse);
  DrawField(p.field);
  RedrawAllCells(p.field);
  DrawStatus(p);
  ShowPointer(p.mouse);
  // The run's pause between steps, input served meanwhile.
  host.UpdateStarted();
  host.UpdateFinished();
}

void SettleCells(Program& p) {
  SettleHost host(ScreenHost(p));
  p.world.Settle(host);
}
