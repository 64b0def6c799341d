/*
 * Tests a text renderer in three groups: the arithmetic that places text items, the pixels it
 * draws, and the loader for its BMP glyph image. The placement tests need no GL context and read
 * the computed item fields directly. The drawing tests initialize the renderer, set a grid as
 * large as the offscreen target, draw, and count lit pixels per glyph cell. The loader tests build
 * small BMP files in memory, write them to a temporary directory and check the resulting texture
 * or the logged message.
 */
#include "GLTestHarness.h"

#include "QtLogCapture.h"
#include "zorvGlyphAtlas.h"
#include "zorvTextRenderer.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using zorvtest::GLTest;

// --- Placement: no GL involved -------------------------------------------

TEST(zorvTextRendererPlacement, ItemsArePlacedInPixelsFromTheTopLeft)
{
    zorvTextRenderer text;
    // Sizes are given height first, then width, and origins row first, then column. Swapping a
    // pair compiles silently and moves the text.
    text.setDefaultSize(15, 6);
    text.setGrid(200, 100);
    text.addText("slice");
    // Index -1 addresses the item added last.
    text.setTextOrigin(20, 40, -1);
    const zorvTextRenderer::_text_info* info = text.getTextInfo(0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->text, "slice");
    EXPECT_EQ(info->length, 5);
    EXPECT_EQ(info->glyph_height, 15);
    EXPECT_EQ(info->glyph_width, 6);
    // Half the glyph's extent in clip space: 6 of 200 pixels cover 0.06 of a range 2 wide, and the
    // stored value is 0.03.
    EXPECT_FLOAT_EQ(info->render_size[0], 6.f / 200.f);
    EXPECT_FLOAT_EQ(info->render_size[1], 15.f / 100.f);
    // The origin is the centre of the first glyph. Column 40 plus half a width of 3 gives pixel
    // 43, hence -0.57; row 20 plus 7.5 gives 27.5, hence 0.45 with y pointing up.
    EXPECT_FLOAT_EQ(info->render_origin[0], 2.f * (40 + 3) / 200.f - 1.f);
    EXPECT_FLOAT_EQ(info->render_origin[1], 1.f - 2.f * (20 + 7.5f) / 100.f);
    for (const float c : info->color)
        EXPECT_EQ(c, 1.f);

    // A new grid re-places every item.
    text.setGrid(400, 50);
    // Read through the pointer fetched before setGrid, so the item must be updated in place. The
    // new origin is -0.785 and -0.1.
    EXPECT_FLOAT_EQ(info->render_size[0], 6.f / 400.f);
    EXPECT_FLOAT_EQ(info->render_origin[0], 2.f * (40 + 3) / 400.f - 1.f);
    EXPECT_FLOAT_EQ(info->render_origin[1], 1.f - 2.f * (20 + 7.5f) / 50.f);
}

TEST(zorvTextRendererPlacement, RightAlignedItemKeepsItsMarginAcrossGrids)
{
    zorvTextRenderer text;
    text.setDefaultSize(15, 6);
    text.setGrid(200, 100);
    text.addText("abc");
    text.rightAligneText(-1, 10);
    const zorvTextRenderer::_text_info* info = text.getTextInfo(-1);
    // Three glyphs of 6 pixels take 18, which puts the column at 200 - 18 - 10 = 172. On the grid
    // of 300 it becomes 272.
    EXPECT_EQ(info->column, 200 - 18 - 10);
    text.setGrid(300, 100);
    EXPECT_EQ(info->column, 300 - 18 - 10);

    // A changed text is re-aligned with margin 0.
    text.changeText("abcdef", 0);
    // Six glyphs take 36 pixels, so the column is 264 with the old margin of 10 gone.
    EXPECT_EQ(info->column, 300 - 36);
    EXPECT_EQ(info->right_margin, 0);

    // Wider than the grid: the column wraps in 16 bits and lands off-screen.
    text.setGrid(20, 100);
    // 20 - 36 is -16, which is 65520 as an unsigned 16-bit column.
    EXPECT_EQ(info->column, static_cast<unsigned short>(20 - 36));
}

