#include "QWidgetOpenGL.h"

#include "QCheckingOpenGL.h"
#include "QXServerGrab.h"
#include "zorvKeptFrame.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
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

namespace {

// The fastest pace a drag is taken to move at, in milliseconds.
constexpr double kFastMoveInterval = 8.0;

using PointerReply = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>;

// The X server's pointer now: null off X11.
PointerReply queryPointer()
{
    if (!QX11Info::isPlatformX11()) {
        return PointerReply(nullptr, &std::free);
    }
    xcb_connection_t* connection = QX11Info::connection();
    return PointerReply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, QX11Info::appRootWindow()), nullptr),
        &std::free);
}

} // namespace

double QWidgetOpenGL::s_moveInterval = kSlowMoveInterval;
unsigned long QWidgetOpenGL::s_lastMoveTime = 0;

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
    QElapsedTimer drawing;
    drawing.start();
    glDraw();
    setAutoBufferSwap(swaps);
    if (!m_drewFrame || !doubleBuffer()) {
        return false;
    }
    // The software rasteriser draws as the frame is shown, unless made to
    // finish now: the moment all views show theirs must be short.
    glFinish();
    m_stillFrameTook = static_cast<double>(drawing.nsecsElapsed()) / 1e6;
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

bool QWidgetOpenGL::followsPointer() const
{
    return QGuiApplication::mouseButtons() != Qt::NoButton || m_frameAfterInput || m_owesStillFrame;
}

