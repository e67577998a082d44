// lifeplane-batch: loads a pattern, computes generations with the same step as
// the editor, prints the population and optionally writes the result. No window.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "formats/cell_list.h"
#include "formats/macrocell.h"
#include "formats/pattern_text.h"
#include "formats/readers.h"
#include "formats/store_sink.h"
#include "life/engine.h"
#include "life/node_cap.h"
#include "life/world.h"
#include "platform/files.h"

namespace {

// Printed with fputs, so a percent sign in it needs no escaping. The limit 2^63 - 1 is the
// INT64_MAX test in ParseArguments, and the exit codes are the values RunBatch and BadUsage
// return; change them together.
const char kUsage[] =
    "usage: lifeplane-batch [--generations N] [--every K] [--output FILE [--format F]] [--engine KIND]\n"
    "                       [--changes] PATTERN\n"
    "  Loads PATTERN (Life 1.05/1.06, run-length, plaintext, macrocell or cell-list file,\n"
    "  also gzip-compressed),\n"
    "  computes N generations (default 0, at most 2^63 - 1) of rule 23/3 and prints\n"
    "  \"generation G population P\" after every K generations and at the end.\n"
    "  --output FILE writes the live cells: FILE.rle run-length with its position,\n"
    "  FILE.cells plaintext, FILE.mc macrocell (FILE.mc.gz compressed), any other name\n"
    "  a cell-list file.\n"
    "  --format rle|cells|mc|list chooses the format whatever the name (mc: compressed when FILE\n"
    "  ends in .gz).\n"
    "  --engine list|tiles|hash chooses the generation engine (default: LIFEPLANE_ENGINE, else tiles);\n"
    "  list and tiles give the same results generation by generation; hash (the far-in-time\n"
    "  engine) computes many generations at once and lists the cells row by row.\n"
    "  --changes also prints \"changes C\" at the end: the cells born or died in all (not with hash).\n"
    "Exit codes: 0 done, 1 bad usage, 2 pattern or output file failed, 3 out of memory.\n";

// Final, so the shared step inlines its empty hooks.
class BatchHost final : public life::StepHost {
 public:
  // The counters are held by reference and must outlive the host; RunBatch declares the world
  // first for that reason.
  explicit BatchHost(const life::Counters& c) : c_(c) {}
  // Adds the count as unsigned 32 bits before widening, so a value of -1 would add 4294967295
  // instead of taking one away.
  void GenerationCounted() override { changes += uint32_t(c_.changeCount); }
  void OutOfMemory() override { outOfMemory = true; }
  bool Quiet() const override { return true; }
  life::SurvivorReports SurvivorsWanted(life::CellWindow&) const override { return life::SurvivorReports::None; }
  // The one-generation loop in RunBatch tests this after each Step; the far-in-time path goes by
  // Advance's return value instead.
  bool outOfMemory = false;
  uint64_t changes = 0;

