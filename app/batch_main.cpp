// lifeplane-batch: loads a pattern, computes generations with the same step as
// the editor, prints the population and optionally writes the result. No window.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/cell_list.h"
#include "files/pattern_text.h"
#include "files/readers.h"
#include "files/store_sink.h"
#include "formats/macrocell.h"
#include "life/step.h"
#include "life/universe.h"
#include "life/world.h"

namespace {

const char kUsage[] =
    "usage: lifeplane-batch [--generations N] [--every K] [--output FILE [--format F]] [--engine KIND]\n"
    "                       [--changes] PATTERN\n"
    "  Loads PATTERN (Life 1.05/1.06, run-length, plaintext or cell-list file,\n"
    "  also gzip-compressed),\n"
    "  computes N generations (default 0, at most 2^63 - 1) of rule 23/3 and prints\n"
    "  \"generation G population P\" after every K generations and at the end.\n"
    "  --output FILE writes the live cells: FILE.rle run-length with its position,\n"
    "  FILE.cells plaintext, FILE.mc macrocell (FILE.mc.gz compressed), any other name\n"
    "  a cell-list file.\n"
    "  --format rle|cells|mc|list chooses the format whatever the name (mc: compressed when FILE ends in .gz).\n"
    "  --engine list|tiles|hash chooses the generation engine (default: LIFEPLANE_ENGINE, else tiles);\n"
    "  list and tiles give the same results generation by generation; hash (the far-in-time\n"
    "  engine) computes many generations at once and lists the cells row by row.\n"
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

// The loader's sink, which also keeps what the file says beyond its cells.
class BatchSink final : public files::StoreSink {
 public:
  explicit BatchSink(life::World& u) : StoreSink(u) {}
  void Generation(uint64_t g) override { generation = g; }
  void Problem(const std::string& why) override { problem = why; }
  uint64_t generation = 0;
  std::string problem;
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

const char* Message(files::ReadStatus s) {
  switch (s) {
    case files::ReadStatus::NotFound:
      return "FILE NOT FOUND";
    case files::ReadStatus::AccessError:
      return "ACCESS ERROR";
    default:
      return "INVALID FILE";
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t generations = 0, every = 0;
  std::string output, pattern, engine;
  files::OutputFormat format = files::OutputFormat::CellList;
  bool formatGiven = false, macrocell = false;
  bool havePattern = false, printChanges = false;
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
    if (a == "--generations" || a == "--every") {
      std::string v;
      uint64_t n = 0;
      if (!takeValue(v) || !ParseCount(v.c_str(), INT64_MAX, n)) return Usage(stderr, 1);
      if (a == "--every") {
        if (n == 0) return Usage(stderr, 1);
        every = n;
      } else {
        generations = n;
      }
    } else if (a == "--changes" && !inlineValue) {
      printChanges = true;
    } else if (a == "--engine") {
      if (!takeValue(engine) || !life::IsEngineKind(engine)) return Usage(stderr, 1);
    } else if (a == "--format") {
      std::string v;
      if (!takeValue(v)) return Usage(stderr, 1);
      macrocell = v == "mc";
      if (!macrocell && !files::ParseFormat(v, format)) return Usage(stderr, 1);
      formatGiven = true;
    } else if (a == "--output") {
      if (!takeValue(output) || output.empty()) return Usage(stderr, 1);
    } else if (a == "--") {
      if (i + 2 != argc || havePattern) return Usage(stderr, 1);
      pattern = argv[++i];
      havePattern = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(stderr, 1);
    } else {
      if (havePattern) return Usage(stderr, 1);
      pattern = argv[i];
      havePattern = true;
    }
  }
  if (!havePattern || (formatGiven && output.empty())) return Usage(stderr, 1);
  bool gzip = false;
  if (!formatGiven) {
    macrocell = formats::IsMacrocellName(output, gzip);
    format = files::FormatForName(output);
  } else if (macrocell) {
    gzip = output.size() >= 3 && output.compare(output.size() - 3, 3, ".gz") == 0;
  }
  if (printChanges && engine == "hash") {
    std::fprintf(stderr, "--changes counts every generation, which the hash engine does not compute\n");
    return 1;
  }

  life::World u(engine);
  BatchSink sink(u);
  files::ReadStatus status = files::ReadPatternFile(pattern, sink);
  if (status != files::ReadStatus::Ok) {
    if (sink.problem.empty())
      std::fprintf(stderr, "%s: %s\n", pattern.c_str(), Message(status));
    else
      std::fprintf(stderr, "%s: %s (%s)\n", pattern.c_str(), Message(status), sink.problem.c_str());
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
    std::fprintf(stderr, "%s: out of memory while loading\n", pattern.c_str());
    return 3;
  }
  u.SetGeneration64(sink.generation);
  if (generations > UINT64_MAX - sink.generation) {
    std::fprintf(stderr, "%s: generation %llu and %llu more would pass 2^64 - 1\n", pattern.c_str(),
                 static_cast<unsigned long long>(sink.generation), static_cast<unsigned long long>(generations));
    return 1;
  }

  auto report = [&](FILE* to, const char* format) {
    std::fprintf(to, format, static_cast<unsigned long long>(u.Generation64()),
                 static_cast<unsigned long long>(u.Population64()));
  };
  uint64_t printed = UINT64_MAX;
  if (u.Far() != nullptr) {
    // The far-in-time engine takes each stretch between reports at once (a
    // pattern too large for the chosen engine stays there too).
    if (printChanges) {
      std::fprintf(stderr, "--changes counts every generation, which the hash engine does not compute\n");
      return 1;
    }
    for (uint64_t g = 0; g < generations;) {
      const uint64_t stretch = every != 0 ? std::min(every, generations - g) : generations - g;
      if (!u.Advance(stretch, host)) {
        report(stderr, "out of memory at generation %llu (population %llu)\n");
        return 3;
      }
      g += stretch;
      if (every != 0 && g % every == 0) {
        report(stdout, "generation %llu population %llu\n");
        printed = g;
      }
    }
  } else {
    for (uint64_t g = 1; g <= generations; ++g) {
      u.Step(host);
      if (host.outOfMemory) {
        report(stderr, "out of memory at generation %llu (population %llu)\n");
        return 3;
      }
      if (every != 0 && g % every == 0) {
        report(stdout, "generation %llu population %llu\n");
        printed = g;
      }
    }
  }
  if (printed != generations) report(stdout, "generation %llu population %llu\n");
  if (printChanges) std::printf("changes %llu\n", static_cast<unsigned long long>(host.changes));
  std::fflush(stdout);

  if (!output.empty()) {
    if (macrocell) {
      const int code = formats::WriteMacrocellFile(output, u, gzip);
      if (code == formats::kNoMemory) {
        std::fprintf(stderr, "%s: out of memory while writing\n", output.c_str());
        return 3;
      }
      if (code != 0) {
        std::fprintf(stderr, "%s: ACCESS ERROR\n", output.c_str());
        return 2;
      }
      return 0;
    }
    // The writers take the cells in memory, within what the node cap leaves.
    const uint64_t cap = u.NodeCap(), used = u.NodesInUse();
    const uint64_t spare = cap > used ? cap - used : 0;
    const uint64_t room = spare > UINT64_MAX / life::BytesPerListNode()
                              ? UINT64_MAX
                              : spare * life::BytesPerListNode() / sizeof(files::PatternCell);
    if (u.Population64() > room || u.Population64() > SIZE_MAX / sizeof(files::PatternCell)) {
      std::fprintf(stderr, "%s: out of memory while writing\n", output.c_str());
      return 3;
    }
    std::vector<files::PatternCell> cells;
    cells.reserve(size_t(u.Population64()));
    auto add = [&](life::Point c) { cells.push_back({c.x, c.y}); };
    // Text formats sort the cells by place; only the cell list keeps the order.
    if (format == files::OutputFormat::CellList) {
      life::ForEachLive(u, add);
    } else {
      life::ForEachCell(u, add);
    }
    const int code = files::WritePatternFile(output, format, cells);
    if (code != 0) {
      std::fprintf(stderr, "%s: %s\n", output.c_str(),
                   code < 0 ? "the pattern is too large for plaintext" : "ACCESS ERROR");
      return 2;
    }
  }
  return 0;
}
