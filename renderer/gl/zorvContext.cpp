/*
 * Passes the format, parent, share widget and flags on to QGLWidget.
 */
#include "zorvContext.h"

zorvContext::zorvContext(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QGLWidget(format, parent, shareWidget, flags)
{
}

zorvContext::~zorvContext() = default;
