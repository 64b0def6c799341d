#ifndef ZORV_QSTATUSLABEL_H
#define ZORV_QSTATUSLABEL_H

#include <QLabel>

// The status bar's text: progress, and the warnings and refusals of a
// request, which name files and say what follows from them, and so are often
// longer than the bar is wide. A text that does not fit ends in an ellipsis
// and takes no more room than the bar has; the pointer resting on the label
// shows the whole text, wrapped, and a click on it asks for it whole
// (`clicked`), for a window that holds it.
class QStatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit QStatusLabel(QWidget* parent);

    // As narrow as one character: the bar gives the label what it has, up
    // to its whole text.
    QSize minimumSizeHint() const override;

signals:
    void clicked(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Whether the text is wider than the room it has.
    bool isCut() const;
};

#endif
