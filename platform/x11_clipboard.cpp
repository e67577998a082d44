#include "platform/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A read gives up on an owner that shows no progress for this long, and ends
// after kReadLimit however it goes.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kReadLimit = std::chrono::seconds(60);
// A transfer whose requestor stopped taking pieces (gone, or given up) is dropped.
constexpr auto kTransferPatience = std::chrono::seconds(10);
// Properties are read this many 32-bit units a reply, so no single reply is huge.
constexpr long kReadUnits = long{1} << 20;

// Our own connection's errors are expected (a requestor whose window went away).
Display* gQuietDisplay = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
  if (display != gQuietDisplay) {
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "lifeplane: X error ignored: %s (request %d.%d)\n", text, int(e->request_code),
                 int(e->minor_code));
  }
  return 0;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::clamp<long long>(left, 0, INT_MAX));
}

}  // namespace

void KeepRunningOnXErrors() { XSetErrorHandler(OnXError); }

struct X11Clipboard::Impl {
  Display* d = nullptr;
  Window w = None;
  Atom clipboard = None, targets = None, timestamp = None, utf8 = None, text = None, incr = None;
  Atom incoming = None;    // where a read's text arrives on our window
  Atom stamp = None;       // touched to learn the server's time
  uint64_t abandoned = 0;  // reads given up half-way
  size_t piece = 0;        // bytes of text one request may carry

  std::shared_ptr<const std::string> data;  // the text we own, if we own the selection
  Time ownedSince = CurrentTime;

  struct Transfer {
    Window requestor;
    Atom property, type;
    std::shared_ptr<const std::string> data;
    size_t offset;
    Clock::time_point last;
  };
  std::vector<Transfer> transfers;

  ~Impl() {
    if (!d) return;
    if (gQuietDisplay == d) gQuietDisplay = nullptr;
    if (w != None) XDestroyWindow(d, w);
    XCloseDisplay(d);
  }

