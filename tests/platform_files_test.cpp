#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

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

// What the medium says decides the code: no space (or no quota) is told apart
// from other failures, and the old file stays as it was either way.
TEST(PlatformFiles, AFailedWriteSaysWhetherTheMediumIsFull) {
  const std::pair<int, int> cases[] = {{ENOSPC, platform::kDiskFull},
                                       {EDQUOT, platform::kDiskFull},
                                       {EIO, platform::kFileWriteFault},
                                       {EFBIG, platform::kFileWriteFault}};
  for (const auto& [error, code] : cases) {
    SCOPED_TRACE(strerror(error));
    ScopedTempDir dir;
    Put("keep.lif", "old!");
    std::string big(200000, 'n');
    platform::InjectWriteFailureAfter(1000, error);
    platform::SafeWriter w;
    ASSERT_EQ(w.Begin("keep.lif"), platform::kFileOk);
    int got = w.Write(big.data(), big.size());
    if (got == platform::kFileOk) got = w.Commit();
    platform::InjectWriteFailureAfter(-1);
    EXPECT_EQ(got, code);
    EXPECT_EQ(Get("keep.lif"), "old!");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"keep.lif"});
  }
}

// The same from the kernel: a save that does not fit a small file system. A
// child process mounts one in a namespace of its own (where the system allows
// it) and reports what the save answered.
TEST(PlatformFiles, ASaveThatDoesNotFitTheFileSystemIsDiskFull) {
  ScopedTempDir dir;
  fs::create_directory("small");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWNS) != 0) {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
      auto write = [](const char* file, const std::string& text) {
        const int fd = open(file, O_WRONLY);
        const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      write("/proc/self/setgroups", "deny");
      if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        _exit(77);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "small", "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    Put("small/keep.lif", "old!");
    std::string big(1 << 20, 'n');
    platform::SafeWriter w;
    int code = w.Begin("small/keep.lif");
    if (code == platform::kFileOk) code = w.Write(big.data(), big.size());
    if (code == platform::kFileOk) code = w.Commit();
    const bool kept = Get("small/keep.lif") == "old!" && Entries("small") == std::vector<std::string>{"keep.lif"};
    _exit(code == platform::kDiskFull && kept ? 0 : code == platform::kFileOk ? 1 : kept ? 2 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace for a small file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: another code, 3: the old file changed";
}

// A process id that no process has (a child that has ended and been reaped).
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A save removes the temporaries that killed saves left in its directory: its
// own by their exact name, of a writer whose process is gone and whose lock is
// free (or, in the older form without a process id, unchanged for a day).
// Everything else stays.
TEST(PlatformFiles, ASaveRemovesOnlyAbandonedTemporaries) {
  ScopedTempDir dir;
  const std::string gone = std::to_string(EndedProcess());
  const std::string self = std::to_string(getpid());
  enum Kind { File, OldFile, Locked, Directory, Link };
  struct Entry {
    std::string name;
    Kind kind;
    bool stays;
  };
  const Entry entries[] = {
      {".A.LIF.tmp-" + gone + "-aZ09bY", File, false},
      {".WORK.TIM.tmp-" + gone + "-Q1w2E3", File, false},
      {".x.tmp-" + gone + "-Q1w2E3", File, false},
      {".B.LIF.tmp-" + self + "-aZ09bY", File, true},  // this process writes it
      {".C.LIF.tmp-1-aZ09bY", File, true},             // a live process
      {".D.LIF.tmp-" + gone + "-aZ09bY", Locked, true},
      {".E.LIF.tmp-Q1w2E3", OldFile, false},
      {".F.LIF.tmp-Q1w2E3", File, true},  // the older form, changed lately
      {".G.LIF.tmp-" + gone + "-aZ09b", File, true},
      {".H.LIF.tmp-" + gone + "-aZ09b!", File, true},
      {".I.LIF.tmp-0" + gone + "-aZ09bY", File, true},
      {"J.LIF.tmp-" + gone + "-aZ09bY", File, true},
      {".K.LIF.tmp-" + gone + "-aZ09bY.bak", File, true},
      {"..tmp-" + gone + "-aZ09bY", File, true},
      {".L.LIF.tmp-" + gone + "-aZ09bY", Directory, true},
      {".M.LIF.tmp-" + gone + "-aZ09bY", Link, true},
      {".N.LIF.tmp-" + gone + "x-aZ09bY", File, true},
  };
  Put("target", "t");
  std::vector<int> locks;
  std::vector<std::string> staying = {"new.lif", "target"};
  for (const Entry& e : entries) {
    if (e.kind == Directory) {
      fs::create_directory(e.name);
    } else if (e.kind == Link) {
      fs::create_symlink("target", e.name);
    } else {
      Put(e.name, "half");
    }
    if (e.kind == OldFile) fs::last_write_time(e.name, fs::file_time_type::clock::now() - std::chrono::hours(25));
    if (e.kind == Locked) {
      locks.push_back(open(e.name.c_str(), O_RDONLY));
      ASSERT_EQ(flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
    if (e.stays) staying.push_back(e.name);
  }
  fs::create_directory("sub");
  const std::string elsewhere = ".A.LIF.tmp-" + gone + "-aZ09bY";
  Put("sub/" + elsewhere, "half");
  std::sort(staying.begin(), staying.end());
  staying.insert(std::lower_bound(staying.begin(), staying.end(), "sub"), "sub");

  platform::SafeWriter w;
  ASSERT_EQ(w.Begin("new.lif"), platform::kFileOk);
  ASSERT_EQ(w.Commit(), platform::kFileOk);
  EXPECT_EQ(Entries(dir.path()), staying);
  EXPECT_EQ(Get("target"), "t");
  // Only the directory written into is looked at.
  EXPECT_EQ(Entries("sub"), std::vector<std::string>{elsewhere});
  ASSERT_EQ(w.Begin("sub/new.lif"), platform::kFileOk);
  ASSERT_EQ(w.Commit(), platform::kFileOk);
  EXPECT_EQ(Entries("sub"), std::vector<std::string>{"new.lif"});
  for (int fd : locks) close(fd);
}

// A save killed midway leaves its temporary; the next save, in any process,
// removes it, but never the temporary of a save still under way elsewhere.
TEST(PlatformFiles, TheTemporaryOfAKilledSaveGoesAtTheNextSave) {
  ScopedTempDir dir;
  auto temporaries = [&] {
    std::vector<std::string> names;
    for (const std::string& n : Entries(dir.path()))
      if (n.rfind(".P.LIF.tmp-", 0) == 0) names.push_back(n);
    return names;
  };
  int ready[2], hold[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(hold), 0);
  // Writers that are killed midway or stay under way until told; none outlives the test.
  struct Writers {
    std::vector<pid_t> pids;
    ~Writers() {
      for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } writers;
  auto start = [&](bool killed) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(hold[1]);
      platform::SafeWriter w;
      std::string half(100000, 'h');
      if (w.Begin("P.LIF") != platform::kFileOk || w.Write(half.data(), half.size()) != platform::kFileOk) _exit(1);
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (killed) raise(SIGKILL);
      while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
      }
      _exit(w.Commit() == platform::kFileOk ? 0 : 1);
    }
    char c;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    return pid;
  };
  auto reap = [&](pid_t pid) {
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
  };

  const int killed = reap(start(true));
  EXPECT_TRUE(WIFSIGNALED(killed));
  const std::vector<std::string> abandoned = temporaries();
  ASSERT_EQ(abandoned.size(), 1u);
  // Another process saves: the abandoned temporary goes.
  const pid_t live = start(false);
  writers.pids.push_back(live);
  const std::vector<std::string> underWay = temporaries();
  ASSERT_EQ(underWay.size(), 1u);
  EXPECT_NE(underWay[0], abandoned[0]);
  EXPECT_NE(underWay[0].find("-" + std::to_string(live) + "-"), std::string::npos) << underWay[0];
  // Its writer holds it locked, which tells it from an abandoned one where the
  // process id says nothing (another process namespace or host).
  const int probe = open(underWay[0].c_str(), O_RDONLY);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);

  // A save here leaves the one under way alone, and that save completes.
  Put("P.LIF", "old");
  platform::SafeWriter w;
  ASSERT_EQ(w.Begin("Q.LIF"), platform::kFileOk);
  ASSERT_EQ(w.Commit(), platform::kFileOk);
  EXPECT_EQ(temporaries(), underWay);
  ASSERT_EQ(write(hold[1], "c", 1), 1);
  writers.pids.clear();
  const int done = reap(live);
  EXPECT_TRUE(WIFEXITED(done) && WEXITSTATUS(done) == 0);
  EXPECT_EQ(Get("P.LIF"), std::string(100000, 'h'));
  EXPECT_TRUE(temporaries().empty());
  for (int fd : {ready[0], ready[1], hold[0], hold[1]}) close(fd);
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
