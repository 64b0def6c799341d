#ifndef ZORV_TEST_WIDGETEVENTS_H
#define ZORV_TEST_WIDGETEVENTS_H

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zorvtest {

// Synthetic mouse input delivered straight to a widget, through its event
// filters. Moves carry the buttons held, which QTest::mouseMove does not.
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& position, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, const QPointF& position, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons alsoHeld = Qt::NoButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, position, button, alsoHeld | button);
}

inline void release(QWidget* widget, const QPointF& position, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
}

inline void moveHeld(QWidget* widget, const QPointF& position, Qt::MouseButtons held = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseMove, position, Qt::NoButton, held);
}

inline void click(QWidget* widget, const QPointF& position, Qt::MouseButton button = Qt::LeftButton)
{
    press(widget, position, button);
    release(widget, position, button);
}

// A left-button drag in `steps` moves from `from` to `to`.
inline void drag(QWidget* widget, const QPointF& from, const QPointF& to, int steps)
{
    press(widget, from);
    for (int i = 1; i <= steps; ++i) {
        moveHeld(widget, from + (to - from) * i / steps);
    }
    release(widget, to);
}

} // namespace zorvtest

#endif
