// Files and directory search as the program sees them. Result codes: 0 success,
// 2 file not found, anything else another failure.
//
// Names are matched as this system's names are, without regard to (ASCII)
// case: on a case-sensitive file system "GLIDER.LIF" finds an existing
// "glider.lif". A new file is created under the name as given.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kFileOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kFileAccessDenied = 5;
constexpr int kFileWriteFault = 29;
constexpr int kFileReadFault = 30;
// No space left on the medium, or the user's quota is used up.
constexpr int kDiskFull = 39;

// Regular, non-hidden files of the directory whose names end in ".lif" in any
// case, sorted by name without regard to case.
std::vector<std::string> ListPatternFiles(const std::string& directory = ".");

// A folder's entry as a file browser lists it.
struct DirectoryEntry {
  std::string name;     // as the file system spells it (any bytes but '/' and NUL)
  bool folder = false;  // a directory, or a symbolic link to one
};
// Every entry of the folder but "." and "..": folders and regular files (also
// through symbolic links), hidden ones too; nothing else. kFileOk,
// kFileAccessDenied (no read permission), kPathNotFound; the order is the
// file system's.
int ReadDirectory(const std::string& folder, std::vector<DirectoryEntry>& out);
// The process's current directory as an absolute path ("/" when it cannot be told).
std::string CurrentDirectory();
bool IsDirectory(const std::string& path);
// A path taken from a folder: an absolute one as it stands, a relative one
// after the folder; then "." and empty parts dropped and ".." taking the part
// before it away (as the path reads, not through symbolic links). The folder
// is absolute; so is the result.
std::string ResolvePath(const std::string& folder, const std::string& path);
// The last part of an absolute path ("" for "/"), and the path without it.
std::string LastPart(const std::string& path);
std::string ParentFolder(const std::string& path);

// A name with no directory part: not empty, no '/' or NUL, not "." or "..".
// Names formed from the file dialog must pass this before they reach a file.
bool IsPlainName(const std::string& name);

// The name under which the path's last component exists, matched without
// regard to case: the exact spelling wins, then a name that differs only in
// the case of its extension, then the first other match in byte order. The
// path unchanged when nothing matches. The directory part is used as given.
std::string ResolveName(const std::string& path);

// An open file; closed when it goes out of scope.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  // Reads up to n bytes; got is 0 at the end of the file.
  int Read(void* buffer, size_t n, size_t& got);
  // Back to the first byte.
  int Rewind();
  // Size in bytes, or -1 when unknown.
  int64_t Size() const;
  void Close();

 private:
  friend int OpenExisting(const std::string& path, File& file);
  friend int OpenForReading(const std::string& path, File& file);
  int fd_ = -1;
};

// Opens an existing regular file for reading and writing, as the existence
// tests of this system do: a file marked read-only (no owner write bit, or
// the system refuses writing) cannot be opened this way and gives
// kFileAccessDenied, also for a privileged user. A missing file gives
// kFileNotFound, a missing directory kPathNotFound.
int OpenExisting(const std::string& path, File& file);
// Opens an existing regular file for reading only: a pattern the user may
// read but not write loads. The codes as OpenExisting.
int OpenForReading(const std::string& path, File& file);
// The same test without keeping the file open.
int TestExisting(const std::string& path);
// Erases an existing file; the same codes as OpenExisting (a read-only file
// is not erased).
int EraseFile(const std::string& path);

// Writes a whole file so that no failure destroys what was there: the bytes go
// to a temporary file in the same directory, are flushed to the medium, and the
// temporary file is renamed over the old one. Until Commit succeeds the old
// file is untouched; a writer that is destroyed uncommitted removes its
// temporary file. The temporary file is named ".NAME.tmp-PID-XXXXXX" and
// locked while it is written; Begin removes the temporaries of writers that
// died (a killed save) from the target's directory.
// Begin sets the process's umask for a moment to read it: it is for the main
// thread. A writer begun there may be written and committed on another thread
// (one at a time), which then touches nothing shared but the failure hook.
class SafeWriter {
 public:
  SafeWriter() = default;
  ~SafeWriter();
  SafeWriter(const SafeWriter&) = delete;
  SafeWriter& operator=(const SafeWriter&) = delete;

  // The target is resolved without regard to case; an existing target that is
  // read-only is refused (kFileAccessDenied), as creating over it would be.
  int Begin(const std::string& path);
  int Write(const void* data, size_t n);
  int Commit();
  void Abort();
  // The name that Commit writes (after case resolution).
  const std::string& Target() const { return target_; }

 private:
  int FlushBuffer();

  int fd_ = -1;
  int error_ = kFileOk;
  std::string target_, temp_;
  unsigned mode_ = 0644;
  std::vector<unsigned char> buffer_;
};

// Test hook: the next writes of SafeWriter fail once this many more bytes have
// been written (negative: never), as a write failing with `error` (an errno
// value) would. A stand-in for a full or failing medium.
void InjectWriteFailureAfter(int64_t bytes, int error = EIO);

}  // namespace platform
