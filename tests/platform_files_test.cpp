#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlatformFiles, ListsRegularVisibleLifFilesSortedWithoutCase) {
  ScopedTempDir dir;
  for (const char* n : {"b.LIF", "A.lif", "Z.Lif", ".hidden.lif", "c.txt", "x.lifx", "lif", ".lif"}) Put(n, "x");
  fs::create_directory("dir.lif");
  EXPECT_EQ(platform::ListPatternFiles(), (std::vector<std::string>{"A.lif", "b.LIF", "Z.Lif"}));
  EXPECT_EQ(platform::ListPatternFiles(dir.path().string()), (std::vector<std::string>{"A.lif", "b.LIF", "Z.Lif"}));
}

TEST(PlatformFiles, ResultCodes) {
  ScopedTempDir dir;
  Put("here.lif", "12345678");
  EXPECT_EQ(platform::TestExisting("here.lif"), platform::kFileOk);
  EXPECT_EQ(platform::TestExisting("missing.lif"), platform::kFileNotFound);
  int code = platform::TestExisting("nodir/here.lif");
  EXPECT_NE(code, platform::kFileOk);
  EXPECT_NE(code, platform::kFileNotFound);  // a missing directory is not a missing file
  fs::create_directory("sub.lif");
  code = platform::TestExisting("sub.lif");
  EXPECT_NE(code, platform::kFileOk);
  EXPECT_NE(code, platform::kFileNotFound);
}

// Also for a privileged user: the owner write bit is the read-only mark.
TEST(PlatformFiles, ReadOnlyFileCannotBeOpenedOrErased) {
  ScopedTempDir dir;
  Put("ro.lif", "12345678");
  chmod("ro.lif", 0444);
  platform::File f;
  EXPECT_EQ(platform::OpenExisting("ro.lif", f), platform::kFileAccessDenied);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(platform::EraseFile("RO.LIF"), platform::kFileAccessDenied);
  EXPECT_TRUE(fs::exists("ro.lif"));
  platform::SafeWriter w;
  EXPECT_EQ(w.Begin("RO.LIF"), platform::kFileAccessDenied);
  EXPECT_EQ(Get("ro.lif"), "12345678");
}

TEST(PlatformFiles, NamesMatchWithoutRegardToCase) {
  ScopedTempDir dir;
  Put("glider.lif", "abcdefgh");
  EXPECT_EQ(platform::ResolveName("GLIDER.LIF"), "glider.lif");
  EXPECT_EQ(platform::ResolveName("Glider.Lif"), "glider.lif");
  EXPECT_EQ(platform::ResolveName("OTHER.LIF"), "OTHER.LIF");
  platform::File f;
  ASSERT_EQ(platform::OpenExisting("GLIDER.LIF", f), platform::kFileOk);
  char buf[16];
  size_t got = 0;
  ASSERT_EQ(f.Read(buf, sizeof buf, got), platform::kFileOk);
  EXPECT_EQ(std::string(buf, got), "abcdefgh");
  f.Close();

  // Replacing goes to the existing spelling; nothing new appears beside it.
  platform::SafeWriter w;
  ASSERT_EQ(w.Begin("GLIDER.LIF"), platform::kFileOk);
  ASSERT_EQ(w.Write("new", 3), platform::kFileOk);
  ASSERT_EQ(w.Commit(), platform::kFileOk);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"glider.lif"});
  EXPECT_EQ(Get("glider.lif"), "new");

  // A new file is created as typed.
  platform::SafeWriter n;
  ASSERT_EQ(n.Begin("NEW.LIF"), platform::kFileOk);
  ASSERT_EQ(n.Commit(), platform::kFileOk);
  EXPECT_TRUE(fs::exists("NEW.LIF"));

  EXPECT_EQ(platform::EraseFile("GLIDER.lif"), platform::kFileOk);
  EXPECT_FALSE(fs::exists("glider.lif"));
  EXPECT_EQ(platform::EraseFile("GLIDER.lif"), platform::kFileNotFound);

  // A path is used as given, its last part matched without case.
  fs::create_directory("Sub");
  Put("Sub/acorn.lif", "x");
  EXPECT_EQ(platform::ResolveName("Sub/ACORN.LIF"), "Sub/acorn.lif");
}

// Of names that differ only in case, the exact spelling wins, then the one
// whose stem is spelt exactly, then the first in byte order.
TEST(PlatformFiles, AnExactStemWinsOverAMatchWithoutRegardToCase) {
  ScopedTempDir dir;
  for (const char* f : {"GLIDER.lif", "glider.LIF", "Glider.Lif"}) Put(f, f);
  const std::pair<const char*, const char*> cases[] = {
      {"glider.LIF", "glider.LIF"}, {"glider.lif", "glider.LIF"}, {"Glider.LIF", "Glider.Lif"},
      {"GLIDER.LIF", "GLIDER.lif"}, {"gLIDER.LIF", "GLIDER.lif"},
  };
  for (const auto& [asked, found] : cases) EXPECT_EQ(platform::ResolveName(asked), found) << asked;
}

