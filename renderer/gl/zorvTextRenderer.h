#ifndef ZORV_ZORVTEXTRENDERER_H
#define ZORV_ZORVTEXTRENDERER_H

#include <GL/glew.h>

#include "zorvTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class zorvBufferObject;
class zorvGLStateGuard;
class zorvGlyphAtlas;
class zorvManagementShader;
class zorvVertexArray;

// Draws short single-line texts over a view from the bitmap-font atlas
// ":/text_bmp". Texts are placed in window pixels from the top-left corner of
// a grid that the owning renderer sets to its window size; each character is
// one point that the geometry stage expands into a textured quad.
//
// Texts are UTF-8 (a byte that starts no character shows as U+FFFD).
// Printable ASCII comes from the atlas, controls show its blank cell, and
// any other character a glyph that zorvGlyphAtlas draws as a text first
// needs it, in a texture of its own: a character no font has is a box, and
// a wide one (an ideograph) takes two glyph cells.
//
// Items are addressed by index in drawing order; a negative index means the
// last item (except for deleteText), and an index past the end selects
// nothing.
//
// The caller enables blending (source alpha, one minus source alpha) and sets
// a viewport covering the whole window around render(). The vertex array
// belongs to the context current at initialize(): draw in that context.
class zorvTextRenderer {
public:
    // One character as the vertex the geometry stage expands: its code
    // below 128 (a cell of ":/text_bmp"), else 128 plus its cell among the
    // added glyphs; the glyph cell it starts at, from the text's first; and
    // the cells it takes.
    struct Glyph {
        std::uint16_t code;
        std::uint16_t column;
        std::uint16_t cells;
    };

    struct _text_info {
        _text_info() = default;
        ~_text_info() { delete[] text; }
        _text_info(const _text_info&) = delete;
        _text_info& operator=(const _text_info&) = delete;

        char* text = nullptr;            // owned, NUL-terminated copy
        unsigned short length = 0;       // string length modulo 65536
        unsigned short columns = 0;      // glyph cells the text takes
        unsigned short row = 0;          // top edge, pixels down from the top
        unsigned short column = 0;       // left edge, pixels from the left
        unsigned short glyph_height = 1; // pixels
        unsigned short glyph_width = 1;  // pixels, also the advance
        unsigned short right_margin = 0; // pixels kept free when right-aligned
        float color[4] = {1.f, 1.f, 1.f, 1.f};
        float render_size[2] = {1.f, 1.f};   // half a glyph in normalised device coordinates
        float render_origin[2] = {0.f, 0.f}; // centre of the first glyph, normalised device coordinates
        bool right_aligned = false;
        std::vector<Glyph> glyphs; // of the text's first `length` bytes
    };

    zorvTextRenderer();
    ~zorvTextRenderer();

    zorvTextRenderer(const zorvTextRenderer&) = delete;
    zorvTextRenderer& operator=(const zorvTextRenderer&) = delete;

    // Builds the text program and loads the atlas; needs a current context.
    void initialize();

    void setGrid(unsigned short width, unsigned short height);
    void setDefaultSize(unsigned short height, unsigned short width);

    void addText(const char* text);
    void changeText(const char* text, short index);
    void setTextColor(float r, float g, float b, float a, short index);
    void setTextOrigin(unsigned short row, unsigned short column, short index);
    void setTextSize(unsigned short height, unsigned short width, short index);
    void rightAligneText(short index, unsigned short margin);
    void updateAllText();
    void deleteText(short index);
    _text_info* getTextInfo(short index);

    // Draws every item; does nothing before the atlas is loaded.
    void render();
    void setTextBuffer(const std::vector<Glyph>& glyphs);

    // Reads a whole resource or file into a new array that the caller
    // releases with delete[]; null when it cannot be read or is too short to
    // hold a BMP header. `size`, when given, receives the byte count.
    char* loadResourceFile(const char* path, unsigned int* size = nullptr);
    // A new 2D texture holding the 24-bit BMP at `path`, or 0; the caller
    // deletes it.
    GLuint loadBMPImage(const char* path);

private:
    // The same, held: a texture of no name when the file is refused.
    zorvTexture loadAtlas(const char* path);
    _text_info* item(short index);
    // The glyphs of the item's text; false where the added glyphs ran out
    // of cells.
    bool layOut(_text_info& info);
    // The same, for an item's new text: where the cells ran out, every
    // item again, the glyphs drawn afresh.
    void layOutNew(_text_info& info);
    // Binds the added glyphs to unit 1, uploaded where they changed.
    void bindGlyphs(zorvGLStateGuard& state);

    std::unique_ptr<zorvVertexArray> m_vao;
    std::unique_ptr<zorvBufferObject> m_vbo;
    std::unique_ptr<zorvTexture> m_texture;
    unsigned short m_gridHeight;
    unsigned short m_gridWidth;
    unsigned short m_defaultGlyphWidth;
    unsigned short m_defaultGlyphHeight;
    float m_inverseGridWidth;
    float m_inverseGridHeight;
    std::unique_ptr<zorvManagementShader> m_shader;
    std::vector<std::unique_ptr<_text_info>> m_items;
    std::unique_ptr<zorvGlyphAtlas> m_glyphs;
    std::unique_ptr<zorvTexture> m_glyphTexture;
    unsigned m_glyphsUploaded = 0;
};

#endif
