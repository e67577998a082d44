// The real machine: an SDL2 window showing the surface at a whole-number scale.
#pragma once
#include "platform/font.h"
#include "platform/machine.h"

namespace platform {

class SdlMachine : public Machine {
 public:
  SdlMachine();
  ~SdlMachine() override;

  bool OpenGraphics() override;
  bool MouseDriverPresent() override;
  int MouseReset() override;
  void MouseShow() override;
  void MouseHide() override;
  void MouseSetShape(const PointerImage& image) override;
  void Idle() override;

 protected:
  double Now() override;
  void Pump() override;
  void Present() override;

 private:
  struct Impl;
  Impl* impl_;
  Font font_;
};

}  // namespace platform