 private:
  const life::Counters& c_;
};

// The loader's sink, which also keeps what the file says beyond its cells.
class BatchSink final : public formats::StoreSink {
 public:
  explicit BatchSink(life::World& u) : StoreSink(u) {}
  void Generation(uint64_t g) override { generation = g; }
  void Problem(const std::string& why) override { problem = why; }
  // Stays 0 when the reader reports no generation, so counting then starts at 0.
  uint64_t generation = 0;
  std::string problem;
};

// Accepts plain decimal digits from 0 to max and leaves out untouched on failure. The first
// character is tested because strtoull would skip blanks and take a sign, turning "-1" into a huge
// number; the same test refuses an empty string.
bool ParseCount(const char* text, uint64_t max, uint64_t& out) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  // errno catches numbers beyond 64 bits, and the end test refuses trailing text such as "10x".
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

// RunBatch handles Ok and OtherRule before it asks for a message, so the default stands for the
// remaining failures.
const char* Message(formats::ReadStatus s) {
  switch (s) {
    case formats::ReadStatus::NotFound: return "FILE NOT FOUND";
    case formats::ReadStatus::AccessError: return "ACCESS ERROR";
    default: return "INVALID FILE";
  }
}

// What the command line asks for.
struct BatchOptions {
  // Zero in every means no reports along the way; the parser refuses a typed 0, so the two cases
  // cannot be confused.
  uint64_t generations = 0, every = 0;
  std::string output, pattern, engine;
  // Not used when macrocell is set: that file goes through a writer of its own.
  formats::OutputFormat format = formats::OutputFormat::CellList;
  bool macrocell = false, gzip = false;  // a macrocell file, compressed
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
    // Splits "--every=5" into the option and its value. The first '=' divides, so "--output=a=b"
    // names the file "a=b", and a pattern called "a=b" is left whole.
    if (a.rfind("--", 0) == 0) {
      size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineValue = true;
      }
    }
    // Takes the inline value or else the next argument, moving i so that the loop does not read it
    // again as an option. An empty inline value counts as given.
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
      // The upper limit keeps the generation loops clear of 64-bit wrap-around and below the
      // UINT64_MAX that RunBatch uses as a marker.
      if (!ParseCount(v.c_str(), INT64_MAX, n) || (a == "--every" && n == 0)) return badValue(v);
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
      // Assigned on every --format, so the last one wins: "mc" followed by "rle" clears the flag
      // again.
      o.macrocell = v == "mc";
      if (!o.macrocell && !formats::ParseFormat(v, o.format)) return badValue(v);
      formatGiven = true;
    } else if (a == "--output") {
      if (!takeValue(o.output)) return BadUsage(needsValue);
      // An empty name would later read as no output asked for, so it is refused here.
      if (o.output.empty()) return badValue(o.output);
    } else if (a == "--") {
      // Exactly one argument may follow "--", and it may begin with a dash. With "-- a b" the
      // message names b; with "a -- b" the pattern is already taken, so it names b as well.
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
  if (!formatGiven) {
    o.macrocell = formats::IsMacrocellName(o.output, o.gzip);
    o.format = formats::FormatForName(o.output);
  } else if (o.macrocell) {
    // The size is tested first because size() - 3 would wrap for a shorter name and compare would
    // throw.
    o.gzip = o.output.size() >= 3 && o.output.compare(o.output.size() - 3, 3, ".gz") == 0;
  }
  // Sees just an engine named on the command line; RunBatch tests again once the world shows which
  // engine it has.
  if (o.printChanges && o.engine == "hash")
    return BadUsage("option '--changes' counts every generation, which the hash engine does not compute");
  return std::nullopt;
}

