#include "QXServerGrab.h"

#include <QX11Info>

#include <xcb/xcb.h>

int QXServerGrab::s_depth = 0;

QXServerGrab::QXServerGrab()
    : m_connection(s_depth == 0 && QX11Info::isPlatformX11() ? QX11Info::connection() : nullptr)
{
    ++s_depth;
    // Qt's own connection: the one its windows, and the views' GL buffer
    // swaps, send their requests on.
    if (m_connection) {
        xcb_grab_server(m_connection);
    }
}

QXServerGrab::~QXServerGrab()
{
    --s_depth;
    if (m_connection) {
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
    }
}
