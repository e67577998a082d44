#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Set by tests from the main thread while a snapshot may be written on another.
std::atomic<int64_t> g_failAfter{-1};
std::atomic<int> g_failError{EIO};

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // a stable order for names that differ only in case
}

void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

std::string JoinPath(const std::string& path, const std::string& base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return base;
  return path.substr(0, slash + 1) + base;
}

// A missing entry: the name is missing (2) or its directory is (3).
int MissingCode(const std::string& path) {
  std::string dir, base;
  SplitPath(path, dir, base);
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
  return kPathNotFound;
}

int CodeFromErrno(int e, const std::string& path) {
  switch (e) {
    case ENOENT: return MissingCode(path);
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kFileAccessDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EFBIG:
    case EIO: return kFileWriteFault;
    default: return kFileAccessDenied;
  }
}

bool ReadOnlyMode(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

unsigned DefaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

bool WriteAll(int fd, const unsigned char* data, size_t n, int& err) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

const char kTempTag[] = ".tmp-";
// Temporaries of the form without a process id, which older versions wrote,
// count as abandoned only when nothing has changed them for this long.
constexpr time_t kUnnamedWriterStale = 24 * 60 * 60;

// Whether a directory entry is a temporary file of SafeWriter, by its exact
// form: "." NAME ".tmp-" PID "-" and the six letters or digits that mkostemp
// puts in, or the older form without "PID-" (pid 0).
bool ParseTempName(const std::string& name, pid_t& pid) {
  const size_t tag = name.rfind(kTempTag);
  if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2) return false;
  const std::string rest = name.substr(tag + sizeof kTempTag - 1);
  if (rest.size() < 6) return false;
  for (size_t i = rest.size() - 6; i < rest.size(); ++i) {
    const char c = rest[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  pid = 0;
  if (rest.size() == 6) return true;
  const std::string digits = rest.substr(0, rest.size() - 7);
  if (rest[rest.size() - 7] != '-' || digits.empty() || digits.size() > 9 || digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  pid = static_cast<pid_t>(std::stol(digits));
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporaries that no live writer is writing: ours by name and
// owner, their process gone (the id in the name exists no more) and their lock
// free (a writer holds it until its rename, also one in another process
// namespace or on another host that shares the directory). Anything in doubt
// stays.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  const pid_t self = getpid();
  const time_t now = time(nullptr);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    pid_t pid;
    if (!ParseTempName(name, pid)) continue;
    if (pid != 0 && (pid == self || kill(pid, 0) == 0 || errno != ESRCH)) continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (pid == 0 && !(st.st_mtime < now && now - st.st_mtime >= kUnnamedWriterStale)) continue;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, again;
    if (fstat(fd, &opened) == 0 && SameFile(opened, st) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &again) == 0 && SameFile(again, st))
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

}  // namespace

std::vector<std::string> ListPatternFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* d = opendir(directory.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (name.size() < 5 || !EqualNoCase(name.substr(name.size() - 4), ".lif")) continue;
    struct stat st;
    std::string full = directory + "/" + name;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end(), LessNoCase);
  return names;
}

int ReadDirectory(const std::string& folder, std::vector<DirectoryEntry>& out) {
  out.clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : kFileAccessDenied;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string full = (folder == "/" ? "" : folder) + "/" + name;
    if (stat(full.c_str(), &st) != 0) continue;  // a dangling link, or gone meanwhile
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    out.push_back({std::move(name), S_ISDIR(st.st_mode)});
  }
  closedir(d);
  return kFileOk;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ResolvePath(const std::string& folder, const std::string& path) {
  const std::string whole = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    const std::string part = whole.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string LastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ResolveName(const std::string& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
  std::string dir, base;
  SplitPath(path, dir, base);
  if (base.empty()) return path;
  DIR* d = opendir(dir.c_str());
  if (!d) return path;
  // A name whose stem is spelt exactly (only the extension's case differs)
  // wins over one that matches only without regard to case.
  const size_t dot = base.rfind('.');
  const size_t stem = dot == std::string::npos ? base.size() : dot;
  auto rank = [&](const std::string& name) { return name.compare(0, stem, base, 0, stem) == 0 ? 0 : 1; };
  std::string best;
  bool found = false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!EqualNoCase(name, base)) continue;
    if (!found || rank(name) < rank(best) || (rank(name) == rank(best) && name < best)) best = name;
    found = true;
  }
  closedir(d);
  return found ? JoinPath(path, best) : path;
}

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int File::Read(void* buffer, size_t n, size_t& got) {
  got = 0;
  if (fd_ < 0) return kFileReadFault;
  for (;;) {
    ssize_t r = read(fd_, buffer, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kFileReadFault;
    }
    got = static_cast<size_t>(r);
    return kFileOk;
  }
}

int File::Rewind() {
  if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0) return kFileReadFault;
  return kFileOk;
}

int64_t File::Size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

void File::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

