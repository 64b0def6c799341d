/*
 * Arranges a limited number of views in two splitter rows, themselves stacked in a vertical
 * splitter, so the user can drag the borders between them. Views take slots in the order they are
 * added, and repaints follow that order.
 */
#include "QFrameContentWindow.h"

#include "QWidgetOpenGL.h"

#include <QGridLayout>
#include <QSplitter>
#include <QVBoxLayout>

QFrameContentWindow::QFrameContentWindow(QWidget* parent) : QFrame(parent), m_countWidgets(0), m_maxWidgets(kSlots)
{
    QGridLayout* grid = new QGridLayout(this);
    grid->setSpacing(1);
    grid->setContentsMargins(1, 1, 1, 1);

    m_splitterVertical = new QSplitter(this);
    m_splitterVertical->setStyleSheet(QStringLiteral("QSplitter::handle {\nimage:url(:/splitter_h)\n}"));
    m_splitterVertical->setOrientation(Qt::Vertical);

    const QString rowHandle = QStringLiteral("QSplitter::handle {\nimage:url(:/splitter_v)\n}");
    m_splitterTop = new QSplitter(m_splitterVertical);
    m_splitterTop->setStyleSheet(rowHandle);
    m_splitterVertical->addWidget(m_splitterTop);
    m_splitterBottom = new QSplitter(m_splitterVertical);
    m_splitterBottom->setStyleSheet(rowHandle);
    m_splitterVertical->addWidget(m_splitterBottom);

    grid->addWidget(m_splitterVertical);
}

QSplitter* QFrameContentWindow::rowOfSlot(int slot) const
{
    // Slots 0 and 1 fill the top row, 2 and 3 the bottom one, and slot 4 returns to the top.
    return (slot == 0 || slot == 1 || slot == 4) ? m_splitterTop : m_splitterBottom;
}

bool QFrameContentWindow::addWidgetOpenGL(QWidgetOpenGL* view)
{
    // A full window refuses before touching the view, whose parent stays unchanged.
    if (m_countWidgets >= m_maxWidgets) {
        return false;
    }
    const int slot = m_countWidgets;
    QVBoxLayout* layout = new QVBoxLayout();
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(view);
    m_layouts[slot] = layout;
    view->setParent(m_splitterVertical);

    QSplitter* row = rowOfSlot(slot);
    QFrame* frame = new QFrame(row);
    // Installing the layout reparents the view from the splitter to this frame, which then owns
    // it.
    frame->setLayout(layout);
    row->addWidget(frame);
    m_frames[slot] = frame;

    ++m_countWidgets;
    m_widgetsOpenGL.push_back(view);
    return true;
}

void QFrameContentWindow::updateWindow()
{
    for (QWidgetOpenGL* view : m_widgetsOpenGL) {
        view->updateGL();
    }
}
