/*
 * Finds a window by exact title and owning process id, then sends it the WM_DELETE_WINDOW message,
 * which asks its program to close it. The search runs depth first from the root window, on a
 * connection that lasts for one call. A true result means that a window was found and the request
 * sent, not that the window has closed.
 */
#include "XWindowClose.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Other test programs share the X server, and their windows can vanish while
// the tree is walked; Xlib's default handler would end this program on the
// resulting BadWindow. Such a window simply is not the one looked for.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool titled(Display* display, Window window, const std::string& title)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) {
        return false;
    }
    const bool same = std::string(reinterpret_cast<const char*>(property.value), property.nitems) == title;
    XFree(property.value);
    return same;
}

bool ownedBy(Display* display, Window window, long pid)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) != Success ||
        !data) {
        return false;
    }
    // Xlib hands back format 32 items as longs, even where a long has 64 bits, so the value is
    // read as an unsigned long.
    const bool owned =
        count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    XFree(data);
    return owned;
}

Window findTitled(Display* display, Window parent, const std::string& title, long pid, int depth)
{
    if (titled(display, parent, title) && ownedBy(display, parent, pid)) {
        return parent;
    }
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Depth counts the levels still allowed below this window: starting with 3, the root's
    // children get 2 and the deepest windows tested get 0.
    if (depth > 0 && XQueryTree(display, parent, &root, &up, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = findTitled(display, children[i], title, pid, depth - 1);
        }
        XFree(children);
    }
    return found;
}

} // namespace

bool requestWindowClose(const std::string& title, long pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    // The error handler is shared by the whole process, not tied to this connection, so the
    // previous one is kept and put back below.
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    const Window window = findTitled(display, DefaultRootWindow(display), title, pid, 3);
    if (window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    // Errors arrive asynchronously; waiting here lets those of the requests above reach the
    // ignoring handler before it is replaced.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return window != 0;
}
