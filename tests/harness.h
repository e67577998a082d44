// Whole-program scenarios on the headless machine with the virtual clock.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/run.h"
#include "platform/headless.h"
#include "platform/scan_codes.h"

namespace scan = platform::scan;

// A fresh temporary directory as the current directory for the test's lifetime.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "lifeplane-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(path_);
  }
  ~ScopedTempDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_, path_;
};

struct Session {
  Session() = default;
  // A session whose World runs this engine, whatever the environment chooses.
  explicit Session(life::World::MakeFn engine) : program(machine, engine) {}
  platform::HeadlessMachine machine;
  Program program{machine};
  int exitCode = -1;

  int Run(const std::vector<std::string>& args = {}) {
    exitCode = RunProgram(program, args);
    return exitCode;
  }
  uint8_t Pixel(int x, int y) const { return const_cast<platform::HeadlessMachine&>(machine).Screen().Pixel(x, y); }

  // The start-up alone, without command line and main loop, for tests that
  // call the program's operations directly. Shut down again on destruction.
  bool Start() {
    started = StartProgram(program) < 0;
    return started;
  }
  ~Session() {
    if (started) ShutDownProgram(program);
  }
  bool started = false;
};

// A cell-list pattern file: 8-byte records of x and y, signed 32-bit little-endian.
inline void WriteCellList(const std::string& path, const std::vector<std::pair<int32_t, int32_t>>& cells) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const auto& [x, y] : cells) {
    const uint32_t v[2] = {uint32_t(x), uint32_t(y)};
    for (uint32_t w : v) {
      const char b[4] = {char(w & 0xFF), char((w >> 8) & 0xFF), char((w >> 16) & 0xFF), char(w >> 24)};
      out.write(b, 4);
    }
  }
}
