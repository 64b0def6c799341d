#ifndef ZORV_QTOOLSLIDER_H
#define ZORV_QTOOLSLIDER_H

#include <QSlider>

// A horizontal slider of the tool pages that asks for a width of its own,
// which it keeps where the page has room, and gives up some of it down to
// its minimum width where the window is narrower than its pages want.
class QToolSlider : public QSlider {
public:
    QToolSlider(int preferredWidth, QWidget* parent);

    QSize sizeHint() const override;

private:
    int m_preferredWidth;
};

#endif
