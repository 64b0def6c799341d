#include "zorvGlyphAtlas.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// The ASCII atlas' typeface and glyph size (resources/fonts).
constexpr int FONT_PIXELS = 26;
constexpr int TOP_MARGIN = 1;

QFont overlayFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(FONT_PIXELS);
    font.setBold(true);
    return font;
}

// The character laid out alone, in the font or the one Qt falls back on.
struct LaidOut {
    explicit LaidOut(char32_t character, const QFont& font)
        : layout(QString::fromUcs4(reinterpret_cast<const uint*>(&character), 1), font)
    {
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }

    // Glyph 0 is a font's mark of a character it has no glyph for.
    bool drawable() const
    {
        const QList<QGlyphRun> runs = layout.glyphRuns();
        return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [](const QGlyphRun& run) {
            const QVector<quint32> indexes = run.glyphIndexes();
            return std::find(indexes.begin(), indexes.end(), 0u) == indexes.end();
        });
    }

    QTextLayout layout;
    QTextLine line;
};

// Centred in its cells on the ASCII atlas' baseline, narrowed where it is
// wider than they are.
void drawGlyph(QImage& image, const QFont& font, const LaidOut& laidOut, const QRect& box)
{
    const qreal advance = std::max<qreal>(laidOut.line.naturalTextWidth(), 1);
    const qreal scale = std::min<qreal>(1, box.width() / advance);
    QPainter painter(&image);
    painter.setClipRect(box);
    painter.fillRect(box, Qt::black);
    painter.setPen(Qt::white);
    painter.translate(box.left() + (box.width() - advance * scale) / 2,
                      box.top() + TOP_MARGIN + QFontMetricsF(font).ascent() - laidOut.line.ascent());
    painter.scale(scale, 1);
    laidOut.layout.draw(&painter, QPointF(0, 0));
}

} // namespace

zorvGlyphAtlas::zorvGlyphAtlas()
    : font(overlayFont()), image(COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT, QImage::Format_Grayscale8)
{
    clear();
}

void zorvGlyphAtlas::clear()
{
    image.fill(0);
    glyphs.clear();
    drawMissing(missing);
    nextCell = 1;
    full = false;
    ++changes;
}

bool zorvGlyphAtlas::hasGlyph(char32_t character)
{
    return LaidOut(character, overlayFont()).drawable();
}

zorvGlyphAtlas::Glyph zorvGlyphAtlas::glyphOf(char32_t character)
{
    const auto known = glyphs.find(character);
    if (known != glyphs.end())
        return known->second;
    const LaidOut laidOut(character, font);
    const bool drawable = laidOut.drawable();
    const int cells = drawable && laidOut.line.naturalTextWidth() > 1.5 * CELL_WIDTH ? 2 : 1;
    // A wide glyph does not run over the end of a row.
    int cell = nextCell;
    if (cells == 2 && cell % COLUMNS == COLUMNS - 1)
        ++cell;
    if (cell + cells > COLUMNS * ROWS) {
        full = true;
        return missing;
    }
    nextCell = cell + cells;
    const Glyph glyph{cell, cells};
    if (drawable)
        drawGlyph(image, font, laidOut, cellBox(glyph));
    else
        drawMissing(glyph);
    ++changes;
    return glyphs[character] = glyph;
}

QRect zorvGlyphAtlas::cellBox(const Glyph& glyph) const
{
    return QRect((glyph.cell % COLUMNS) * CELL_WIDTH, (glyph.cell / COLUMNS) * CELL_HEIGHT, glyph.cells * CELL_WIDTH,
                 CELL_HEIGHT);
}

// A box from the cap height to the baseline, as wide as a letter.
void zorvGlyphAtlas::drawMissing(const Glyph& glyph)
{
    const QRect box = cellBox(glyph);
    const QFontMetricsF metrics(font);
    const int baseline = TOP_MARGIN + int(metrics.ascent());
    const int top = baseline - int(metrics.capHeight());
    QPainter painter(&image);
    painter.fillRect(box, Qt::black);
    painter.fillRect(QRect(box.left() + 2, box.top() + top, CELL_WIDTH - 4, baseline - top), Qt::white);
    painter.fillRect(QRect(box.left() + 4, box.top() + top + 2, CELL_WIDTH - 8, baseline - top - 4), Qt::black);
}
