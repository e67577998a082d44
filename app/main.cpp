/*
 * Runs the program on an SDL machine and returns its exit code.
 */
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/sdl_machine.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::SdlMachine machine;
  return RunProgram(machine, args);
}
