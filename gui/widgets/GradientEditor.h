#ifndef ZORV_GRADIENTEDITOR_H
#define ZORV_GRADIENTEDITOR_H

#include "TransferFunctionFile.h"

#include <QColor>
#include <QGradientStops>
#include <QWidget>

class ShadeWidget;

// The transfer-function editor of a volume tab: red, green, blue and opacity
// curves stacked top to bottom. Every change of a curve sends a new lookup
// table of 4096 RGBA entries, which the receiver owns.
class GradientEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTableEntries = 4096;
    static constexpr int kTableBytes = 4 * kTableEntries;

    explicit GradientEditor(QWidget* parent = nullptr);

    // A new array of kTableBytes bytes (R, G, B, A per entry) built from the
    // current curves; the caller owns it.
    unsigned char* prepareTransferFunctionData();
    QColor getColorAt(int entry);

    void setGradientStops(const QGradientStops& stops);

public slots:
    void pointsUpdated();
    void saveToFile(QString filename);
    void loadFromFile(QString filename);

signals:
    void gradientStopsChanged(const QGradientStops& stops);
    // Ownership of the array passes to the one receiver.
    void transferFunctionChanged(unsigned char* new_texture_data);

private:
    std::array<ShadeWidget*, TransferFunctionFile::kCurveCount> curves() const;
    void emitTransferFunction();

    ShadeWidget* m_red_shade;
    ShadeWidget* m_green_shade;
    ShadeWidget* m_blue_shade;
    ShadeWidget* m_alpha_shade;
};

#endif
