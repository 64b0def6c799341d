/*
 * Opens a connection only to prove that it can be made, closes it at once, and sleeps after each
 * failed attempt until the attempts run out.
 */
#include "DisplayProbe.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace zorvtest {

bool waitForDisplay(int attempts, int millisecondsBetween)
{
    for (int i = 0; i < attempts; ++i) {
        // A null name makes Xlib take the display from the DISPLAY variable.
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(millisecondsBetween));
    }
    return false;
}

} // namespace zorvtest