// Loads, computes, prints and writes; the exit code.
int RunBatch(const BatchOptions& o) {
  life::World u(o.engine);
  BatchSink sink(u);
  formats::ReadStatus status = formats::ReadPatternFile(o.pattern, sink);
  if (status == formats::ReadStatus::OtherRule) {
    std::fprintf(stderr, "%s: OTHER RULE %s (only B3/S23 is computed)\n", o.pattern.c_str(), sink.otherRule.c_str());
    return 2;
  }
  if (status != formats::ReadStatus::Ok) {
    if (sink.problem.empty())
      std::fprintf(stderr, "%s: %s\n", o.pattern.c_str(), Message(status));
    else
      std::fprintf(stderr, "%s: %s (%s)\n", o.pattern.c_str(), Message(status), sink.problem.c_str());
    return 2;
  }
  BatchHost host(u);
  // A failure in FinishLoad is folded into the sink's flag, so both kinds of memory shortage while
  // loading leave by the same exit.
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

  u.SetGeneration64(sink.generation);
  // Subtracts rather than adds, since the sum itself could wrap. A file at generation 2^64 - 11
  // leaves room for 10 more; 11 are refused.
  if (o.generations > UINT64_MAX - sink.generation) {
    std::fprintf(stderr, "%s: generation %llu and %llu more would pass 2^64 - 1\n", o.pattern.c_str(),
                 static_cast<unsigned long long>(sink.generation), static_cast<unsigned long long>(o.generations));
    return 1;
  }

  // The format must hold two %llu, generation first and population second.
  auto report = [&](FILE* to, const char* format) {
    std::fprintf(to, format, static_cast<unsigned long long>(u.Generation64()),
                 static_cast<unsigned long long>(u.Population64()));
  };
  // Counts generations computed in this run, not the file's own number. The starting value cannot
  // equal o.generations, so a run of 0 generations still prints its final line.
  uint64_t printed = UINT64_MAX;
  if (u.Far() != nullptr) {
    // The far-in-time engine takes each stretch between reports at once (a
    // pattern too large for the chosen engine stays there too).
    if (o.printChanges) {
      std::fprintf(stderr, "%s: --changes counts every generation, which the hash engine does not compute\n",
                   o.pattern.c_str());
      return 1;
    }
    for (uint64_t g = 0; g < o.generations;) {
      // For 25 generations with a report every 10, the stretches are 10, 10 and 5. The last one
      // fails the report test below and is printed after the loop. Without --every a single
      // stretch covers everything.
      const uint64_t stretch = o.every != 0 ? std::min(o.every, o.generations - g) : o.generations - g;
      if (!u.Advance(stretch, host)) {
        report(stderr, "out of memory at generation %llu (population %llu)\n");
        return 3;
      }
      g += stretch;
      if (o.every != 0 && g % o.every == 0) {
        report(stdout, "generation %llu population %llu\n");
        printed = g;
      }
    }
  } else {
    for (uint64_t g = 1; g <= o.generations; ++g) {
      u.Step(host);
      if (host.outOfMemory) {
        report(stderr, "out of memory at generation %llu (population %llu)\n");
        return 3;
      }
      if (o.every != 0 && g % o.every == 0) {
        report(stdout, "generation %llu population %llu\n");
        printed = g;
      }
    }
  }
  // Skipped when the last periodic report already showed the final generation, so that no line
  // appears twice.
  if (printed != o.generations) report(stdout, "generation %llu population %llu\n");
  if (o.printChanges) std::printf("changes %llu\n", static_cast<unsigned long long>(host.changes));
  // Pushes the reports out before the file is written, ahead of any error line on stderr.
  std::fflush(stdout);

  if (!o.output.empty()) {
    if (o.macrocell) {
      // This writer works from the world itself, so it needs neither the cell vector nor the room
      // check below.
      const int code = formats::WriteMacrocellFile(o.output, u, o.gzip);
      if (code == formats::kNoMemory) {
        std::fprintf(stderr, "%s: out of memory while writing\n", o.output.c_str());
        return 3;
      }
      if (code != 0) {
        std::fprintf(stderr, "%s: %s\n", o.output.c_str(), code == platform::kDiskFull ? "DISK FULL" : "ACCESS ERROR");
        return 2;
      }
      return 0;
    }
    // The writers take the cells in memory, within what the node cap leaves.
    const uint64_t cap = u.NodeCap(), used = u.NodesInUse();
    // Guards the unsigned subtraction in case more nodes are in use than the cap allows.
    const uint64_t spare = cap > used ? cap - used : 0;
    // Turns spare nodes into bytes and then into cells, saturating where the product would
    // overflow. If a node took 24 bytes and a cell 8, 100 spare nodes would give room for 300
    // cells.
    const uint64_t room = spare > UINT64_MAX / life::BytesPerListNode()
                              ? UINT64_MAX
                              : spare * life::BytesPerListNode() / sizeof(formats::PatternCell);
    // The second test keeps the byte size of the vector within size_t, which also makes the cast
    // in reserve lossless.
    if (u.Population64() > room || u.Population64() > SIZE_MAX / sizeof(formats::PatternCell)) {
      std::fprintf(stderr, "%s: out of memory while writing\n", o.output.c_str());
      return 3;
    }
    std::vector<formats::PatternCell> cells;
    // Reserving once avoids regrowth, which would hold the old and new blocks together and exceed
    // the room just checked.
    cells.reserve(size_t(u.Population64()));
    auto add = [&](life::Point c) { cells.push_back({c.x, c.y}); };
    // Text formats sort the cells by place; only the cell list keeps the order.
    if (o.format == formats::OutputFormat::CellList) {
      life::ForEachLive(u, add);
    } else {
      life::ForEachCell(u, add);
    }
    const int code = formats::WritePatternFile(o.output, o.format, cells);
    // A negative code means the pattern does not fit plaintext; other nonzero codes are file
    // errors.
    if (code != 0) {
      std::fprintf(stderr, "%s: %s\n", o.output.c_str(),
                   code < 0                      ? "the pattern is too large for plaintext"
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
  // Tests whether a code is present, not its value: --help yields 0 and must still end the
  // program.
  if (const std::optional<int> code = ParseArguments(argc, argv, options)) return *code;
  return RunBatch(options);
}