namespace {

int OpenRegular(const std::string& given, bool writable, int& out) {
  std::string path = ResolveName(given);
  int fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return CodeFromErrno(errno, path);
  struct stat st;
  // Only regular files hold patterns; a device or a pipe would never end or block.
  // The owner write bit is this system's read-only mark, honoured even for root.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (writable && ReadOnlyMode(st))) {
    close(fd);
    return kFileAccessDenied;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  out = fd;
  return kFileOk;
}

}  // namespace

int OpenExisting(const std::string& given, File& file) {
  file.Close();
  return OpenRegular(given, true, file.fd_);
}

int OpenForReading(const std::string& given, File& file) {
  file.Close();
  return OpenRegular(given, false, file.fd_);
}

int TestExisting(const std::string& path) {
  File f;
  return OpenExisting(path, f);
}

int EraseFile(const std::string& given) {
  int code = TestExisting(given);
  if (code != kFileOk) return code;
  std::string path = ResolveName(given);
  if (unlink(path.c_str()) != 0) return CodeFromErrno(errno, path);
  return kFileOk;
}

SafeWriter::~SafeWriter() { Abort(); }

int SafeWriter::Begin(const std::string& given) {
  Abort();
  error_ = kFileOk;
  target_ = ResolveName(given);
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || ReadOnlyMode(st)) return error_ = kFileAccessDenied;
    mode_ = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    int code = MissingCode(target_);
    if (code != kFileNotFound) return error_ = code;
    mode_ = DefaultMode();
  } else {
    return error_ = CodeFromErrno(errno, target_);
  }
  std::string dir, base;
  SplitPath(target_, dir, base);
  if (base.empty()) return error_ = kFileAccessDenied;
  // What a killed save left goes first; on a full disk that may be the room this one needs.
  RemoveStaleTemporaries(dir);
  // Hidden, so the pattern list never shows a half-written file.
  std::string tmpl = JoinPath(target_, "." + base + kTempTag + std::to_string(getpid()) + "-XXXXXX");
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return error_ = CodeFromErrno(errno, target_);
  // Held until the rename: it tells the temporary of a live writer from an abandoned one.
  flock(fd, LOCK_EX | LOCK_NB);
  fd_ = fd;
  temp_ = name.data();
  buffer_.clear();
  buffer_.reserve(1 << 16);
  return kFileOk;
}

int SafeWriter::FlushBuffer() {
  if (error_ != kFileOk) return error_;
  if (fd_ < 0) return error_ = kFileWriteFault;
  size_t n = buffer_.size();
  if (n == 0) return kFileOk;
  if (const int64_t failAfter = g_failAfter; failAfter >= 0) {
    if (static_cast<int64_t>(n) > failAfter) {
      int e = 0;
      WriteAll(fd_, buffer_.data(), static_cast<size_t>(failAfter), e);
      g_failAfter = 0;
      Abort();
      return error_ = CodeFromErrno(g_failError, target_);
    }
    g_failAfter -= static_cast<int64_t>(n);
  }
  int e = 0;
  bool ok = WriteAll(fd_, buffer_.data(), n, e);
  buffer_.clear();
  if (!ok) {
    // A failure at any point takes the temporary file away at once.
    Abort();
    return error_ = CodeFromErrno(e, target_);
  }
  return kFileOk;
}

int SafeWriter::Write(const void* data, size_t n) {
  if (fd_ < 0) return error_ != kFileOk ? error_ : kFileWriteFault;
  if (error_ != kFileOk) return error_;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (n > 0) {
    size_t room = buffer_.capacity() - buffer_.size();
    size_t take = std::min(room, n);
    buffer_.insert(buffer_.end(), bytes, bytes + take);
    bytes += take;
    n -= take;
    if (buffer_.size() == buffer_.capacity()) {
      int code = FlushBuffer();
      if (code != kFileOk) return code;
    }
  }
  return kFileOk;
}

int SafeWriter::Commit() {
  if (fd_ < 0) return error_ != kFileOk ? error_ : kFileWriteFault;
  int code = FlushBuffer();
  if (code == kFileOk && fchmod(fd_, mode_) != 0) code = CodeFromErrno(errno, target_);
  if (code == kFileOk && fsync(fd_) != 0) code = CodeFromErrno(errno, target_);
  if (code != kFileOk) {
    Abort();
    return error_ = code;
  }
  int fd = fd_;
  fd_ = -1;
  // A second descriptor keeps the lock past the close (which may report a
  // late write failure) until the rename is done.
  const int lock = dup(fd);
  const bool closed = close(fd) == 0;
  if (!closed || rename(temp_.c_str(), target_.c_str()) != 0) {
    code = CodeFromErrno(errno, target_);
    unlink(temp_.c_str());
    temp_.clear();
    if (lock >= 0) close(lock);
    return error_ = code;
  }
  if (lock >= 0) close(lock);
  temp_.clear();
  // The rename itself reaches the medium only with its directory.
  std::string dir, base;
  SplitPath(target_, dir, base);
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return kFileOk;
}

void SafeWriter::Abort() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

void InjectWriteFailureAfter(int64_t bytes, int error) {
  g_failAfter = bytes;
  g_failError = error;
}

}  // namespace platform
