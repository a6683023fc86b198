#include "tests/app/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

namespace {

int vanishedErrors = 0;

// A window that went while it was looked at is no error of the check: the
// error is counted and the request's answer reads as "no window". Other
// errors are told, and ignored too (Xlib's own handler would end the
// check).
int RecordErrors(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch) {
    ++vanishedErrors;
    return 0;
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "X error %d (%s), request %d, resource %lu: ignored\n",
               error->error_code, text, error->request_code, error->resourceid);
  return 0;
}

Display* Open() {
  InstallXErrorHandler();
  return XOpenDisplay(nullptr);
}

std::string NameOf(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(display, window, &plain) && plain != nullptr) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

}  // namespace

void InstallXErrorHandler() { XSetErrorHandler(RecordErrors); }

int VanishedWindowErrors() { return vanishedErrors; }

std::vector<TShownWindow> ShownWindows() {
  std::vector<TShownWindow> shown;
  Display* display = Open();
  if (display == nullptr) return shown;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
      TShownWindow w;
      w.Id = children[i];
      w.Name = NameOf(display, children[i]);
      w.X = a.x;
      w.Y = a.y;
      w.Width = a.width;
      w.Height = a.height;
      shown.push_back(w);
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return shown;
}

bool AnswersPing(unsigned long window, int seconds) {
  Display* display = Open();
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  // The answer goes to the root window for whoever watches its children
  // (or, as some toolkits send it, the root window itself).
  XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Each question has its own number: a late answer to an earlier call
  // answers none of this one's.
  static long asked = 0;
  bool answered = true;
  for (int n = 0; n < 2 && answered; ++n) {
    const long round = ++asked;
    XEvent question{};
    question.xclient.type = ClientMessage;
    question.xclient.window = window;
    question.xclient.message_type = protocols;
    question.xclient.format = 32;
    question.xclient.data.l[0] = static_cast<long>(ping);
    question.xclient.data.l[1] = round;
    question.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &question);
    XFlush(display);
    answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
      while (!answered && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        answered = event.type == ClientMessage && event.xclient.message_type == protocols &&
                   static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                   event.xclient.data.l[1] == round &&
                   static_cast<unsigned long>(event.xclient.data.l[2]) == window;
      }
      if (!answered) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 50);
      }
    }
  }
  XCloseDisplay(display);
  return answered;
}
