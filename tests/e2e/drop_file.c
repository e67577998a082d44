/* Drops a file on a window as a file manager does, through the X drag and drop
   protocol (version 5): enter, position, drop, the file's URI handed over as
   the selection, until the window says it has finished.
   Usage: drop_file WINDOW-ID PATH */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static Display* d;
static Window source, target;

static Atom A(const char* name) { return XInternAtom(d, name, False); }

/* Every message of the protocol names the source window in its first slot; the other four depend
   on the type. With NoEventMask the event goes to the client that created the target window. */
static void Send(const char* type, long l1, long l2, long l3, long l4) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = A(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)source;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

/* The next event, or 0 after five seconds without one. */
static int Next(XEvent* e) {
  /* Fifty rounds of up to 100 ms each. XPending comes before the wait because Xlib may already
     hold events in its queue, which select on the socket would not report. */
  for (int waited = 0; waited < 50; ++waited) {
    if (XPending(d)) {
      XNextEvent(d, e);
      return 1;
    }
    /* select may change both the timeout and the set, so they are built anew each round. */
    struct timeval tv = {0, 100000};
    int fd = ConnectionNumber(d);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    select(fd + 1, &set, NULL, NULL, &tv);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s WINDOW-ID PATH\n", argv[0]);
    return 2;
  }
  d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  target = (Window)strtoul(argv[1], NULL, 0);
  /* Never mapped: it only gives the target an address for its answers and owns the selection. */
  source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);

  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  /* A window without the property still returns Success, but with no items, hence the test of n. */
  if (XGetWindowProperty(d, target, A("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) !=
          Success ||
      n == 0) {
    fprintf(stderr, "the window takes no drops\n");
    return 1;
  }
  /* Format 32 data arrives as an array of long. The lower of the two versions is spoken: a target
     at 4 gets 4, one at 6 gets 5. */
  long version = *(long*)data < 5 ? *(long*)data : 5;
  XFree(data);

  char uri[4200];
  snprintf(uri, sizeof uri, "file://%s\r\n", argv[2]);
  Atom uriList = A("text/uri-list");
  /* Ownership comes before the first message, since the target fetches the URI from the owner of
     this selection. */
  XSetSelectionOwner(d, A("XdndSelection"), source, CurrentTime);

  int x, y;
  Window child;
  /* XdndPosition carries root coordinates, so the point (100, 100) inside the target is translated
     first. */
  XTranslateCoordinates(d, target, DefaultRootWindow(d), 100, 100, &x, &y, &child);
  /* The version sits in the top byte; the clear lowest bit says the types fit in the message
     itself. */
  Send("XdndEnter", version << 24, (long)uriList, 0, 0);
  Send("XdndPosition", 0, (long)((x << 16) | y), CurrentTime, (long)A("XdndActionCopy"));

  int dropped = 0;
  XEvent e;
  while (Next(&e)) {
    if (e.type == ClientMessage && e.xclient.message_type == A("XdndStatus")) {
      if (!(e.xclient.data.l[1] & 1)) {
        fprintf(stderr, "the window refused the drop\n");
        return 1;
      }
      /* The target may send several statuses, but the drop must go out once. */
      if (!dropped) {
        Send("XdndDrop", 0, CurrentTime, 0, 0);
        dropped = 1;
      }
    } else if (e.type == SelectionRequest) {
      XSelectionRequestEvent* r = &e.xselectionrequest;
      XEvent reply;
      memset(&reply, 0, sizeof reply);
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r->requestor;
      reply.xselection.selection = r->selection;
      reply.xselection.target = r->target;
      reply.xselection.time = r->time;
      /* None means refusal; it is replaced only after the data has been stored on the requestor's
         window, so the notice never announces a property not yet written. */
      reply.xselection.property = None;
      if (r->target == uriList) {
        XChangeProperty(d, r->requestor, r->property, uriList, 8, PropModeReplace, (unsigned char*)uri,
                        (int)strlen(uri));
        reply.xselection.property = r->property;
      }
      XSendEvent(d, r->requestor, False, NoEventMask, &reply);
      XFlush(d);
    } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndFinished")) {
      /* The connection stays open until here because closing it destroys the source window and
         gives up the selection. */
      XCloseDisplay(d);
      return 0;
    }
  }
  fprintf(stderr, dropped ? "the window did not finish the drop\n" : "the window did not answer\n");
  return 1;
}