// Reading an index outside the list gives null, and changing or deleting through one does nothing.
// Only -1 is accepted as a negative index here, and not for deletion.
TEST(zorvTextRendererPlacement, IndicesSelectItemsOrNothing)
{
    zorvTextRenderer text;
    EXPECT_EQ(text.getTextInfo(-1), nullptr);
    text.setTextColor(1.f, 0.f, 0.f, 1.f, -1); // empty list: nothing to address
    text.addText("first");
    text.addText("");
    text.addText("third");
    // An empty string still takes a place in the list, so "third" is item 2.
    EXPECT_EQ(text.getTextInfo(1)->length, 0);
    EXPECT_STREQ(text.getTextInfo(-1)->text, "third");
    EXPECT_EQ(text.getTextInfo(3), nullptr);

    text.setTextColor(0.f, 1.f, 0.f, 0.5f, -1);
    EXPECT_EQ(text.getTextInfo(2)->color[3], 0.5f);
    text.changeText("ignored", 3);
    text.setTextOrigin(5, 5, 7);

    text.deleteText(-1); // a negative index deletes nothing
    text.deleteText(3);
    EXPECT_STREQ(text.getTextInfo(2)->text, "third");
    // Later items move down by one, so indices kept from before a deletion point at other texts.
    text.deleteText(0);
    EXPECT_EQ(text.getTextInfo(0)->length, 0);
    EXPECT_STREQ(text.getTextInfo(1)->text, "third");
    EXPECT_EQ(text.getTextInfo(2), nullptr);
}

// --- Drawing ---------------------------------------------------------------

constexpr int kGridWidth = 256;
constexpr int kGridHeight = 64;
constexpr int kGlyphWidth = 16;
// A cell starting at row 12 covers rows 12 to 44 and so fits the 64 rows of the grid.
constexpr int kGlyphHeight = 33;

struct Frame {
    std::vector<unsigned char> rgba; // bottom row first

    // Pixel at column x, row y counted down from the top.
    const unsigned char* at(int x, int y) const
    {
        // Flips the row, since the first stored row is the bottom one. The top row, y = 0, is
        // stored row 63 and starts at byte 64512. There is no bounds check, so callers must stay
        // inside the grid.
        return &rgba[(static_cast<size_t>(kGridHeight - 1 - y) * kGridWidth + x) * 4];
    }
    // Looks at green only, so a test's text colour needs a strong green part. The threshold of 64
    // ignores faint edges of smoothed glyphs.
    bool lit(int x, int y) const { return at(x, y)[1] > 64; }
};

class TextDrawing : public GLTest {
protected:
    // Renders on opaque black with alpha blending, which turns glyph coverage into brightness that
    // lit() can judge. Blending is set up here around render() and switched off again for the next
    // user of the context.
    Frame draw(zorvTextRenderer& text) const
    {
        zorvtest::OffscreenTarget target(kGridWidth, kGridHeight);
        target.bind();
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        text.render();
        glDisable(GL_BLEND);
        // The pixels must be read while the target is still bound.
        Frame frame{target.readRGBA()};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return frame;
    }

    static void initialize(zorvTextRenderer& text)
    {
        // Captures the log only while this function runs, so that the message naming the glyph
        // image can be checked.
        const QtLogCapture log("zorv.renderer.gl");
        text.initialize();
        const std::string report = log.text();
        EXPECT_NE(report.find("Reading image :/text_bmp\n"), std::string::npos) << report;
        // Grid and target have the same size, so a row and column given to setTextOrigin are also
        // the pixel position in the frame.
        text.setGrid(kGridWidth, kGridHeight);
        text.setDefaultSize(kGlyphHeight, kGlyphWidth);
    }
};

struct GlyphBox {
    int left, top; // pixels from the top-left
    int litCount = 0;
    // The start values lie outside any cell, so the first lit pixel replaces both. Both are
    // counted from the top of the cell, not of the frame. A cell without lit pixels keeps 64 and
    // -1.
    int litTop = kGridHeight, litBottom = -1;
};

