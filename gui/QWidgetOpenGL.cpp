/*
 * Forwards Qt's GL callbacks to the do... hooks of a concrete view and lets repaints be held back.
 * While a RepaintHold lives, updateGL only notes the view; when the last hold ends, each noted
 * view is painted once. The hold count and the list are static, so one hold covers every view.
 */
#include "QWidgetOpenGL.h"

#include "QCheckingOpenGL.h"

#include <QKeyEvent>

#include <algorithm>

bool QWidgetOpenGL::m_Glew_Was_Init = false;
int QWidgetOpenGL::s_repaintHolds = 0;
std::vector<QPointer<QWidgetOpenGL>> QWidgetOpenGL::s_heldRepaints;

QWidgetOpenGL::RepaintHold::RepaintHold(std::vector<QWidgetOpenGL*> first) : m_first(std::move(first))
{
    ++s_repaintHolds;
}

QWidgetOpenGL::RepaintHold::~RepaintHold()
{
    if (--s_repaintHolds > 0) {
        return;
    }
    std::vector<QPointer<QWidgetOpenGL>> held;
    // Taking the list over first keeps the loop below apart from new requests; the count is 0 by
    // now, so its updateGL calls paint at once.
    held.swap(s_heldRepaints);
    // Preferred views move ahead, otherwise request order stays: A, B, C with C preferred paint as
    // C, A, B.
    std::stable_partition(held.begin(), held.end(), [this](const QPointer<QWidgetOpenGL>& view) {
        return std::find(m_first.begin(), m_first.end(), view.data()) != m_first.end();
    });
    for (const QPointer<QWidgetOpenGL>& view : held) {
        // A view destroyed during the hold reads as null here.
        if (view) {
            view->updateGL();
        }
    }
}

void QWidgetOpenGL::updateGL()
{
    if (s_repaintHolds == 0) {
        QGLWidget::updateGL();
        return;
    }
    if (std::find(s_heldRepaints.begin(), s_heldRepaints.end(), this) == s_heldRepaints.end()) {
        s_heldRepaints.emplace_back(this);
    }
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent)
    : QGLWidget(format, parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget)
    : QGLWidget(format, parent, shareWidget)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                             Qt::WindowFlags flags)
    : QGLWidget(format, parent, shareWidget, flags)
{
    setFocusPolicy(Qt::ClickFocus);
}

void QWidgetOpenGL::keyPressEvent(QKeyEvent* event)
{
    // Accepted keys do not travel on to the parent widget.
    event->accept();
}

void QWidgetOpenGL::initializeGL()
{
    initializeGlew();
    doInitializeGL();
}

void QWidgetOpenGL::resizeGL(int width, int height)
{
    doResizeGL(width, height);
}

void QWidgetOpenGL::paintGL()
{
    doPaintGL();
    emit frameDrawn();
}

void QWidgetOpenGL::initializeGlew()
{
    if (m_Glew_Was_Init) {
        return;
    }
    // Set before the attempt: a failure ends the program, and no later view
    // should try again.
    m_Glew_Was_Init = true;
    QCheckingOpenGL::initializeGlew(format());
}
