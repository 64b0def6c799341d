#ifndef ZORV_TEST_XWINDOWCLOSE_H
#define ZORV_TEST_XWINDOWCLOSE_H

#include <string>

// Asks the top-level window titled `title` of process `pid` on the display
// of $DISPLAY to close, as a window manager's close button does
// (WM_DELETE_WINDOW). False when there is no such window. Kept apart from Qt:
// Xlib's macros clash with it.
bool requestWindowClose(const std::string& title, long pid);

#endif