// Uses characters whose ink sits in known parts of the cell, so a glyph that is upside down,
// shifted or taken from the wrong place in the atlas shows up.
TEST_F(TextDrawing, GlyphsLandInTheCellsThePlacementGives)
{
    zorvTextRenderer text;
    initialize(text);
    const std::string string = "H_^ |";
    const int row = 12, column = 40;
    text.addText(string.c_str());
    text.setTextOrigin(row, column, -1);
    text.setTextColor(0.f, 1.f, 0.f, 1.f, -1);
    const Frame frame = draw(text);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<GlyphBox> boxes;
    for (size_t i = 0; i < string.size(); ++i)
        boxes.push_back(GlyphBox{column + static_cast<int>(i) * kGlyphWidth, row});
    int litOutside = 0;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x) {
            if (!frame.lit(x, y))
                continue;
            EXPECT_EQ(frame.at(x, y)[0], 0) << "the text colour is green";
            // Division truncates toward zero, so x = 30 also gives index 0. That is why x < column
            // is tested separately before the index is used. Inside the text, x = 75 gives 35 / 16
            // = 2, the caret.
            const int i = (x - column) / kGlyphWidth;
            if (x < column || i >= static_cast<int>(string.size()) || y < row || y >= row + kGlyphHeight) {
                ++litOutside;
                continue;
            }
            GlyphBox& box = boxes[i];
            ++box.litCount;
            box.litTop = std::min(box.litTop, y - row);
            box.litBottom = std::max(box.litBottom, y - row);
        }
    EXPECT_EQ(litOutside, 0);
    EXPECT_GT(boxes[0].litCount, 40) << "H";
    EXPECT_EQ(boxes[3].litCount, 0) << "space";
    // Upright glyphs: the underscore sits low, the caret high, the bar spans
    // most of the cell.
    EXPECT_GT(boxes[1].litTop, kGlyphHeight * 2 / 3) << "_";
    // For a height of 33 the integer limits in these four checks are 22, 16, 8 and 24.
    EXPECT_LT(boxes[2].litBottom, kGlyphHeight / 2) << "^";
    EXPECT_LT(boxes[4].litTop, kGlyphHeight / 4) << "|";
    EXPECT_GT(boxes[4].litBottom, kGlyphHeight * 3 / 4) << "|";
}

TEST_F(TextDrawing, ControlsDrawNoGlyph)
{
    zorvTextRenderer text;
    initialize(text);
    // C0 controls and DEL in the space cell and the empty one, a C1 control
    // (U+0085, in UTF-8) as the others.
    text.addText("\x01\x1f\x7f\xc2\x85");
    text.addText("");
    const Frame frame = draw(text);
    int lit = 0;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            lit += frame.lit(x, y);
    EXPECT_EQ(lit, 0);
    // Five bytes but four columns, because the last two bytes decode to a single character.
    EXPECT_EQ(text.getTextInfo(0)->columns, 4);
}

// Each glyph cell of a drawn text: its lit pixels, and whether the middle
// of its box is dark (a hollow mark).
std::vector<GlyphBox> cellsOf(const Frame& frame, int row, int column, int cells)
{
    std::vector<GlyphBox> boxes;
    for (int i = 0; i < cells; ++i)
        boxes.push_back(GlyphBox{column + i * kGlyphWidth, row});
    // Columns are clipped to the grid but rows are not, so row may be at most 31 for a cell height
    // of 33.
    for (int y = row; y < row + kGlyphHeight; ++y)
        for (int x = column; x < column + cells * kGlyphWidth && x < kGridWidth; ++x)
            if (frame.lit(x, y)) {
                GlyphBox& box = boxes[(x - column) / kGlyphWidth];
                ++box.litCount;
                box.litTop = std::min(box.litTop, y - row);
                box.litBottom = std::max(box.litBottom, y - row);
            }
    return boxes;
}

// Counts lit pixels outside the block of cells that starts at row and column. Zero means that no
// glyph spilled over and nothing stray was drawn.
int litOutside(const Frame& frame, int row, int column, int cells)
{
    int lit = 0;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            lit += frame.lit(x, y) &&
                   (y < row || y >= row + kGlyphHeight || x < column || x >= column + cells * kGlyphWidth);
    return lit;
}

