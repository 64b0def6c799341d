/*
 * Raises the slider's width hint to the preferred width: 84 becomes 150 for 150, while 200 stays.
 */
#include "QToolSlider.h"

#include <algorithm>

QToolSlider::QToolSlider(int preferredWidth, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_preferredWidth(preferredWidth)
{
}

QSize QToolSlider::sizeHint() const
{
    QSize hint = QSlider::sizeHint();
    hint.setWidth(std::max(hint.width(), m_preferredWidth));
    return hint;
}
