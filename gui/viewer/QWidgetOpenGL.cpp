#include "QWidgetOpenGL.h"

#include "QCheckingOpenGL.h"

#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

bool QWidgetOpenGL::m_Glew_Was_Init = false;
int QWidgetOpenGL::s_repaintHolds = 0;
std::vector<QPointer<QWidgetOpenGL>> QWidgetOpenGL::s_heldRepaints;
std::vector<std::function<void()>> QWidgetOpenGL::s_afterRepaints;

QWidgetOpenGL::RepaintHold::RepaintHold(std::vector<QWidgetOpenGL*> first) : m_first(std::move(first))
{
    ++s_repaintHolds;
}

QWidgetOpenGL::RepaintHold::~RepaintHold()
{
    if (--s_repaintHolds > 0) {
        // The outer hold shows the frames.
        if (m_beforeShowing) {
            m_beforeShowing();
        }
        return;
    }
    std::vector<QPointer<QWidgetOpenGL>> held;
    held.swap(s_heldRepaints);
    std::stable_partition(held.begin(), held.end(), [this](const QPointer<QWidgetOpenGL>& view) {
        return std::find(m_first.begin(), m_first.end(), view.data()) != m_first.end();
    });
    // Each view draws its frame unseen, and then all show theirs at once: a
    // tab's slice views would otherwise show the new tab while its 3D view,
    // slower to draw, still shows the old one.
    std::vector<QPointer<QWidgetOpenGL>> drawn;
    for (const QPointer<QWidgetOpenGL>& view : held) {
        if (view && view->drawUnseen()) {
            drawn.push_back(view);
        }
    }
    if (m_beforeShowing) {
        m_beforeShowing();
    }
    for (const QPointer<QWidgetOpenGL>& view : drawn) {
        if (view) {
            view->makeCurrent();
            view->swapBuffers();
        }
    }
    std::vector<std::function<void()>> after;
    after.swap(s_afterRepaints);
    for (const std::function<void()>& step : after) {
        step();
    }
}

void QWidgetOpenGL::afterRepaints(std::function<void()> step)
{
    if (s_repaintHolds == 0) {
        step();
        return;
    }
    s_afterRepaints.push_back(std::move(step));
}

void QWidgetOpenGL::RepaintHold::beforeShowing(std::function<void()> step)
{
    m_beforeShowing = std::move(step);
}

void QWidgetOpenGL::createWindowAt(const QSize& size)
{
    resize(size);
    // A window made earlier keeps the size it was made at until the view
    // shows; so does one made now, from a view never laid out.
    winId();
    windowHandle()->resize(size);
}

bool QWidgetOpenGL::drawUnseen()
{
    // Qt draws only a view whose window the X server has reported mapped; a
    // view shown in this request has only asked for the mapping, which the
    // server carries out before the frame comes (both go on one connection).
    // It draws too, so that its window does not show the screen as it was
    // behind it until the server's report comes round.
    if (!updatesEnabled() || !(testAttribute(Qt::WA_Mapped) || isVisible())) {
        return false;
    }
    const bool swaps = autoBufferSwap();
    setAutoBufferSwap(false);
    m_drewFrame = false;
    glDraw();
    setAutoBufferSwap(swaps);
    return m_drewFrame && doubleBuffer();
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
    , m_drewFrame(false)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget)
    : QGLWidget(format, parent, shareWidget)
    , m_drewFrame(false)
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                             Qt::WindowFlags flags)
    : QGLWidget(format, parent, shareWidget, flags)
    , m_drewFrame(false)
{
    setFocusPolicy(Qt::ClickFocus);
}

void QWidgetOpenGL::keyPressEvent(QKeyEvent* event)
{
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
    m_drewFrame = true;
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
