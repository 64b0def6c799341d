#ifndef ZORV_TEST_XSCREENRECORDER_H
#define ZORV_TEST_XSCREENRECORDER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// What the X server shows in some rectangles of the screen, grabbed on a
// connection and a thread of its own while the program under test runs its
// event loop: what a user sees, shot by shot, whatever the program drew or
// believes it drew. Positions are screen pixels. Kept apart from Qt:
// Xlib's macros clash with it.
class XScreenRecorder {
public:
    struct Area {
        int x;
        int y;
        int width;
        int height;
    };
    // The pixels of one area, 0xRRGGBB, row by row.
    using Pixels = std::vector<std::uint32_t>;
    struct Shot {
        // When the grab before this one began, kept or not (at the start,
        // this one's own `taken`): the screen still showed the picture
        // before then, so what this shot shows reached it after that.
        std::chrono::steady_clock::time_point since;
        // When the grab of the first area began: what a shot shows was on
        // the screen after the shot before it began and before the next
        // one began.
        std::chrono::steady_clock::time_point taken;
        // When the grab of the last area ended: what the shot shows was on
        // the screen by then.
        std::chrono::steady_clock::time_point grabbed;
        std::vector<Pixels> areas;
    };

    explicit XScreenRecorder(std::vector<Area> areas);
    ~XScreenRecorder();
    XScreenRecorder(const XScreenRecorder&) = delete;
    XScreenRecorder& operator=(const XScreenRecorder&) = delete;

    // False when there is no display.
    bool ready() const;
    // The areas now, from the calling thread, one request each.
    std::vector<Pixels> grab();
    // Which of the shots stop() hands back.
    enum class Keep {
        // Every one.
        Every,
        // Those that differ from the shot before them: what the screen went
        // through, each picture with the time it was first seen.
        Changes,
    };
    // Shots one after the other until stop(): the first from the calling
    // thread, before this returns, so that it shows the screen as it was
    // before whatever the caller does next; the others from another thread,
    // and the last from the calling thread again as stop() ends, so that it
    // shows the screen after whatever the caller awaited.
    void start(Keep keep = Keep::Every);
    std::vector<Shot> stop();

private:
    struct Recording;
    void shoot(Recording& recording);
    void* m_display;
    std::vector<Area> m_areas;
    std::unique_ptr<Recording> m_recording;
};

#endif