// Reading needs no write permission; the existence test of saving and removing does.
TEST(PlatformFiles, AFileWithoutTheWriteBitOpensForReading) {
  ScopedTempDir dir;
  Put("ro.lif", "12345678");
  chmod("ro.lif", 0444);
  platform::File f;
  ASSERT_EQ(platform::OpenForReading("RO.LIF", f), platform::kFileOk);
  char buf[16];
  size_t got = 0;
  ASSERT_EQ(f.Read(buf, sizeof buf, got), platform::kFileOk);
  EXPECT_EQ(std::string(buf, got), "12345678");
  EXPECT_EQ(f.Rewind(), platform::kFileOk);
  ASSERT_EQ(f.Read(buf, 4, got), platform::kFileOk);
  EXPECT_EQ(std::string(buf, got), "1234");
  EXPECT_EQ(platform::OpenForReading("missing.lif", f), platform::kFileNotFound);
  fs::create_directory("sub.lif");
  EXPECT_EQ(platform::OpenForReading("sub.lif", f), platform::kFileAccessDenied);
  EXPECT_EQ(platform::TestExisting("ro.lif"), platform::kFileAccessDenied);
}

TEST(PlatformFiles, PlainNames) {
  for (const char* ok : {"GLIDER.LIF", "A", "..LIF", "a\\b:c"}) EXPECT_TRUE(platform::IsPlainName(ok)) << ok;
  for (const char* no : {"", ".", "..", "../x.lif", "/etc/x", "a/b"}) EXPECT_FALSE(platform::IsPlainName(no)) << no;
  EXPECT_FALSE(platform::IsPlainName(std::string("a\0b", 3)));
}

TEST(PlatformFiles, FailedWriteLeavesTheOldFileAndNoTemporary) {
  ScopedTempDir dir;
  std::string old(100000, 'o');
  Put("keep.lif", old);
  std::string big(300000, 'n');

  platform::InjectWriteFailureAfter(70000);
  platform::SafeWriter w;
  ASSERT_EQ(w.Begin("keep.lif"), platform::kFileOk);
  int code = w.Write(big.data(), big.size());
  if (code == platform::kFileOk) code = w.Commit();
  platform::InjectWriteFailureAfter(-1);
  EXPECT_NE(code, platform::kFileOk);
  EXPECT_EQ(Get("keep.lif"), old);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"keep.lif"});

  // An uncommitted writer leaves nothing behind.
  {
    platform::SafeWriter a;
    ASSERT_EQ(a.Begin("keep.lif"), platform::kFileOk);
    ASSERT_EQ(a.Write("x", 1), platform::kFileOk);
  }
  EXPECT_EQ(Get("keep.lif"), old);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"keep.lif"});
}

// The kernel refuses the bytes (file size limit): a real failure of the medium.
TEST(PlatformFiles, MediumFullLeavesTheOldFile) {
  ScopedTempDir dir;
  std::string old(5000, 'o');
  Put("keep.lif", old);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 20000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string big(200000, 'n');
  platform::SafeWriter w;
  int code = w.Begin("keep.lif");
  if (code == platform::kFileOk) code = w.Write(big.data(), big.size());
  if (code == platform::kFileOk) code = w.Commit();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(code, platform::kFileOk);
  EXPECT_EQ(Get("keep.lif"), old);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"keep.lif"});
}

TEST(PlatformFiles, ReadOnlyDirectoryRefusesTheSave) {
  if (geteuid() == 0) GTEST_SKIP() << "a privileged user writes into read-only directories";
  ScopedTempDir dir;
  Put("keep.lif", "old!");
  chmod(".", 0555);
  platform::SafeWriter w;
  int code = w.Begin("keep.lif");
  if (code == platform::kFileOk) code = w.Commit();
  chmod(".", 0755);
  EXPECT_NE(code, platform::kFileOk);
  EXPECT_EQ(Get("keep.lif"), "old!");
}

TEST(PlatformFiles, ReplacingKeepsTheFileMode) {
  ScopedTempDir dir;
  Put("m.lif", "x");
  chmod("m.lif", 0640);
  platform::SafeWriter w;
  ASSERT_EQ(w.Begin("m.lif"), platform::kFileOk);
  ASSERT_EQ(w.Commit(), platform::kFileOk);
  struct stat st;
  ASSERT_EQ(stat("m.lif", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
