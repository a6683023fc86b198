// Closing a window on the X server as a desktop does: the window is asked
// to close (WM_DELETE_WINDOW) and its program decides. Kept apart from the
// rest of the check, whose headers Xlib's macros would break.
#pragma once

void CloseWindowAsADesktopWould(unsigned long window);