  // Events of the connection until one matches (it is handed out) or the
  // deadline passes; everything else is served meanwhile.
  template <typename Match>
  bool WaitFor(Match match, Clock::time_point deadline, const std::function<bool()>& giveUp, XEvent& out) {
    for (;;) {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (match(e)) {
          out = e;
          return true;
        }
        Dispatch(e);
      }
      if (Clock::now() >= deadline || (giveUp && giveUp())) return false;
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, MillisecondsUntil(deadline));
    }
  }

  void Dispatch(XEvent& e) {
    switch (e.type) {
      case SelectionRequest: Answer(e.xselectionrequest); break;
      case SelectionClear:
        // A clear from an ownership before the present one leaves the text.
        if (e.xselectionclear.window == w && e.xselectionclear.selection == clipboard &&
            XGetSelectionOwner(d, clipboard) != w)
          data.reset();
        break;
      case PropertyNotify:
        if (e.xproperty.state == PropertyDelete) NextPiece(e.xproperty.window, e.xproperty.atom);
        break;
      default: break;
    }
  }

  void Answer(const XSelectionRequestEvent& r) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;
    // Clients of the oldest conventions name no property: the target serves.
    const Atom property = r.property == None ? r.target : r.property;
    const bool ours = data && r.owner == w && r.selection == clipboard &&
                      (r.time == CurrentTime || ownedSince == CurrentTime || r.time >= ownedSince);
    if (ours && r.target == targets) {
      const long list[] = {long(targets), long(timestamp), long(utf8), long(XA_STRING), long(text)};
      XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 5);
      reply.property = property;
    } else if (ours && r.target == timestamp) {
      const long t = long(ownedSince);
      XChangeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&t), 1);
      reply.property = property;
    } else if (ours && (r.target == utf8 || r.target == XA_STRING || r.target == text)) {
      // The texts we own are plain ASCII, the same bytes in every one of these.
      const Atom type = r.target == XA_STRING ? XA_STRING : utf8;
      Drop(r.requestor, property);
      if (data->size() <= piece) {
        XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), int(data->size()));
      } else {
        // In pieces: the requestor deletes the property for each next one.
        XSelectInput(d, r.requestor, PropertyChangeMask);
        const long size = long(std::min<size_t>(data->size(), LONG_MAX));
        XChangeProperty(d, r.requestor, property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers.push_back({r.requestor, property, type, data, 0, Clock::now()});
      }
      reply.property = property;
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }

  void NextPiece(Window requestor, Atom property) {
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->requestor != requestor || it->property != property) continue;
      const size_t n = std::min(piece, it->data->size() - it->offset);
      // The last piece is empty: that ends the transfer.
      XChangeProperty(d, requestor, property, it->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(it->data->data() + it->offset), int(n));
      it->offset += n;
      it->last = Clock::now();
      if (n == 0) Drop(requestor, property);
      XFlush(d);
      return;
    }
  }

  // Forgets a transfer; the requestor's window is no longer watched once none is left.
  void Drop(Window requestor, Atom property) {
    const auto before = transfers.size();
    std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
    if (transfers.size() == before) return;
    const bool watched =
        std::any_of(transfers.begin(), transfers.end(), [&](const Transfer& t) { return t.requestor == requestor; });
    if (!watched) XSelectInput(d, requestor, NoEventMask);
  }

  void Serve() {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      Dispatch(e);
    }
    const auto now = Clock::now();
    std::vector<std::pair<Window, Atom>> stale;
    for (const Transfer& t : transfers)
      if (now - t.last > kTransferPatience) stale.push_back({t.requestor, t.property});
    for (auto [requestor, property] : stale) Drop(requestor, property);
    if (!stale.empty()) XFlush(d);
  }

  // The server's time now, from a property change of our own; CurrentTime
  // when the server does not answer.
  Time ServerTime() {
    static const unsigned char nothing = 0;
    XChangeProperty(d, w, stamp, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent e;
    const auto isStamp = [&](const XEvent& x) {
      return x.type == PropertyNotify && x.xproperty.window == w && x.xproperty.atom == stamp;
    };
    return WaitFor(isStamp, Clock::now() + kPatience, nullptr, e) ? e.xproperty.time : CurrentTime;
  }

  // Appends the whole of the incoming property (8-bit data of `size` bytes)
  // and deletes it; false when it is not what it said.
  bool TakeIncoming(std::string& out, unsigned long size) {
    const size_t start = out.size();
    long offset = 0;
    for (;;) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* got = nullptr;
      if (XGetWindowProperty(d, w, incoming, offset, kReadUnits, False, AnyPropertyType, &type, &format, &count, &after,
                             &got) != Success)
        return false;
      // Freed also when the text cannot grow (std::bad_alloc).
      const std::unique_ptr<unsigned char, int (*)(void*)> bytes(got, XFree);
      if (format != 8 || out.size() - start + count > size) return false;
      out.append(reinterpret_cast<const char*>(got), count);
      if (after == 0) break;
      offset += long(count / 4);
    }
    XDeleteProperty(d, w, incoming);
    return out.size() - start == size;
  }

  // Type, format and size in bytes of the incoming property (None: there is none).
  void Inspect(Atom& type, int& format, unsigned long& size, long& first) {
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    type = None;
    format = 0;
    size = 0;
    first = 0;
    if (XGetWindowProperty(d, w, incoming, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &bytes) !=
        Success)
      type = None;
    if (type != None) {
      size = format == 8 ? count + after : (count + after / 4);
      if (format == 32 && count >= 1) first = reinterpret_cast<const long*>(bytes)[0];
    }
    if (bytes) XFree(bytes);
  }

  ClipboardRead Fetch(std::string& out, uint64_t maxBytes, Clock::time_point deadline,
                      const std::function<bool()>& giveUp) {
    Atom type;
    int format;
    unsigned long size;
    long announced;
    Inspect(type, format, size, announced);
    if (type == None) return ClipboardRead::Failed;
    if (type != incr) {
      if (format != 8 || size == 0) {
        XDeleteProperty(d, w, incoming);
        return ClipboardRead::NoText;
      }
      if (size > maxBytes) {
        XDeleteProperty(d, w, incoming);
        return ClipboardRead::TooLarge;
      }
      out.reserve(size);
      if (TakeIncoming(out, size)) return ClipboardRead::Text;
      out.clear();
      return ClipboardRead::Failed;
    }
    // In pieces. The size announced is a lower bound; each piece is checked too.
    if (announced < 0 || uint64_t(announced) > maxBytes) return Abandon(ClipboardRead::TooLarge);
    out.reserve(size_t(announced));
    XDeleteProperty(d, w, incoming);
    auto lastProgress = Clock::now();
    const auto isPiece = [&](const XEvent& x) {
      return x.type == PropertyNotify && x.xproperty.window == w && x.xproperty.atom == incoming &&
             x.xproperty.state == PropertyNewValue;
    };
    for (;;) {
      XEvent e;
      if (!WaitFor(isPiece, std::min(lastProgress + kPatience, deadline), giveUp, e)) {
        out.clear();
        return Abandon(ClipboardRead::Failed);
      }
      Inspect(type, format, size, announced);
      if (type == None) continue;  // the notice of a property already taken
      if (format != 8) {
        out.clear();
        return Abandon(ClipboardRead::Failed);
      }
      if (size == 0) {
        XDeleteProperty(d, w, incoming);
        return ClipboardRead::Text;
      }
      if (out.size() + uint64_t(size) > maxBytes) {
        out.clear();
        out.shrink_to_fit();
        return Abandon(ClipboardRead::TooLarge);
      }
      if (!TakeIncoming(out, size)) {
        out.clear();
        return Abandon(ClipboardRead::Failed);
      }
      lastProgress = Clock::now();
    }
  }

  // A transfer left unfinished may still go on (an owner that answers late,
  // or sends its next piece): the next read takes its text under another name.
  ClipboardRead Abandon(ClipboardRead result) {
    const std::string name = "LIFEPLANE_CLIPBOARD_" + std::to_string(++abandoned);
    incoming = XInternAtom(d, name.c_str(), False);
    return result;
  }
};

