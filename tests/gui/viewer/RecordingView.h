#ifndef ZORV_TEST_RECORDINGVIEW_H
#define ZORV_TEST_RECORDINGVIEW_H

#include "QWidgetOpenGL.h"
#include "zorvGLStateGuard.h"

#include <array>
#include <string>
#include <vector>

// A view that records the hooks it receives, and into a shared log the order
// in which views paint.
class RecordingView : public QWidgetOpenGL {
public:
    RecordingView(const QGLFormat& format, QWidget* parent, const QGLWidget* share, std::vector<std::string>* log,
                  std::string name)
        : QWidgetOpenGL(format, parent, share), m_log(log), m_name(std::move(name))
    {
    }

    void doInitializeGL() override { ++initialized; }
    void doResizeGL(int width, int height) override { resizes.emplace_back(width, height); }
    void doPaintGL() override
    {
        ++painted;
        zorvGLStateGuard state;
        state.clearColor(colour[0], colour[1], colour[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (m_log) {
            m_log->push_back(m_name);
        }
    }

    void paintEvent(QPaintEvent* event) override
    {
        ++paintEvents;
        QWidgetOpenGL::paintEvent(event);
    }

    bool drewStillFrame() const override { return stillFrames; }

    using QWidgetOpenGL::initializeGlew;

    // What the next frame fills the view with.
    std::array<float, 3> colour{};
    // Whether the frames drawn are the still picture, as a drag's coarser
    // frames are not.
    bool stillFrames = true;
    int initialized = 0;
    int painted = 0;
    int paintEvents = 0;
    std::vector<std::pair<int, int>> resizes;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

#endif
