#include "platform/sdl_machine.h"

// Stub: the SDL window is built by the platform work.
namespace platform {
struct SdlMachine::Impl {};
SdlMachine::SdlMachine() : impl_(nullptr) {}
SdlMachine::~SdlMachine() = default;
bool SdlMachine::OpenGraphics() { return false; }
bool SdlMachine::MouseDriverPresent() { return false; }
int SdlMachine::MouseReset() { return 0; }
void SdlMachine::MouseShow() {}
void SdlMachine::MouseHide() {}
void SdlMachine::MouseSetShape(const PointerImage&) {}
void SdlMachine::Idle() {}
double SdlMachine::Now() { return 0; }
void SdlMachine::Pump() {}
void SdlMachine::Present() {}
}  // namespace platform
