#ifndef ZORV_QFRAMECONTENTWINDOW_H
#define ZORV_QFRAMECONTENTWINDOW_H

#include <QFrame>

#include <array>
#include <vector>

class QSplitter;
class QVBoxLayout;
class QWidgetOpenGL;

// Lays out up to six views of one tab in two rows of splitters stacked in a
// vertical splitter, so the user can drag the borders between the views.
// Views added first, second and fifth go to the top row, third, fourth and
// sixth to the bottom row.
class QFrameContentWindow : public QFrame {
    Q_OBJECT

public:
    explicit QFrameContentWindow(QWidget* parent);

    // False, with nothing changed, once six views are held.
    bool addWidgetOpenGL(QWidgetOpenGL* view);
    // Repaints every view at once, in the order added.
    void updateWindow();
    // Places every view in its slot again, as a view's slot layout did when
    // the view was last placed; a view can be given another size since.
    void layOutViews();

private:
    static constexpr int kSlots = 6;

    QSplitter* rowOfSlot(int slot) const;

    std::array<QFrame*, kSlots> m_frames{};
    QSplitter* m_splitterTop;
    QSplitter* m_splitterBottom;
    QSplitter* m_splitterVertical;
    std::array<QVBoxLayout*, kSlots> m_layouts{};
    std::vector<QWidgetOpenGL*> m_widgetsOpenGL;
    int m_countWidgets;
    int m_maxWidgets;
};

#endif
