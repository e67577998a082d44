// The CLIPBOARD selection of an X display, owned and read through a connection
// of our own, so that texts of any size go both ways: what does not fit one
// request is handed over in pieces (INCR), as the X conventions for clients
// describe. No threads: requests are answered from Serve() at poll points, and
// a read waits for its owner with a bound on time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform {

class X11Clipboard {
 public:
  // A connection to the named display (null: the one DISPLAY names); null
  // when it cannot be opened.
  static std::unique_ptr<X11Clipboard> Open(const char* displayName);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Takes the selection with this text; false when the server did not give
  // it, and then the clipboard is as it was.
  bool Own(std::string text);
  // The selection's whole text, at most maxBytes of it. Waits for its owner
  // (a few seconds without progress at most), serving requests meanwhile;
  // giveUp is asked after every wake-up and ends the wait when it says so.
  ClipboardRead Read(std::string& text, uint64_t maxBytes, const std::function<bool()>& giveUp);
  // Answers what is pending (requests, the next piece of a transfer). Never waits.
  void Serve();
  // A transfer in pieces is under way: the caller should not sleep without
  // watching this connection (WaitAlongside).
  bool Busy() const;
  // Sleeps up to ms milliseconds or until this connection or the file
  // descriptor `other` has input, then serves.
  void WaitAlongside(int other, int ms);

 private:
  struct Impl;
  explicit X11Clipboard(Impl* impl);
  std::unique_ptr<Impl> impl_;
};

// From now on an X error is noted on standard error and the program goes on,
// whichever connection it came from (the library's default ends the process).
void KeepRunningOnXErrors();

}  // namespace platform
