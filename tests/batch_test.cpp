// lifeplane-batch as its users run it: the built program, its exit codes and
// what it says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/pattern_files_fixture.h"

namespace {

using pftest::Slurp;
using pftest::Spit;

const std::string kBatch = std::string(LIFEPLANE_BINARY_DIR) + "/lifeplane-batch";

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs a shell command line in the current directory; "BATCH" stands for the program.
Outcome Shell(std::string command) {
  for (size_t at; (at = command.find("BATCH")) != std::string::npos;) command.replace(at, 5, "'" + kBatch + "'");
  const int status = std::system((command + " >out.txt 2>err.txt").c_str());
  Outcome o;
  if (WIFEXITED(status)) o.code = WEXITSTATUS(status);
  o.out = Slurp("out.txt");
  o.err = Slurp("err.txt");
  return o;
}

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A bad argument is named on the first line, then the whole usage follows.
TEST(Batch, ABadArgumentIsNamedBeforeTheUsage) {
  ASSERT_TRUE(std::filesystem::exists(kBatch));
  ScopedTempDir dir;
  Spit("p.lif", pftest::Records(pftest::kGlider));
  const std::pair<const char*, const char*> cases[] = {
      {"--frob p.lif", "unknown option '--frob'"},
      {"--frob=3 p.lif", "unknown option '--frob=3'"},
      {"-x p.lif", "unknown option '-x'"},
      {"p.lif --generations", "option '--generations' needs a value"},
      {"--generations x p.lif", "bad value 'x' for option '--generations'"},
      {"--generations=-1 p.lif", "bad value '-1' for option '--generations'"},
      {"--generations 9223372036854775808 p.lif", "bad value '9223372036854775808' for option '--generations'"},
      {"--every 99999999999999999999 p.lif", "bad value '99999999999999999999' for option '--every'"},
      {"--engine hash --changes p.lif",
       "option '--changes' counts every generation, which the hash engine does not compute"},
      {"--every 0 p.lif", "bad value '0' for option '--every'"},
      {"--engine foo p.lif", "bad value 'foo' for option '--engine'"},
      {"--output x.gif --format gif p.lif", "bad value 'gif' for option '--format'"},
      {"--output= p.lif", "bad value '' for option '--output'"},
      {"p.lif --output", "option '--output' needs a value"},
      {"--changes=yes p.lif", "option '--changes' takes no value"},
      {"p.lif q.lif", "more than one pattern: 'q.lif'"},
      {"-- p.lif q.lif", "more than one pattern: 'q.lif'"},
      {"p.lif -- q.lif", "more than one pattern: 'q.lif'"},
      {"p.lif --", "no pattern after '--'"},
      {"--generations 3", "no pattern given"},
      {"--format rle p.lif", "option '--format' needs '--output'"},
  };
  for (const auto& [args, what] : cases) {
    SCOPED_TRACE(args);
    const Outcome o = Shell(std::string("BATCH ") + args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(FirstLine(o.err), std::string("lifeplane-batch: ") + what);
    EXPECT_EQ(o.err.substr(o.err.find('\n') + 1, 22), "usage: lifeplane-batch");
    EXPECT_EQ(o.out, "");
  }
  // Good arguments still work, and --help wins over a bad one.
  EXPECT_EQ(Shell("BATCH --generations=4 --every 2 -- p.lif").out,
            "generation 2 population 5\ngeneration 4 population 5\n");
  const Outcome help = Shell("BATCH --frob --help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: lifeplane-batch", 0), 0u);
}

// An output that does not fit its file system is "DISK FULL", not "ACCESS
// ERROR", and the old file stays. The small file system is mounted in a
// namespace of the command's own, where the system allows it.
TEST(Batch, AnOutputWithoutSpaceIsDiskFullAndTheOldFileStays) {
  ASSERT_TRUE(std::filesystem::exists(kBatch));
  ScopedTempDir dir;
  std::vector<lifetest::Cell> row;
  for (int i = 0; i < 20000; i += 2) row.push_back({i, 0});
  Spit("big.lif", pftest::Records(row));  // 80 000 bytes
  std::filesystem::create_directory("small");
  if (Shell("unshare -rm sh -c 'mount -t tmpfs -o size=64k none small'").code != 0)
    GTEST_SKIP() << "no mount namespace for a small file system here";
  const Outcome o = Shell(
      "unshare -rm sh -c 'mount -t tmpfs -o size=64k none small && printf old >small/out.lif && "
      "\"$0\" --output small/out.lif big.lif; rc=$?; cat small/out.lif >kept.txt; ls -a small >left.txt; exit $rc' "
      "BATCH");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, "small/out.lif: DISK FULL\n");
  EXPECT_EQ(Slurp("kept.txt"), "old");
  EXPECT_EQ(Slurp("left.txt"), ".\n..\nout.lif\n");
}

// A soup large enough that its generations are shared over the threads: one
// thread or several give the same counts and the same cells in the same order.
TEST(Batch, TheThreadsChangeNothingOfARun) {
  ASSERT_TRUE(std::filesystem::exists(kBatch));
  ScopedTempDir dir;
  std::string text;
  std::mt19937 rng(7);
  for (int y = 0; y < 1400; ++y) {
    for (int x = 0; x < 1400; ++x) text += rng() % 100 < 35 ? 'O' : '.';
    text += '\n';
  }
  Spit("soup.cells", text);
  std::string seen[2];
  for (int k = 0; k < 2; ++k) {
    const std::string threads = k == 0 ? "1" : "4";
    SCOPED_TRACE("LIFEPLANE_THREADS=" + threads);
    const Outcome o = Shell("LIFEPLANE_THREADS=" + threads +
                            " BATCH --generations 40 --every 10 --changes --output out.list soup.cells");
    EXPECT_EQ(o.code, 0) << o.err;
    seen[k] = o.out + Slurp("out.list");
  }
  EXPECT_NE(seen[0].find("generation 40 population"), std::string::npos) << seen[0].substr(0, 200);
  EXPECT_TRUE(seen[0] == seen[1]) << "the runs differ";
}

}  // namespace