X11Clipboard::X11Clipboard(Impl* impl) : impl_(impl) {}

X11Clipboard::~X11Clipboard() = default;

std::unique_ptr<X11Clipboard> X11Clipboard::Open(const char* displayName) {
  Display* d = XOpenDisplay(displayName);
  if (!d) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->d = d;
  impl->w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, impl->w, PropertyChangeMask);
  char* names[] = {
      const_cast<char*>("CLIPBOARD"),           const_cast<char*>("TARGETS"),       const_cast<char*>("TIMESTAMP"),
      const_cast<char*>("UTF8_STRING"),         const_cast<char*>("TEXT"),          const_cast<char*>("INCR"),
      const_cast<char*>("LIFEPLANE_CLIPBOARD"), const_cast<char*>("LIFEPLANE_TIME")};
  Atom atoms[8] = {};
  XInternAtoms(d, names, 8, False, atoms);
  impl->clipboard = atoms[0];
  impl->targets = atoms[1];
  impl->timestamp = atoms[2];
  impl->utf8 = atoms[3];
  impl->text = atoms[4];
  impl->incr = atoms[5];
  impl->incoming = atoms[6];
  impl->stamp = atoms[7];
  // A request holds at most XMaxRequestSize units of 4 bytes, its header included.
  const long units = XMaxRequestSize(d);
  impl->piece = size_t(std::max(units, 4096L)) * 4 - 64;
  gQuietDisplay = d;
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(impl.release()));
}

bool X11Clipboard::Own(std::string text) {
  Impl& m = *impl_;
  auto data = std::make_shared<const std::string>(std::move(text));
  m.Serve();
  const Time t = m.ServerTime();
  XSetSelectionOwner(m.d, m.clipboard, m.w, t);
  if (XGetSelectionOwner(m.d, m.clipboard) != m.w) return false;
  m.data = std::move(data);
  m.ownedSince = t;
  return true;
}

ClipboardRead X11Clipboard::Read(std::string& text, uint64_t maxBytes, const std::function<bool()>& giveUp) {
  Impl& m = *impl_;
  text.clear();
  m.Serve();
  const Window owner = XGetSelectionOwner(m.d, m.clipboard);
  if (owner == None) return ClipboardRead::NoText;
  if (owner == m.w) {
    if (!m.data || m.data->empty()) return ClipboardRead::NoText;
    if (m.data->size() > maxBytes) return ClipboardRead::TooLarge;
    text = *m.data;
    return ClipboardRead::Text;
  }
  const auto deadline = Clock::now() + kReadLimit;
  // Older owners may know text only as STRING.
  for (const Atom target : {m.utf8, Atom(XA_STRING)}) {
    XDeleteProperty(m.d, m.w, m.incoming);
    XConvertSelection(m.d, m.clipboard, target, m.incoming, m.w, CurrentTime);
    const auto isAnswer = [&](const XEvent& x) {
      return x.type == SelectionNotify && x.xselection.requestor == m.w && x.xselection.selection == m.clipboard &&
             x.xselection.target == target;
    };
    XEvent e;
    if (!m.WaitFor(isAnswer, std::min(Clock::now() + kPatience, deadline), giveUp, e))
      return m.Abandon(ClipboardRead::Failed);
    if (e.xselection.property == None) continue;
    try {
      return m.Fetch(text, maxBytes, deadline, giveUp);
    } catch (const std::bad_alloc&) {
      m.Abandon(ClipboardRead::Failed);
      throw;
    }
  }
  return ClipboardRead::NoText;
}

void X11Clipboard::Serve() { impl_->Serve(); }

bool X11Clipboard::Busy() const { return !impl_->transfers.empty(); }

void X11Clipboard::WaitAlongside(int other, int ms) {
  Impl& m = *impl_;
  m.Serve();
  pollfd fds[2] = {{ConnectionNumber(m.d), POLLIN, 0}, {other, POLLIN, 0}};
  poll(fds, other >= 0 ? 2 : 1, std::max(ms, 0));
  m.Serve();
}

}  // namespace platform
