/*
 * Shortens a text too wide for the label only as it is painted. text() stays whole, so the tool
 * tip and the clicked signal carry what the ellipsis hides. Whether to cut is worked out at each
 * paint, so a resize leaves nothing to update.
 */
#include "QStatusLabel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

QStatusLabel::QStatusLabel(QWidget* parent) : QLabel(parent)
{
    // Markup characters in a message show as typed instead of being detected as rich text.
    setTextFormat(Qt::PlainText);
}

QSize QStatusLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() + margins.left() + margins.right(), QLabel::minimumSizeHint().height()};
}

bool QStatusLabel::isCut() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

// Qt wraps a tool tip only when it is rich text; plain text would run off
// the screen in one line.
bool QStatusLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QLabel::event(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    if (text().isEmpty()) {
        QToolTip::hideText();
    } else {
        // The paragraph tag makes the tip rich text, so the message's own < and & must be escaped.
        QToolTip::showText(help->globalPos(), QStringLiteral("<p>") + text().toHtmlEscaped() + QStringLiteral("</p>"),
                           this);
    }
    return true;
}

void QStatusLabel::paintEvent(QPaintEvent* event)
{
    if (!isCut()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

void QStatusLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Letting go outside the label is not a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && !text().isEmpty()) {
        emit clicked(text());
    }
}
