#ifndef ZORV_TEST_XPOINTER_H
#define ZORV_TEST_XPOINTER_H

#include <utility>
#include <vector>

// The left button and the pointer driven through the X server itself (the
// XTest extension on a connection of its own), as a user's mouse drives
// them: the events reach the program through its X event queue, where Qt
// may merge them, unlike events sent to a widget. Positions are screen
// pixels. Kept apart from Qt: Xlib's macros clash with it.
class XTestPointer {
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer&) = delete;
    XTestPointer& operator=(const XTestPointer&) = delete;

    // False when there is no display or it lacks the XTest extension.
    bool ready() const;
    void moveTo(int x, int y);
    void pressLeft();
    void releaseLeft();
    // Moves through the points one after the other, `intervalMs` apart.
    void path(const std::vector<std::pair<int, int>>& points, int intervalMs);
    // Returns once the server has taken every event sent so far.
    void sync();

private:
    void* m_display;
};

#endif