// The input that came while the views drew is taken first, round after round
// while more comes, the views that follow it showing it at once, and this
// frame shows the state after it. Pointer input that the X server has but
// that has not reached the program yet (Qt reads it on a thread of its own,
// which a busy machine may not have run yet) is waited for. Moves for no
// longer than this view's last such frame took, and during a drag no longer
// than the time between two moves, which its frames are fitted to: under a
// pointer moving faster than the views draw, it still draws at half its
// pace at least; a press or a release, which starts or ends a drag, for
// twice that.
//
// A drag's frame is drawn unseen and shown only if the buttons are still
// held: after a release the still frame of the state the release leaves
// follows, the only change the release brings.
void QWidgetOpenGL::drawAfterInput()
{
    const QPointer<QWidgetOpenGL> self(this);
    QElapsedTimer waited;
    waited.start();
    const qint64 pace = QGuiApplication::mouseButtons() != Qt::NoButton
                            ? std::min(m_frameAfterInputTook, static_cast<qint64>(s_moveInterval))
                            : m_frameAfterInputTook;
    const auto mayWait = [&](qint64 longest) { return self && waited.elapsed() < longest; };
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    while (events->processEvents(QEventLoop::AllEvents) && mayWait(pace)) {
    }
    for (PointerAhead ahead = pointerAhead(); ahead != PointerAhead::No; ahead = pointerAhead()) {
        const qint64 longest = ahead == PointerAhead::Buttons ? 2 * pace : pace;
        if (!mayWait(longest)) {
            break;
        }
        // Wakes the wait below once the time is up, if nothing else does.
        QTimer::singleShot(longest - waited.elapsed(), this, [] {});
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    awaitReleaseOnItsWay();
    if (!self) {
        return;
    }
    m_frameAfterInput = false;
    // A frame drawn in a hold is drawn as the hold ends, a still frame.
    const bool dragging = QGuiApplication::mouseButtons() != Qt::NoButton && s_repaintHolds == 0;
    const double fraction =
        dragging && m_stillFrameTook > 0.0
            ? coarsenNextFrame(fractionFitting(s_moveInterval, m_stillFrameTook, m_coarseFrameTook, m_coarseFraction))
            : 1.0;
    QElapsedTimer drawing;
    drawing.start();
    if (fraction < 1.0) {
        drawCoarseFrame(fraction);
    } else {
        updateGL();
        if (!dragging) {
            owesNoStillFrame();
        }
    }
    m_frameAfterInputTook = drawing.elapsed();
}

// The waits above may have run out while the views that follow the pointer
// drew: a release that the X server has then ends the drag before this
// frame, which is the still one, and takes the moves before it with it.
void QWidgetOpenGL::awaitReleaseOnItsWay()
{
    const QPointer<QWidgetOpenGL> self(this);
    if (QGuiApplication::mouseButtons() == Qt::NoButton || !pointerButtonsUp()) {
        return;
    }
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QElapsedTimer waited;
    waited.start();
    const auto longest = static_cast<qint64>(2 * kSlowMoveInterval);
    while (self && QGuiApplication::mouseButtons() != Qt::NoButton && waited.elapsed() < longest) {
        // Wakes the wait below once the time is up, if nothing else does.
        QTimer::singleShot(longest - waited.elapsed(), this, [] {});
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void QWidgetOpenGL::owesNoStillFrame()
{
    if (m_owesStillFrame) {
        m_owesStillFrame = false;
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void QWidgetOpenGL::drawCoarseFrame(double fraction)
{
    const double stillTook = m_stillFrameTook;
    QElapsedTimer drawing;
    drawing.start();
    const bool swaps = autoBufferSwap();
    setAutoBufferSwap(false);
    updateGL();
    setAutoBufferSwap(swaps);
    m_stillFrameTook = stillTook;
    endCoarseFrame();
    if (!m_drewFrame) {
        return;
    }
    makeCurrent();
    // Drawn now, so that the grab below is short.
    glFinish();
    bool shown = false;
    {
        // No release from another client (a recorder's, a remote
        // desktop's) comes between the look at the buttons and the swap.
        const QXServerGrab grab;
        if (!pointerButtonsUp()) {
            swapBuffers();
            shown = true;
        }
    }
    if (!shown) {
        // The release and the moves before it, which the program has not
        // taken yet while it drew, are taken first: the still frame drawn
        // now would show the state short of them, and the one they ask
        // for would follow it.
        updateAfterInput();
        return;
    }
    // Shown, as a still frame's time counts the showing.
    m_coarseFrameTook = static_cast<double>(drawing.nsecsElapsed()) / 1e6;
    m_coarseFraction = fraction;
    if (!m_owesStillFrame) {
        m_owesStillFrame = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
}

double QWidgetOpenGL::coarsenNextFrame(double)
{
    return 1.0;
}

// A frame's time as a part that goes with its cost fraction and one that
// does not (showing the frame, what is drawn whole), the two from the still
// frame's time and the last coarser frame's.
double QWidgetOpenGL::fractionFitting(double milliseconds, double still, double coarse, double coarseFraction)
{
    // A coarser frame no quicker than the still one tells nothing: the
    // machine was busier.
    double fixed = 0.0;
    if (coarseFraction > 0.0 && coarseFraction < 1.0 && coarse < still) {
        fixed = std::max(0.0, still - (still - coarse) / (1.0 - coarseFraction));
    }
    const double scaling = still - fixed;
    return scaling > 0.0 ? (milliseconds - fixed) / scaling : 1.0;
}

// The release may come to any widget of the program, the transfer-function
// editor's among them.
bool QWidgetOpenGL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_owesStillFrame &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        owesNoStillFrame();
        updateAfterInput();
    }
    return QGLWidget::eventFilter(watched, event);
}

// Only while a button is held in a view: the pointer is then the view's, and
// every change of it comes to the program as an event.
QWidgetOpenGL::PointerAhead QWidgetOpenGL::pointerAhead()
{
    if (s_pointerSeen.buttons == Qt::NoButton) {
        return PointerAhead::No;
    }
    const PointerReply pointer = queryPointer();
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

bool QWidgetOpenGL::pointerButtonsUp()
{
    const PointerReply pointer = queryPointer();
    return pointer && (pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3)) == 0;
}

void QWidgetOpenGL::updateGL()
{
    // A hidden view does not draw, but its kept frame is out of date.
    m_keptFrame->forget();
    if (s_repaintHolds == 0) {
        drawTimed();
        return;
    }
    if (std::find(s_heldRepaints.begin(), s_heldRepaints.end(), this) == s_heldRepaints.end()) {
        s_heldRepaints.emplace_back(this);
    }
}

void QWidgetOpenGL::drawTimed()
{
    m_drewFrame = false;
    QElapsedTimer drawing;
    drawing.start();
    QGLWidget::updateGL();
    if (m_drewFrame) {
        m_stillFrameTook = static_cast<double>(drawing.nsecsElapsed()) / 1e6;
    }
}

QWidgetOpenGL::QWidgetOpenGL(const QGLFormat& format, QWidget* parent)
    : QGLWidget(format, parent)
    , m_drewFrame(false)
    , m_frameAfterInput(false)
    , m_frameAfterInputTook(0)
    , m_stillFrameTook(0.0)
    , m_coarseFrameTook(0.0)
    , m_coarseFraction(0.0)
    , m_owesStillFrame(false)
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
    , m_stillFrameTook(0.0)
    , m_coarseFrameTook(0.0)
    , m_coarseFraction(0.0)
    , m_owesStillFrame(false)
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
    , m_stillFrameTook(0.0)
    , m_coarseFrameTook(0.0)
    , m_coarseFraction(0.0)
    , m_owesStillFrame(false)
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
            notePointerPace(*mouse);
        }
        break;
    default:
        break;
    }
    return QGLWidget::event(event);
}

// The moves the program merged while it drew give longer intervals, never
// shorter ones: the shortest is the pointer's own.
void QWidgetOpenGL::notePointerPace(const QMouseEvent& mouse)
{
    if (mouse.type() == QEvent::MouseButtonPress) {
        s_moveInterval = kSlowMoveInterval;
        s_lastMoveTime = 0;
        return;
    }
    if (mouse.type() != QEvent::MouseMove || mouse.buttons() == Qt::NoButton) {
        return;
    }
    if (s_lastMoveTime != 0 && mouse.timestamp() > s_lastMoveTime) {
        const double interval = static_cast<double>(mouse.timestamp() - s_lastMoveTime);
        s_moveInterval = std::clamp(std::min(s_moveInterval, interval), kFastMoveInterval, kSlowMoveInterval);
    }
    s_lastMoveTime = mouse.timestamp();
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
    if (doubleBuffer() && drewStillFrame()) {
        m_keptFrame->keep(frameWidth(), frameHeight());
    } else {
        m_keptFrame->forget();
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
