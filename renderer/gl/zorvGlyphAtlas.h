#ifndef ZORV_ZORVGLYPHATLAS_H
#define ZORV_ZORVGLYPHATLAS_H

#include <QFont>
#include <QImage>

#include <map>

// The glyphs of the characters beyond printable ASCII that an overlay's
// texts hold, drawn as a text first needs them into the cells of a
// picture, white on black as in the ASCII atlas ":/text_bmp": by Qt's font
// machinery, in the overlay's typeface (DejaVu Sans Mono Bold, at the size
// of the ASCII atlas' glyphs) and, for a character that it lacks, in the
// font that fontconfig falls back on. A character no font of the system
// has is drawn as a box. A glyph wider than one and a half cells (an
// ideograph, a Hangul syllable) takes two cells side by side. No GL: the
// overlay uploads the picture.
class zorvGlyphAtlas {
public:
    static constexpr int CELL_WIDTH = 16;
    static constexpr int CELL_HEIGHT = 34;
    static constexpr int COLUMNS = 32;
    static constexpr int ROWS = 30;

    zorvGlyphAtlas();

    struct Glyph {
        // The first cell, counted along the rows from the top left.
        int cell;
        // 1 or 2.
        int cells;
    };
    // The glyph of character, drawn at its first request. Where no cells
    // are left it is the mark of a missing glyph, and overflowed() says so.
    Glyph glyphOf(char32_t character);
    bool overflowed() const { return full; }
    // Forgets every glyph but the mark of a missing one.
    void clear();

    // COLUMNS x ROWS cells, 8-bit grey, the top row first.
    const QImage& picture() const { return image; }
    // Counts the changes of the picture.
    unsigned generation() const { return changes; }

    // Whether a font of the system has a glyph for the character.
    static bool hasGlyph(char32_t character);

private:
    QRect cellBox(const Glyph& glyph) const;
    void drawMissing(const Glyph& glyph);

    QFont font;
    QImage image;
    std::map<char32_t, Glyph> glyphs;
    Glyph missing = {0, 1};
    int nextCell = 0;
    bool full = false;
    unsigned changes = 0;
};

#endif
