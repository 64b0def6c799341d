#ifndef ZORV_QWINDOWMANAGERFRAME_H
#define ZORV_QWINDOWMANAGERFRAME_H

#include <QtGlobal>

class QWidget;

// The window a window manager puts around a top-level window of ours (its
// border and title bar), which the manager takes off the screen on its
// own, some time after the window itself has gone.
class QWindowManagerFrame {
public:
    // The frame of `window`, shown; none off X11 or without a window
    // manager.
    explicit QWindowManagerFrame(QWidget* window);

    // Once the window is hidden: waits, at most `milliseconds`, until the
    // frame is off the screen too. Processes no event meanwhile, so that
    // what lay under the frame is not painted yet: our windows have no
    // background, and the server leaves the frame's last pixels there
    // until the program paints them.
    void awaitGone(int milliseconds) const;

private:
    quint32 m_frame;
};

#endif
