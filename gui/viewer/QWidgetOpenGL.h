#ifndef ZORV_QWIDGETOPENGL_H
#define ZORV_QWIDGETOPENGL_H

#include <GL/glew.h>

#include <QGLWidget>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class zorvKeptFrame;

// Base of every OpenGL view: turns Qt's three GL callbacks into the hooks
// doInitializeGL, doResizeGL and doPaintGL, and loads the GL entry points
// once per run, in the context of the first view that gets initialised.
// A click in a view gives it the keyboard focus.
//
// A view keeps its last frame and answers the window system's request for
// its pixels (an Expose: a window over it went away) with that frame
// rather than a new one, unless its state changed since.
class QWidgetOpenGL : public QGLWidget {
    Q_OBJECT

public:
    QWidgetOpenGL(const QGLFormat& format, QWidget* parent);
    QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget);
    QWidgetOpenGL(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget, Qt::WindowFlags flags);
    ~QWidgetOpenGL() override;

    virtual void doInitializeGL() = 0;
    virtual void doResizeGL(int width, int height) = 0;
    virtual void doPaintGL() = 0;

    // Holds the synchronous repaints of every view while it lives: a view
    // asked to repaint meanwhile is repainted once as the hold ends, the
    // views of `first` before the others, each group in the order asked.
    // A request that sets many controls at once so draws each view one
    // frame, not one per control.
    //
    // The views draw their frames unseen and then all show them at once, so
    // that the screen never shows some views changed and others not yet:
    // their buffer swaps and the repaints of the plain widgets waiting to
    // be painted reach the screen in one step (a grab of the X server).
    class RepaintHold {
    public:
        explicit RepaintHold(std::vector<QWidgetOpenGL*> first = {});
        ~RepaintHold();
        RepaintHold(const RepaintHold&) = delete;
        RepaintHold& operator=(const RepaintHold&) = delete;

        // Runs as the hold ends, once the views have drawn and before they
        // show their frames: what it takes off the screen leaves its last
        // pixels there (our windows have no background) until the views and
        // the widgets it marks for repainting come on in one step. A hold
        // inside another runs it as it ends.
        void beforeShowing(std::function<void()> step);

    private:
        std::vector<QWidgetOpenGL*> m_first;
        std::function<void()> m_beforeShowing;
    };

    // Runs `step` once the views held have drawn and shown their frames, or
    // at once when no hold lives: for what reads the state the views'
    // frames leave behind.
    static void afterRepaints(std::function<void()> step);

    // Makes the view's window now, while the view is hidden, at the size it
    // will likely show at: for a GL initialisation before the view shows
    // (the registration view runs the engine there), so that the renderer
    // starts at that size and Qt hands it no other while the events of the
    // run are processed.
    void createWindowAt(const QSize& size);

    // Schedules a frame for a change of the view's state, as update() does,
    // but one that the kept frame never stands in for.
    void updateLater();
    // Schedules a frame for the next round of events, after the input that
    // came meanwhile and outside any hold, once however often asked: for a
    // view slow to draw, which the views that follow the pointer do not
    // wait for, and which then draws the latest state. While a pointer
    // button is held (a drag) the frame may be drawn coarser, at a cost
    // that fits the time between two moves of the pointer; once every
    // button is up, a view that drew so draws its still frame once.
    void updateAfterInput();
    // A change now belongs to the frames of a drag: a button is held, or a
    // frame updateAfterInput() asked for, or a drag's still frame, is yet to
    // be drawn. Drawn at once, it would be one change more after the
    // release, of a state the owed frame shows anyway.
    bool followsPointer() const;
    // The time between two moves of a slow pointer, in milliseconds: a
    // drag's frames are fitted to it until the drag shows its own pace.
    static constexpr double kSlowMoveInterval = 1000.0 / 30.0;
    // The cost fraction of a frame that takes `milliseconds`, for a view
    // whose still frame took `still` and whose last coarser frame, at
    // `coarseFraction` (0: none yet), took `coarse`: above 1 where a still
    // frame fits, below 0 where no frame does.
    static double fractionFitting(double milliseconds, double still, double coarse, double coarseFraction);

public slots:
    void updateGL() override;

