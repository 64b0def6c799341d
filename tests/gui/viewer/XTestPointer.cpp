/*
 * Fakes pointer motion and left-button events through one X connection, opened by the constructor
 * and closed by the destructor. The sending methods use that connection unchecked, so ready() must
 * be true before they are called. They flush without waiting for the server; sync() does the
 * waiting.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace {

Display* pointerDisplay(void* handle)
{
    return static_cast<Display*>(handle);
}

} // namespace

XTestPointer::XTestPointer() : m_display(XOpenDisplay(nullptr))
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Resetting the pointer to null makes ready() false and keeps the destructor from closing the
    // connection twice.
    if (m_display && !XTestQueryExtension(pointerDisplay(m_display), &event, &error, &major, &minor)) {
        XCloseDisplay(pointerDisplay(m_display));
        m_display = nullptr;
    }
}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(pointerDisplay(m_display));
}

bool XTestPointer::ready() const
{
    return m_display != nullptr;
}

void XTestPointer::moveTo(int x, int y)
{
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(pointerDisplay(m_display), -1, x, y, CurrentTime);
    XFlush(pointerDisplay(m_display));
}

void XTestPointer::pressLeft()
{
    XTestFakeButtonEvent(pointerDisplay(m_display), Button1, True, CurrentTime);
    XFlush(pointerDisplay(m_display));
}

void XTestPointer::releaseLeft()
{
    XTestFakeButtonEvent(pointerDisplay(m_display), Button1, False, CurrentTime);
    XFlush(pointerDisplay(m_display));
}

void XTestPointer::path(const std::vector<std::pair<int, int>>& points, int intervalMs)
{
    for (const auto& p : points) {
        moveTo(p.first, p.second);
        // The pause also follows the last point: three points at 10 ms take at least 30 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

void XTestPointer::sync()
{
    XSync(pointerDisplay(m_display), False);
}
