// lifeplane-batch: loads a pattern, computes generations with the same step as
// the editor, prints the population and optionally writes the result. No window.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/cell_list.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/step.h"
#include "life/world.h"
#include "platform/files.h"

namespace {

const char kUsage[] =
    "usage: lifeplane-batch [--generations N] [--every K] [--output FILE [--format F]] [--engine KIND]\n"
    "                       [--changes] PATTERN\n"
    "  Loads PATTERN (Life 1.05/1.06, run-length, plaintext or cell-list file,\n"
    "  also gzip-compressed),\n"
    "  computes N generations (default 0) of rule 23/3 and prints\n"
    "  \"generation G population P\" after every K generations and at the end.\n"
    "  --output FILE writes the live cells: FILE.rle run-length with its position,\n"
    "  FILE.cells plaintext, any other name a cell-list file.\n"
    "  --format rle|cells|list chooses the format whatever the name.\n"
    "  --engine list|tiles chooses the generation engine (default: LIFEPLANE_ENGINE, else tiles);\n"
    "  both give the same results.\n"
    "  --changes also prints \"changes C\" at the end: the cells born or died in all.\n"
    "Exit codes: 0 done, 1 bad usage, 2 pattern or output file failed, 3 out of memory.\n";

// Final, so the shared step inlines its empty hooks.
class BatchHost final : public life::StepHost {
 public:
  explicit BatchHost(const life::Counters& c) : c_(c) {}
  void GenerationCounted() override { changes += uint32_t(c_.changeCount); }
  void OutOfMemory() override { outOfMemory = true; }
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  bool outOfMemory = false;
  uint64_t changes = 0;

 private:
  const life::Counters& c_;
};

bool ParseCount(const char* text, uint64_t max, uint64_t& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  out = v;
  return true;
}

int Usage(FILE* to, int code) {
  std::fputs(kUsage, to);
  return code;
}

// A usage error: what was wrong, then the usage.
int BadUsage(const std::string& what) {
  std::fprintf(stderr, "lifeplane-batch: %s\n", what.c_str());
  return Usage(stderr, 1);
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

const char* Message(formats::ReadStatus s) {
  switch (s) {
    case formats::ReadStatus::NotFound:
      return "FILE NOT FOUND";
    case formats::ReadStatus::AccessError:
      return "ACCESS ERROR";
    default:
      return "INVALID FILE";
  }
}

// What the command line asks for.
struct BatchOptions {
  uint64_t generations = 0, every = 0;
  std::string output, pattern, engine;
  formats::OutputFormat format = formats::OutputFormat::CellList;
  bool printChanges = false;
};

// The options, or the exit code when the program ends here (a usage error, --help).
std::optional<int> ParseArguments(int argc, char** argv, BatchOptions& o) {
  bool formatGiven = false, havePattern = false;
  // --help wins over anything else on the line.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return Usage(stdout, 0);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0) {
      size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineValue = true;
      }
    }
    auto takeValue = [&](std::string& v) {
      if (inlineValue) {
        v = value;
        return true;
      }
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const std::string needsValue = "option " + Quoted(a) + " needs a value";
    auto badValue = [&](const std::string& v) {
      return BadUsage("bad value " + Quoted(v) + " for option " + Quoted(a));
    };
    if (a == "--generations" || a == "--every") {
      std::string v;
      uint64_t n = 0;
      if (!takeValue(v)) return BadUsage(needsValue);
      if (!ParseCount(v.c_str(), INT32_MAX, n) || (a == "--every" && n == 0)) return badValue(v);
      if (a == "--every") {
        o.every = n;
      } else {
        o.generations = n;
      }
    } else if (a == "--changes") {
      if (inlineValue) return BadUsage("option " + Quoted(a) + " takes no value");
      o.printChanges = true;
    } else if (a == "--engine") {
      if (!takeValue(o.engine)) return BadUsage(needsValue);
      if (!life::IsEngineKind(o.engine)) return badValue(o.engine);
    } else if (a == "--format") {
      std::string v;
      if (!takeValue(v)) return BadUsage(needsValue);
      if (!formats::ParseFormat(v, o.format)) return badValue(v);
      formatGiven = true;
    } else if (a == "--output") {
      if (!takeValue(o.output)) return BadUsage(needsValue);
      if (o.output.empty()) return badValue(o.output);
    } else if (a == "--") {
      if (i + 1 >= argc) return BadUsage("no pattern after '--'");
      if (havePattern || i + 2 < argc)
        return BadUsage("more than one pattern: " + Quoted(argv[havePattern ? i + 1 : i + 2]));
      o.pattern = argv[++i];
      havePattern = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return BadUsage("unknown option " + Quoted(argv[i]));
    } else {
      if (havePattern) return BadUsage("more than one pattern: " + Quoted(argv[i]));
      o.pattern = argv[i];
      havePattern = true;
    }
  }
  if (!havePattern) return BadUsage("no pattern given");
  if (formatGiven && o.output.empty()) return BadUsage("option '--format' needs '--output'");
  if (!formatGiven) o.format = formats::FormatForName(o.output);
  return std::nullopt;
}

// Loads, computes, prints and writes; the exit code.
int RunBatch(const BatchOptions& o) {
  life::World u(o.engine);
  formats::StoreSink sink(u);
  formats::ReadStatus status = formats::ReadPatternFile(o.pattern, sink);
  if (status == formats::ReadStatus::OtherRule) {
    std::fprintf(stderr, "%s: OTHER RULE %s (only B3/S23 is computed)\n", o.pattern.c_str(), sink.otherRule.c_str());
    return 2;
  }
  if (status != formats::ReadStatus::Ok) {
    std::fprintf(stderr, "%s: %s\n", o.pattern.c_str(), Message(status));
    return 2;
  }
  BatchHost host(u);
  if (!sink.outOfMemory) {
    if (u.FinishLoad(host))
      u.changeCount = u.population;
    else
      sink.outOfMemory = true;
  }
  if (sink.outOfMemory) {
    std::fprintf(stderr, "%s: out of memory while loading\n", o.pattern.c_str());
    return 3;
  }

  uint64_t printed = UINT64_MAX;
  for (uint64_t g = 1; g <= o.generations; ++g) {
    u.Step(host);
    if (host.outOfMemory) {
      std::fprintf(stderr, "out of memory at generation %d (population %d)\n", u.generation, u.population);
      return 3;
    }
    if (o.every != 0 && g % o.every == 0) {
      std::printf("generation %d population %d\n", u.generation, u.population);
      printed = g;
    }
  }
  if (printed != o.generations) std::printf("generation %d population %d\n", u.generation, u.population);
  if (o.printChanges) std::printf("changes %llu\n", static_cast<unsigned long long>(host.changes));
  std::fflush(stdout);

  if (!o.output.empty()) {
    std::vector<formats::PatternCell> cells;
    cells.reserve(size_t(u.population));
    auto add = [&](life::Point c) { cells.push_back({c.x, c.y}); };
    // Text formats sort the cells by place; only the cell list keeps the order.
    if (o.format == formats::OutputFormat::CellList) {
      life::ForEachLive(u, add);
    } else {
      life::ForEachCell(u, add);
    }
    const int code = formats::WritePatternFile(o.output, o.format, cells);
    if (code != 0) {
      std::fprintf(stderr, "%s: %s\n", o.output.c_str(),
                   code < 0                        ? "the pattern is too large for plaintext"
                   : code == platform::kDiskFull ? "DISK FULL"
                                                 : "ACCESS ERROR");
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  BatchOptions options;
  if (const std::optional<int> code = ParseArguments(argc, argv, options)) return *code;
  return RunBatch(options);
}
