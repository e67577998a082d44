/* Asks for the CLIPBOARD as UTF8_STRING, takes the first piece of a transfer
   in pieces (INCR), asks for the next one and goes away at once: the owner's
   next piece is meant for a window that no longer exists. Exit 0 when it went
   so, 3 when the selection came whole or not at all. Usage: leave_transfer */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

static void NextPropertyEvent(Display* d, Atom property, int state) {
  XEvent e;
  for (;;) {
    XNextEvent(d, &e);
    if (e.type == PropertyNotify && e.xproperty.atom == property && e.xproperty.state == state) return;
  }
}

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "cannot open display\n");
    return 1;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom incr = XInternAtom(d, "INCR", False), property = XInternAtom(d, "LEAVE_TRANSFER", False);
  XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
  XEvent e;
  do XNextEvent(d, &e);
  while (e.type != SelectionNotify);
  if (e.xselection.property == None) return 3;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  if (type != incr) return 3;
  XDeleteProperty(d, w, property);
  NextPropertyEvent(d, property, PropertyNewValue);
  XDeleteProperty(d, w, property);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return 0;
}