signals:
    // After every frame the view drew.
    void frameDrawn();

protected:
    // Notes the pointer's place and buttons of every pointer event the
    // window system sends a view.
    bool event(QEvent* event) override;
    // The views use no key; taking them keeps the keys of a view the user
    // clicked from reaching the tool control that had the focus before.
    void keyPressEvent(QKeyEvent* event) override;
    void initializeGL() override;
    // A view resized while hidden gets the event as it shows, before Qt gives
    // its window the size; the window takes it first here.
    void resizeEvent(QResizeEvent* event) override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    // An Expose without a change of state shows the kept frame.
    void paintEvent(QPaintEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Watches the whole program for the end of a drag while the view owes
    // its still frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Does nothing after the first call of the run.
    void initializeGlew();

    // The next frame of a drag, at about `costFraction` of a still frame's
    // cost where that is below 1: the cost fraction the view will draw it
    // at, 1 for a view that draws every frame alike.
    virtual double coarsenNextFrame(double costFraction);
    // After that frame: the next ones are still frames again.
    virtual void endCoarseFrame() {}
    // Whether the frame just drawn is the view's still picture, the one
    // kept to show again: a drag's coarser frame is not, nor worth the
    // copy.
    virtual bool drewStillFrame() const { return true; }

private:
    // A repaint that leaves the frame in the back buffer; false when the
    // view drew nothing there (hidden, or not double-buffered).
    bool drawUnseen();
    // Shows the kept frame; false when there is none for the view as it is.
    bool showKeptFrame();
    // The hidden view's window, and its GL buffers, at `size`.
    void sizeWindowWhileHidden(const QSize& size);
    // The frame updateAfterInput() asked for.
    void drawAfterInput();
    // Until the program has taken a release that the X server has, for no
    // longer than the time between two slow moves.
    void awaitReleaseOnItsWay();
    // A drag's frame at `fraction` of the still frame's cost, shown only
    // while a button is held; otherwise the still frame follows, after the
    // input up to the release.
    void drawCoarseFrame(double fraction);
    // Once the still frame is drawn: the release needs no frame of its own.
    void owesNoStillFrame();
    // Whether the X server has every pointer button up: false off X11.
    static bool pointerButtonsUp();
    // Draws a frame asked while no hold lives, keeping its time as the
    // view's cost (a coarser frame's is put back).
    void drawTimed();
    // The pace of the drag under way, from the window system's events.
    static void notePointerPace(const QMouseEvent& mouse);
    // Whether the X server's pointer is ahead of the last pointer event of a
    // drag in a view, its place or its buttons: that event's successor is on
    // its way.
    enum class PointerAhead { No, Moved, Buttons };
    static PointerAhead pointerAhead();
    int frameWidth() const;
    int frameHeight() const;

    bool m_drewFrame;
    bool m_frameAfterInput;
    // How long the last frame updateAfterInput asked took, in milliseconds.
    qint64 m_frameAfterInputTook;
    // What a still frame of the view costs, in milliseconds, as the last
    // one drawn showed: 0 before the first.
    double m_stillFrameTook;
    // The time and the cost fraction of the last coarser frame; a fraction
    // of 0 before the first.
    double m_coarseFrameTook;
    double m_coarseFraction;
    // A frame of a drag was drawn coarser since the last still frame.
    bool m_owesStillFrame;
    // The server asked for the window's pixels since the last paint.
    bool m_exposed;
    std::unique_ptr<zorvKeptFrame> m_keptFrame;
    static bool m_Glew_Was_Init;
    // The last pointer event the window system sent a view: the pointer's
    // place on the screen in device pixels and the buttons held.
    struct PointerSeen {
        QPoint place;
        Qt::MouseButtons buttons;
    };
    static PointerSeen s_pointerSeen;
    // The shortest time between two moves of the drag under way, in
    // milliseconds, by the window system's clock, and that clock at the
    // last move; the pointer's pace rather than the program's, which
    // merges the moves that come while it draws.
    static double s_moveInterval;
    static unsigned long s_lastMoveTime;
    static int s_repaintHolds;
    static std::vector<QPointer<QWidgetOpenGL>> s_heldRepaints;
    static std::vector<std::function<void()>> s_afterRepaints;
};

#endif
