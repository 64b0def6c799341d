#include "QWidgetOpenGL.h"

#include "QCheckingOpenGL.h"
#include "QXServerGrab.h"
#include "zorvKeptFrame.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

bool QWidgetOpenGL::m_Glew_Was_Init = false;
int QWidgetOpenGL::s_repaintHolds = 0;
std::vector<QPointer<QWidgetOpenGL>> QWidgetOpenGL::s_heldRepaints;
std::vector<std::function<void()>> QWidgetOpenGL::s_afterRepaints;
QWidgetOpenGL::PointerSeen QWidgetOpenGL::s_pointerSeen;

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
    if (!drawn.empty()) {
        // Each swap and each widget's upload is a request of its own, a
        // view's several reads of the server's socket long: unless the
        // server holds every other client off, the screen can show some
        // views changed and others, or the tab bar, not yet.
        const QXServerGrab grab;
        // The plain widgets waiting for a repaint (the tab bar, the
        // controls), painted into their windows' images and sent: views
        // repaint on their own requests, which come later.
        std::vector<QWidget*> windows;
        for (const QPointer<QWidgetOpenGL>& view : drawn) {
            if (view && std::find(windows.begin(), windows.end(), view->window()) == windows.end()) {
                windows.push_back(view->window());
            }
        }
        for (QWidget* window : windows) {
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        }
        for (const QPointer<QWidgetOpenGL>& view : drawn) {
            if (view) {
                view->makeCurrent();
                view->swapBuffers();
            }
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
    if (!m_drewFrame || !doubleBuffer()) {
        return false;
    }
    // The software rasteriser draws as the frame is shown, unless made to
    // finish now: the moment all views show theirs must be short.
    glFinish();
    return true;
}

// llvmpipe takes the size of a window's GL buffers from the window as the
// context is first made current on it, and after that only at the first
// drawing after a frame was shown. Qt gives a hidden view's window its size
// only as the view shows, after the resize event, which makes the context
// current: the buffers would keep the window's old size, and the view's
// first frame would show cut and shifted by the difference (a view made in
// a hidden tab, a tab's views resized with the window while another tab
// showed). So the window is sized first, and a frame shown on it while it
// is still off the screen (unmapped, or under an unmapped parent: nothing
// reaches the screen) has the buffers follow.
void QWidgetOpenGL::sizeWindowWhileHidden(const QSize& size)
{
    QWindow* native = windowHandle();
    if (!native || !isValid() || native->size() == size) {
        return;
    }
    native->resize(size);
    makeCurrent();
    swapBuffers();
}

bool QWidgetOpenGL::showKeptFrame()
{
    if (!updatesEnabled() || !isValid() || !doubleBuffer()) {
        return false;
    }
    makeCurrent();
    if (!m_keptFrame->putBack(frameWidth(), frameHeight())) {
        return false;
    }
    swapBuffers();
    return true;
}

int QWidgetOpenGL::frameWidth() const
{
    return qRound(width() * devicePixelRatioF());
}

int QWidgetOpenGL::frameHeight() const
{
    return qRound(height() * devicePixelRatioF());
}

void QWidgetOpenGL::updateLater()
{
    m_keptFrame->forget();
    update();
}

void QWidgetOpenGL::updateAfterInput()
{
    m_keptFrame->forget();
    if (m_frameAfterInput) {
        return;
    }
    m_frameAfterInput = true;
    // Called as a round of events begins, before the window system's
    // events of the round.
    QTimer::singleShot(0, this, [this] { drawAfterInput(); });
}

// The input that came while the views drew is taken first, round after round
// while more comes, the views that follow it showing it at once, and this
// frame shows the state after it. Pointer input that the X server has but
// that has not reached the program yet (Qt reads it on a thread of its own,
// which a busy machine may not have run yet) is waited for. Moves for no
// longer than this view's last such frame took: under a pointer moving
// faster than the views draw, it still draws at half its pace at least; a
// press or a release, which starts or ends a drag, for twice that.
void QWidgetOpenGL::drawAfterInput()
{
    const QPointer<QWidgetOpenGL> self(this);
    QElapsedTimer waited;
    waited.start();
    const auto mayWait = [&](qint64 longest) { return self && waited.elapsed() < longest; };
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    while (events->processEvents(QEventLoop::AllEvents) && mayWait(m_frameAfterInputTook)) {
    }
    for (PointerAhead ahead = pointerAhead(); ahead != PointerAhead::No; ahead = pointerAhead()) {
        const qint64 longest = ahead == PointerAhead::Buttons ? 2 * m_frameAfterInputTook : m_frameAfterInputTook;
        if (!mayWait(longest)) {
            break;
        }
        // Wakes the wait below once the time is up, if nothing else does.
        QTimer::singleShot(longest - waited.elapsed(), this, [] {});
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!self) {
        return;
    }
    m_frameAfterInput = false;
    QElapsedTimer drawing;
    drawing.start();
    updateGL();
    m_frameAfterInputTook = drawing.elapsed();
}

// Only while a button is held in a view: the pointer is then the view's, and
// every change of it comes to the program as an event.
QWidgetOpenGL::PointerAhead QWidgetOpenGL::pointerAhead()
{
    if (s_pointerSeen.buttons == Qt::NoButton || !QX11Info::isPlatformX11()) {
        return PointerAhead::No;
    }
    xcb_connection_t* connection = QX11Info::connection();
    using Reply = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>;
    const Reply pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, QX11Info::appRootWindow()), nullptr),
        &std::free);
    if (!pointer) {
        return PointerAhead::No;
    }
    const std::pair<Qt::MouseButton, int> buttons[] = {{Qt::LeftButton, XCB_BUTTON_MASK_1},
                                                       {Qt::MiddleButton, XCB_BUTTON_MASK_2},
                                                       {Qt::RightButton, XCB_BUTTON_MASK_3}};
    for (const auto& [qt, x] : buttons) {
        if (s_pointerSeen.buttons.testFlag(qt) != ((pointer->mask & x) != 0)) {
            return PointerAhead::Buttons;
        }
    }
    return QPoint(pointer->root_x, pointer->root_y) != s_pointerSeen.place ? PointerAhead::Moved : PointerAhead::No;
}

