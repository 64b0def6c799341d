#include "QWindowManagerFrame.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// A reply, or none on an error, which is taken here rather than reported
// to Qt as one of its own: the frame may be gone by the time it is asked.
template <typename Reply, typename Cookie>
ReplyPointer<Reply> replyTo(Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                            xcb_connection_t* connection, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    ReplyPointer<Reply> answer(reply(connection, cookie, &error), &std::free);
    std::free(error);
    return answer;
}

} // namespace

QWindowManagerFrame::QWindowManagerFrame(QWidget* window) : m_frame(0)
{
    if (!QX11Info::isPlatformX11()) {
        return;
    }
    xcb_connection_t* connection = QX11Info::connection();
    // The frame is the window's ancestor right under the root; the window
    // itself when no manager reparented it.
    xcb_window_t current = static_cast<xcb_window_t>(window->winId());
    for (int depth = 0; depth < 16; ++depth) {
        const auto tree = replyTo(&xcb_query_tree_reply, connection, xcb_query_tree(connection, current));
        if (!tree || tree->parent == XCB_NONE) {
            return;
        }
        if (tree->parent == tree->root) {
            break;
        }
        current = tree->parent;
    }
    if (current != static_cast<xcb_window_t>(window->winId())) {
        m_frame = current;
    }
}

void QWindowManagerFrame::awaitGone(int milliseconds) const
{
    if (m_frame == 0) {
        return;
    }
    xcb_connection_t* connection = QX11Info::connection();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        // The manager unmaps the frame or destroys it (an error reply).
        const auto attributes =
            replyTo(&xcb_get_window_attributes_reply, connection, xcb_get_window_attributes(connection, m_frame));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            return;
        }
        QThread::msleep(2);
    }
}
