#include "XScreenRecorder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstddef>
#include <thread>

namespace {

Display* recordedDisplay(void* handle)
{
    return static_cast<Display*>(handle);
}

} // namespace

struct XScreenRecorder::Recording {
    Keep keep;
    std::atomic<bool> running{true};
    // When the last grab began, kept or not.
    std::chrono::steady_clock::time_point lastTaken;
    std::vector<Shot> shots;
    std::thread thread;
};

XScreenRecorder::XScreenRecorder(std::vector<Area> areas) : m_display(XOpenDisplay(nullptr)), m_areas(std::move(areas))
{
}

XScreenRecorder::~XScreenRecorder()
{
    stop();
    if (m_display) {
        XCloseDisplay(recordedDisplay(m_display));
    }
}

bool XScreenRecorder::ready() const
{
    return m_display != nullptr;
}

std::vector<XScreenRecorder::Pixels> XScreenRecorder::grab()
{
    std::vector<Pixels> pixels;
    Display* d = recordedDisplay(m_display);
    for (const Area& area : m_areas) {
        Pixels out(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), 0u);
        XImage* image = XGetImage(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        for (int y = 0; image && y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                out[static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu;
            }
        }
        if (image) {
            XDestroyImage(image);
        }
        pixels.push_back(std::move(out));
    }
    return pixels;
}

void XScreenRecorder::shoot(Recording& recording)
{
    const auto taken = std::chrono::steady_clock::now();
    std::vector<Pixels> areas = grab();
    const auto grabbed = std::chrono::steady_clock::now();
    const auto since = recording.shots.empty() ? taken : recording.lastTaken;
    recording.lastTaken = taken;
    if (recording.keep == Keep::Every || recording.shots.empty() || recording.shots.back().areas != areas) {
        recording.shots.push_back({since, taken, grabbed, std::move(areas)});
    }
}

void XScreenRecorder::start(Keep keep)
{
    stop();
    m_recording = std::make_unique<Recording>();
    m_recording->keep = keep;
    Recording* recording = m_recording.get();
    // A grab is answered when the server comes to it, which on a busy
    // machine can be after what the caller does next has reached the
    // screen; the first shot, taken here, shows the screen before that.
    shoot(*recording);
    recording->thread = std::thread([this, recording] {
        while (recording->running) {
            shoot(*recording);
        }
    });
}

std::vector<XScreenRecorder::Shot> XScreenRecorder::stop()
{
    if (!m_recording) {
        return {};
    }
    m_recording->running = false;
    m_recording->thread.join();
    // The thread's last shot may have begun before what the caller awaited
    // reached the screen: the last one, taken here, shows the screen after.
    shoot(*m_recording);
    std::vector<Shot> shots = std::move(m_recording->shots);
    m_recording.reset();
    return shots;
}
