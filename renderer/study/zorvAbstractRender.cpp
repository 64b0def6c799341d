/*
 * Gives renderers their type, an id from one shared counter, and a frame rate report timed by
 * getRealTime.
 */
#include "zorvAbstractRender.h"

#include <ctime>
#include <ostream>

short zorvAbstractRender::m_id_counter = 0;

// The first id is 0, and the first frame rate interval starts here, not at the first frame.
zorvAbstractRender::zorvAbstractRender()
    : m_type(ZORV_RENDERER_NONE), m_id(m_id_counter++), m_fpsLastReport(getRealTime())
{
}

zorvAbstractRender::~zorvAbstractRender() = default;

zorvRendererType zorvAbstractRender::getType() const
{
    return m_type;
}

void zorvAbstractRender::setType(const zorvRendererType& type)
{
    m_type = type;
}

short zorvAbstractRender::getId() const
{
    return m_id;
}

void zorvAbstractRender::printFPS(std::ostream& out)
{
    const double now = getRealTime();
    ++m_fpsFrames;
    const double elapsed = now - m_fpsLastReport;
    // 90 frames over 1.5 s print 60; the count and start time are then reset together.
    if (elapsed > 1.0) {
        out << "FPS : " << static_cast<int>(m_fpsFrames / elapsed) << std::endl;
        m_fpsFrames = 0;
        m_fpsLastReport = now;
    }
}

double zorvAbstractRender::getRealTime()
{
    timespec ts{};
#if defined(CLOCK_MONOTONIC_RAW)
    // If this clock fails at run time, the wall clock below is used.
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) == 0) {
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
#endif
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
