/*
 * Sends the given window a single WM_DELETE_WINDOW client message over a display connection opened
 * and closed within the call; it waits for no answer, and without a display it does nothing.
 */
#include "tests/app/x11_close.h"

#include "tests/app/x11_windows.h"

#include <X11/Xlib.h>

void CloseWindowAsADesktopWould(unsigned long window) {
  InstallXErrorHandler();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}
