#ifndef ZORV_ZORVTEXTRENDERER_H
#define ZORV_ZORVTEXTRENDERER_H

#include <GL/glew.h>

#include "zorvTexture.h"

#include <memory>
#include <vector>

class zorvBufferObject;
class zorvManagementShader;
class zorvVertexArray;

// Draws short single-line texts over a view from the bitmap-font atlas
// ":/text_bmp". Texts are placed in window pixels from the top-left corner of
// a grid that the owning renderer sets to its window size; each character is
// one point that the geometry stage expands into a textured quad.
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
    struct _text_info {
        _text_info() = default;
        ~_text_info() { delete[] text; }
        _text_info(const _text_info&) = delete;
        _text_info& operator=(const _text_info&) = delete;

        char* text = nullptr;            // owned, NUL-terminated copy
        unsigned short length = 0;       // string length modulo 65536
        unsigned short row = 0;          // top edge, pixels down from the top
        unsigned short column = 0;       // left edge, pixels from the left
        unsigned short glyph_height = 1; // pixels
        unsigned short glyph_width = 1;  // pixels, also the advance
        unsigned short right_margin = 0; // pixels kept free when right-aligned
        float color[4] = {1.f, 1.f, 1.f, 1.f};
        float render_size[2] = {1.f, 1.f};   // half a glyph in normalised device coordinates
        float render_origin[2] = {0.f, 0.f}; // centre of the first glyph, normalised device coordinates
        bool right_aligned = false;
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
    void setTextBuffer(const char* bytes, unsigned short length);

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
};

#endif
