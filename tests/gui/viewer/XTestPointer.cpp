#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace {

Display* display(void* handle)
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
    if (m_display && !XTestQueryExtension(display(m_display), &event, &error, &major, &minor)) {
        XCloseDisplay(display(m_display));
        m_display = nullptr;
    }
}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

bool XTestPointer::ready() const
{
    return m_display != nullptr;
}

void XTestPointer::moveTo(int x, int y)
{
    XTestFakeMotionEvent(display(m_display), -1, x, y, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::pressLeft()
{
    XTestFakeButtonEvent(display(m_display), Button1, True, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::releaseLeft()
{
    XTestFakeButtonEvent(display(m_display), Button1, False, CurrentTime);
    XFlush(display(m_display));
}

void XTestPointer::path(const std::vector<std::pair<int, int>>& points, int intervalMs)
{
    for (const auto& p : points) {
        moveTo(p.first, p.second);
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}

void XTestPointer::sync()
{
    XSync(display(m_display), False);
}