void QWidgetOpenGL::updateGL()
{
    // A hidden view does not draw, but its kept frame is out of date.
    m_keptFrame->forget();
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
    , m_frameAfterInput(false)
    , m_frameAfterInputTook(0)
    , m_exposed(false)
    , m_keptFrame(std::make_unique<zorvKeptFrame>())
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget)
    : QGLWidget(format, parent, shareWidget)
    , m_drewFrame(false)
    , m_frameAfterInput(false)
    , m_frameAfterInputTook(0)
    , m_exposed(false)
    , m_keptFrame(std::make_unique<zorvKeptFrame>())
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget,
                             Qt::WindowFlags flags)
    : QGLWidget(format, parent, shareWidget, flags)
    , m_drewFrame(false)
    , m_frameAfterInput(false)
    , m_frameAfterInputTook(0)
    , m_exposed(false)
    , m_keptFrame(std::make_unique<zorvKeptFrame>())
{
    setFocusPolicy(Qt::ClickFocus);
}

QWidgetOpenGL::~QWidgetOpenGL()
{
    // The kept frame's framebuffer belongs to the view's context.
    if (isValid()) {
        makeCurrent();
    }
    m_keptFrame.reset();
}

bool QWidgetOpenGL::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // Events the window system sent, not those a program made.
        if (event->spontaneous()) {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            const qreal ratio = devicePixelRatioF();
            s_pointerSeen = {QPoint(qRound(mouse->screenPos().x() * ratio), qRound(mouse->screenPos().y() * ratio)),
                             mouse->buttons()};
        }
        break;
    default:
        break;
    }
    return QGLWidget::event(event);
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

void QWidgetOpenGL::resizeEvent(QResizeEvent* event)
{
    if (!isVisible()) {
        sizeWindowWhileHidden(event->size());
    }
    QGLWidget::resizeEvent(event);
}

void QWidgetOpenGL::resizeGL(int width, int height)
{
    m_keptFrame->forget();
    doResizeGL(width, height);
}

void QWidgetOpenGL::paintGL()
{
    doPaintGL();
    if (doubleBuffer()) {
        m_keptFrame->keep(frameWidth(), frameHeight());
    }
    m_drewFrame = true;
    emit frameDrawn();
}

void QWidgetOpenGL::paintEvent(QPaintEvent* event)
{
    const bool exposed = m_exposed;
    m_exposed = false;
    if (exposed && showKeptFrame()) {
        return;
    }
    QGLWidget::paintEvent(event);
}

bool QWidgetOpenGL::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "xcb_generic_event_t") {
        // The top bit marks an event another client sent.
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            m_exposed = true;
        }
    }
    return QGLWidget::nativeEvent(eventType, message, result);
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
