// The program's windows as the X server holds them, and a round trip
// through the program's event loop. Kept apart from the rest of the
// check, whose headers Xlib's macros would break.
#pragma once

#include <string>
#include <vector>

struct TShownWindow {
  unsigned long Id = 0;
  std::string Name;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// Xlib's errors in this process are recorded and ignored from then on: a
// window that vanished while it was asked about (BadWindow, BadDrawable,
// BadMatch) is counted, any other error told on standard error.
void InstallXErrorHandler();
int VanishedWindowErrors();

// The top-level windows that are viewable, bottom first as they are
// stacked.
std::vector<TShownWindow> ShownWindows();

// Asks the window twice, one after the other, whether its program
// answers (the desktop's _NET_WM_PING) and waits for each answer. The
// program answers from its event loop: the second answer comes once the
// input the X server held for it before the first question was handled
// (a dialog that input opened is mapped by then). False after the time.
bool AnswersPing(unsigned long window, int seconds);