// Letters beyond ASCII come from glyphs drawn as the text needs them: as
// many cells lit as the text has letters, each a letter's worth, and the
// ASCII ones as before.
TEST_F(TextDrawing, LettersBeyondAsciiAreDrawnWhole)
{
    zorvTextRenderer text;
    initialize(text);
    const int row = 12, column = 8;
    // The cast is needed where u8 literals have type char8_t, as from C++20 on. The text is 12
    // bytes long but has 8 characters, and columns must count the latter.
    text.addText(reinterpret_cast<const char*>(u8"Grüße Ωж"));
    text.setTextOrigin(row, column, -1);
    text.setTextColor(0.f, 1.f, 0.f, 1.f, -1);
    EXPECT_EQ(text.getTextInfo(-1)->columns, 8);
    const Frame frame = draw(text);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::vector<GlyphBox> boxes = cellsOf(frame, row, column, 8);
    // Skips cell 5, the space, which is checked for emptiness below.
    for (const int letter : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_GT(boxes[std::size_t(letter)].litCount, 25) << "letter " << letter;
    EXPECT_EQ(boxes[5].litCount, 0) << "space";
    EXPECT_EQ(litOutside(frame, row, column, 8), 0);
    // The umlaut's dots stand above the x-height, where "r" has nothing.
    EXPECT_LT(boxes[2].litTop, boxes[1].litTop);
}

// Ideographs take two cells each, and a right-aligned text of them ends at
// its margin.
TEST_F(TextDrawing, WideCharactersTakeTwoCells)
{
    zorvTextRenderer text;
    initialize(text);
    const int row = 12;
    text.addText(reinterpret_cast<const char*>(u8"頭部A"));
    text.setTextOrigin(row, 0, -1);
    // Replaces the column 0 set just before, while the row of 12 stays.
    text.rightAligneText(-1, 8);
    const zorvTextRenderer::_text_info* info = text.getTextInfo(-1);
    ASSERT_EQ(info->columns, 5);
    // 256 - 8 - 80 = 168. Counting three characters instead of five cells would give 200 and push
    // the text over its margin.
    const int column = kGridWidth - 8 - 5 * kGlyphWidth;
    EXPECT_EQ(info->column, column);
    const Frame frame = draw(text);
    const std::vector<GlyphBox> boxes = cellsOf(frame, row, column, 5);
    // Both halves of each ideograph must show ink, so a glyph squeezed into one cell fails here.
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_GT(boxes[std::size_t(cell)].litCount, 15) << "cell " << cell;
    EXPECT_EQ(litOutside(frame, row, column, 5), 0);
}

// A character no font has is a visible box, hollow; a byte that is no
// UTF-8 shows the replacement character.
TEST_F(TextDrawing, ACharacterNoFontHasIsMarked)
{
    const char32_t unassigned = 0x0378;
    ASSERT_FALSE(zorvGlyphAtlas::hasGlyph(unassigned));
    // Makes sure the fonts at hand do cover ideographs, so that the check above does not pass
    // merely because hasGlyph refuses everything.
    ASSERT_TRUE(zorvGlyphAtlas::hasGlyph(0x9AD8));
    zorvTextRenderer text;
    initialize(text);
    const int row = 12, column = 40;
    // CD B8 is U+0378 in UTF-8, and FF can occur nowhere in UTF-8. Each is expected to take one
    // column.
    text.addText("\xcd\xb8\xff");
    text.setTextOrigin(row, column, -1);
    EXPECT_EQ(text.getTextInfo(-1)->columns, 2);
    const Frame frame = draw(text);
    const std::vector<GlyphBox> boxes = cellsOf(frame, row, column, 2);
    EXPECT_GT(boxes[0].litCount, 40);
    // Halfway between the highest and lowest lit rows, counted from the cell's top, so the probe
    // follows the box wherever it sits in the cell.
    const int middle = (boxes[0].litTop + boxes[0].litBottom) / 2;
    EXPECT_FALSE(frame.lit(column + kGlyphWidth / 2, row + middle)) << "the box is hollow";
    EXPECT_TRUE(frame.lit(column + 3, row + middle)) << "its left side";
    EXPECT_GT(boxes[1].litCount, 40) << "U+FFFD";
}

// More distinct characters than the added glyphs have cells for: the
// glyphs are drawn afresh for the texts at hand, which still show whole.
TEST_F(TextDrawing, TextsShowWholeWhenTheGlyphCellsRunOut)
{
    zorvTextRenderer text;
    initialize(text);
    std::u32string many;
    // As many different ideographs as the atlas has COLUMNS times ROWS, so one cell for each would
    // already use them all.
    for (char32_t c = 0x4E00; c < 0x4E00 + zorvGlyphAtlas::COLUMNS * zorvGlyphAtlas::ROWS; ++c)
        many += c;
    text.addText(QString::fromUcs4(many.data(), int(many.size())).toUtf8().constData());
    const int row = 12, column = 8;
    // The long text is replaced before anything is drawn, so only these five letters have to
    // appear.
    text.changeText(reinterpret_cast<const char*>(u8"Grüße"), 0);
    text.setTextOrigin(row, column, 0);
    const Frame frame = draw(text);
    const std::vector<GlyphBox> boxes = cellsOf(frame, row, column, 5);
    for (const GlyphBox& box : boxes)
        EXPECT_GT(box.litCount, 25);
}

// The text must end 8 pixels from the right edge, so its two cells cover pixels 216 to 247.
TEST_F(TextDrawing, RightAlignedTextEndsAtItsMargin)
{
    zorvTextRenderer text;
    initialize(text);
    text.addText("MM");
    text.rightAligneText(-1, 8);
    const Frame frame = draw(text);
    int rightmost = -1, leftmost = kGridWidth;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            if (frame.lit(x, y)) {
                rightmost = std::max(rightmost, x);
                leftmost = std::min(leftmost, x);
            }
    EXPECT_LT(rightmost, kGridWidth - 8);
    EXPECT_GE(leftmost, kGridWidth - 8 - 2 * kGlyphWidth);
    // The last lit pixel must lie beyond 240, in the right half of the second cell. Without this a
    // text placed too far left could pass.
    EXPECT_GT(rightmost, kGridWidth - 8 - kGlyphWidth / 2);
}

TEST_F(TextDrawing, RenderBeforeInitializeTouchesNoState)
{
    zorvTextRenderer text;
    text.addText("never drawn");
    // Querying the vertex array and program before and after shows whether render() bound
    // anything, even if it drew nothing visible.
    GLint vaoBefore = -1, programBefore = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoBefore);
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
    text.render();
    GLint vaoAfter = -1, programAfter = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoAfter);
    glGetIntegerv(GL_CURRENT_PROGRAM, &programAfter);
    EXPECT_EQ(vaoAfter, vaoBefore);
    EXPECT_EQ(programAfter, programBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- The BMP loader ----------------------------------------------------------

struct Bmp {
    // Signed, as in the file format, so that a test can write a negative height.
    std::int32_t width = 2, height = 2;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 12;
    // Rows follow each other without padding: 2 pixels of 3 bytes in 2 rows make the 12 bytes of
    // imageSize. A test that changes one field alone makes the header disagree with these pixels.
    std::vector<unsigned char> pixels = {
        // bottom row: blue, green (stored B, G, R)
        255, 0, 0, 0, 255, 0,
        // top row: red, white
        0, 0, 255, 255, 255, 255};
    const char* signature = "BM";

    std::vector<char> bytes() const
    {
        // 54 is the 14-byte file header plus the 40-byte info header. Everything starts at zero,
        // so fields not set below are written as zero.
        std::vector<char> out(54 + pixels.size(), 0);
        // Writes the lowest byte first whatever the host's byte order: 54 becomes 36 00 00 00 in
        // hexadecimal.
        auto put32 = [&](size_t offset, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out[offset + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        };
        out[0] = signature[0];
        out[1] = signature[1];
        // Follows the real number of pixel bytes, not imageSize, so the two can contradict each
        // other when a test wants them to.
        put32(2, static_cast<std::uint32_t>(54 + pixels.size()));
        put32(10, 54);
        put32(14, 40);
        // The cast keeps the bit pattern, so a height of -2 is stored as FFFFFFFE.
        put32(18, static_cast<std::uint32_t>(width));
        put32(22, static_cast<std::uint32_t>(height));
        out[26] = 1;
        out[28] = static_cast<char>(bitsPerPixel & 0xff);
        out[29] = static_cast<char>(bitsPerPixel >> 8);
        put32(30, compression);
        put32(34, imageSize);
        std::copy(pixels.begin(), pixels.end(), out.begin() + 54);
        return out;
    }
};

class BmpLoading : public GLTest {
protected:
    std::string write(const std::vector<char>& bytes, const char* name = "atlas.bmp")
    {
        const std::string path = QDir(dir.path()).filePath(name).toStdString();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded. Binary mode keeps pixel bytes from being changed as line ends.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Loads the file; returns the texture and leaves the messages in errors.
    GLuint load(const std::string& path)
    {
        // Captures from info level up, then splits the log into warnings and information. Both
        // strings are replaced by every load.
        const QtLogCapture log("zorv.renderer.gl", QtInfoMsg);
        const GLuint texture = loader.loadBMPImage(path.c_str());
        errors = log.textOf(QtWarningMsg);
        output = log.textOf(QtInfoMsg);
        return texture;
    }

    QTemporaryDir dir;
    // Never initialized: loading a picture needs the fixture's GL context but not the renderer's
    // own setup.
    zorvTextRenderer loader;
    std::string errors, output;
};

TEST_F(BmpLoading, PictureTopBecomesTheFirstTextureRowInRgb)
{
    const std::string path = write(Bmp().bytes());
    const GLuint texture = load(path);
    ASSERT_NE(texture, 0u) << errors;
    EXPECT_EQ(output, "Reading image " + path + "\n");
    std::vector<unsigned char> texels(12);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With the default alignment of 4, each 6-byte row would be padded to 8, and reading two rows
    // would reach 14 bytes into a buffer of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // The file stores blue and green first, as its bottom row. The texture must start with the top
    // row, red and white, with the bytes turned from BGR to RGB.
    EXPECT_EQ(texels, (std::vector<unsigned char>{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}));
}

TEST_F(BmpLoading, ZeroImageSizeFieldMeansWidthTimesHeightTimesThree)
{
    Bmp bmp;
    // The loader has to work out 2 * 2 * 3 = 12 bytes itself.
    bmp.imageSize = 0;
    const GLuint texture = load(write(bmp.bytes()));
    EXPECT_NE(texture, 0u) << errors;
    glDeleteTextures(1, &texture);
}

struct Refusal {
    const char* name;
    Bmp bmp;
    const char* message;
};

// Starts from a valid picture and lets the change spoil it, so a refusal can be traced to that
// change alone. Lambdas passed here must capture nothing, since they convert to a plain function
// pointer.
Refusal refusal(const char* name, void (*change)(Bmp&),
                const char* message = "zorvTextRenderer::loadBMPImage -> Not a correct BMP file!\n")
{
    Refusal r{name, Bmp(), message};
    change(r.bmp);
    return r;
}

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class BmpRefusal : public BmpLoading, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BmpRefusal, MalformedFileGivesNoTexture)
{
    EXPECT_EQ(load(write(GetParam().bmp.bytes())), 0u);
    // Comparing the whole text also proves that exactly one warning was logged, not a chain of
    // them.
    EXPECT_EQ(errors, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Headers, BmpRefusal,
                         ::testing::Values(refusal("EightBitsPerPixel", [](Bmp& b) { b.bitsPerPixel = 8; }),
                                           refusal("ThirtyTwoBitsPerPixel", [](Bmp& b) { b.bitsPerPixel = 32; }),
                                           refusal("Compressed", [](Bmp& b) { b.compression = 1; }),
                                           refusal("WrongSignature", [](Bmp& b) { b.signature = "MB"; }),
                                           // The header promises more pixels than the file holds.
                                           refusal("PixelsPastTheFileEnd",
                                                   [](Bmp& b) {
                                                       // 256 * 256 * 3 is 196608, so the header agrees with
                                                       // itself and only the 12 pixel bytes in the file
                                                       // give it away.
                                                       b.width = b.height = 256;
                                                       b.imageSize = 196608;
                                                   }),
                                           // The copy would not fit the allocation the header sizes.
                                           refusal("ImageSizeSmallerThanThePixels", [](Bmp& b) { b.imageSize = 6; }),
                                           refusal("NegativeHeight", [](Bmp& b) { b.height = -2; }),
                                           refusal("ZeroWidth", [](Bmp& b) { b.width = 0; }),
                                           refusal(
                                               "HeaderOnly", [](Bmp& b) { b.pixels.clear(); },
                                               "zorvTextRenderer::loadResourceFile -> Not a correct BMP file!\n")),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(BmpLoading, MissingFileIsReported)
{
    // The name is only composed, never written, and the message must repeat the path exactly as it
    // was passed.
    const std::string path = QDir(dir.path()).filePath("absent.bmp").toStdString();
    EXPECT_EQ(load(path), 0u);
    EXPECT_EQ(errors, "zorvTextRenderer::loadResourceFile -> Unable to open file: '" + path + "'!\n");
}

} // namespace
