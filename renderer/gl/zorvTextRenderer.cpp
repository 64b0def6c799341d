/*
 * Turns UTF-8 strings into runs of glyph vertices and draws each run as GL points. Adding or
 * changing a text copies the string and lays it out in cells; sizes and origins are kept in pixels
 * beside the device coordinates derived from them, so a new grid can recompute every item.
 * Characters beyond ASCII go through a glyph atlas made on first need, whose picture render()
 * uploads again when its generation changes. The items share one vertex buffer, refilled before
 * each draw. Texts may be laid out before initialize(), but nothing is drawn until it has loaded
 * the bitmap atlas.
 */
#include "zorvTextRenderer.h"

#include "zorvBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvGlyphAtlas.h"
#include "zorvManagementShader.h"
#include "zorvRendererGlLog.h"
#include "zorvTexture.h"
#include "zorvVertexArray.h"

#include <QFile>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The atlas holds 16 cells across its width and six rows of cells in its
// lowest 200 of 256 pixel rows.
constexpr float kCellWidth = 0.0625f;
// The used height split over six rows: 200 / 256 / 6 = 0.1302083.
constexpr float kCellHeight = 0.1302083f;
// Half a texel along a side of 256 texels.
constexpr float kCellOffset = 1.0f / 512.0f;
// The attribute is set with stride 0, which GL reads as tightly packed: padding in Glyph would
// misplace every vertex after the first.
static_assert(sizeof(zorvTextRenderer::Glyph) == 6, "a glyph vertex is three packed 16-bit values");
// The rows of the added glyphs' picture lie packed, as the texture reads them.
static_assert(zorvGlyphAtlas::COLUMNS * zorvGlyphAtlas::CELL_WIDTH % 4 == 0, "rows of whole words");
// The first code of the added glyphs, above every code of the atlas.
constexpr std::uint16_t kFirstAddedGlyph = 128;
// Unit 0 holds the bitmap atlas.
constexpr int kGlyphUnit = 1;

// The 14-byte file header and the 40-byte info header of a BMP; the pixel rows are read from right
// behind them.
constexpr unsigned int kBmpHeaderSize = 54;

std::uint32_t readLittleEndian32(const char* bytes, unsigned int offset)
{
    // Read byte by byte, so neither the host's byte order nor the alignment of the offset matters;
    // unsigned, so that a byte above 0x7F is not sign-extended into the higher ones.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + offset;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint16_t readLittleEndian16(const char* bytes, unsigned int offset)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + offset;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

char* copyString(const char* text, unsigned short* length)
{
    // A null text becomes an empty string, so an item that was given one still has an array to
    // read and release.
    const std::size_t size = text ? std::strlen(text) : 0;
    char* copy = new char[size + 1];
    if (size) {
        std::memcpy(copy, text, size);
    }
    copy[size] = '\0';
    *length = static_cast<unsigned short>(size);
    return copy;
}

void printNotABmp(const char* where)
{
    qCWarning(zorvRendererGlLog, "zorvTextRenderer::%s -> Not a correct BMP file!", where);
}

} // namespace

zorvTextRenderer::zorvTextRenderer()
    : m_gridHeight(0)
    , m_gridWidth(0)
    , m_defaultGlyphWidth(1)
    , m_defaultGlyphHeight(1)
    , m_inverseGridWidth(0.f)
    , m_inverseGridHeight(0.f)
{
    // A placeholder until the owner sets the window size: both inverses become 0.25, and there are
    // no items yet to update.
    setGrid(4, 4);
}

// Defined here, where the types that the header only declares are complete, as the unique_ptr
// members need.
zorvTextRenderer::~zorvTextRenderer() = default;

void zorvTextRenderer::initialize()
{
    m_shader = zorvManagementShader::fromResources(":/text_vert", ":/text_geom", ":/text_frag");
    // If the program does not bind, m_texture stays null, and that is what render() tests.
    if (!m_shader->binding()) {
        return;
    }
    m_shader->setUniform("CellSize", vmath::Vector2<float>(kCellWidth, kCellHeight));
    m_shader->setUniform("CellOffset", vmath::Vector2<float>(kCellOffset, kCellOffset));
    m_shader->setUniform("AddedCellSize",
                         vmath::Vector2<float>(1.0f / zorvGlyphAtlas::COLUMNS, 1.0f / zorvGlyphAtlas::ROWS));
    m_shader->setUniform("AddedColumns", zorvGlyphAtlas::COLUMNS);
    m_shader->setUniform("AddedSampler", kGlyphUnit);
    zorvTexture atlas = loadAtlas(":/text_bmp");
    if (atlas.name() != 0) {
        m_texture = std::make_unique<zorvTexture>(std::move(atlas));
        m_vao = std::make_unique<zorvVertexArray>();
        m_vbo = std::make_unique<zorvBufferObject>(GL_ARRAY_BUFFER);
        // Code, column and cells arrive in the shader as one integer attribute of three values.
        m_vao->setIntegerAttribute(ZORV_ATTRIBUTE_POSITION, *m_vbo, 3, GL_UNSIGNED_SHORT);
    }
    m_shader->releasing();
}

// Both sides must be non-zero, since every size and origin is scaled by their inverses. The items
// keep their pixel values and get new device coordinates.
void zorvTextRenderer::setGrid(unsigned short width, unsigned short height)
{
    m_gridWidth = width;
    m_gridHeight = height;
    m_inverseGridWidth = 1.0f / width;
    m_inverseGridHeight = 1.0f / height;
    updateAllText();
}

// Applies to texts added later; the items already there keep their size.
void zorvTextRenderer::setDefaultSize(unsigned short height, unsigned short width)
{
    m_defaultGlyphHeight = height;
    m_defaultGlyphWidth = width;
}

void zorvTextRenderer::addText(const char* text)
{
    std::unique_ptr<_text_info> info(new _text_info());
    info->text = copyString(text, &info->length);
    // The item joins the list before its layout, because layOutNew() may have to lay out the whole
    // list again.
    m_items.push_back(std::move(info));
    layOutNew(*m_items.back());
    // Index -1 is the item just added. This also computes its origin, at row 0 and column 0 until
    // the caller moves it.
    setTextSize(m_defaultGlyphHeight, m_defaultGlyphWidth, -1);
}

void zorvTextRenderer::changeText(const char* text, short index)
{
    _text_info* info = item(index);
    if (info == nullptr) {
        return;
    }
    delete[] info->text;
    info->text = copyString(text, &info->length);
    // Renews the glyphs and the cell count from the new copy; the size, colour and top edge stay
    // as they were set.
    layOutNew(*info);
    if (info->right_aligned) {
        rightAligneText(index, 0);
    }
}

void zorvTextRenderer::setTextColor(float r, float g, float b, float a, short index)
{
    _text_info* info = item(index);
    if (info == nullptr) {
        return;
    }
    info->color[0] = r;
    info->color[1] = g;
    info->color[2] = b;
    info->color[3] = a;
}

void zorvTextRenderer::setTextOrigin(unsigned short row, unsigned short column, short index)
{
    _text_info* info = item(index);
    if (info == nullptr) {
        return;
    }
    info->row = row;
    info->column = column;
    // The origin is the centre of the first glyph. In an 800 x 600 grid, a 10 x 20 glyph at row
    // 30, column 40 gives x = 2 * 45 / 800 - 1 = -0.8875 and y = 1 - 2 * 40 / 600 = 0.867; y is
    // flipped because rows count downwards.
    info->render_origin[0] = 2.0f * (column + info->glyph_width / 2.0f) * m_inverseGridWidth - 1.0f;
    info->render_origin[1] = 1.0f - 2.0f * (row + info->glyph_height / 2.0f) * m_inverseGridHeight;
}

void zorvTextRenderer::setTextSize(unsigned short height, unsigned short width, short index)
{
    _text_info* info = item(index);
    if (info == nullptr) {
        return;
    }
    info->glyph_height = height;
    info->glyph_width = width;
    // Device coordinates span 2 across the grid, so width / grid is half a glyph: 10 pixels of 800
    // give 0.0125.
    info->render_size[0] = width * m_inverseGridWidth;
    info->render_size[1] = height * m_inverseGridHeight;
    // The centre depends on the glyph size, so the origin has to be computed again from the kept
    // row and column.
    setTextOrigin(info->row, info->column, index);
}

void zorvTextRenderer::rightAligneText(short index, unsigned short margin)
{
    _text_info* info = item(index);
    if (info == nullptr) {
        return;
    }
    info->right_aligned = true;
    info->right_margin = margin;
    // Unsigned 16-bit on purpose: a text wider than the grid wraps off-screen.
    const auto column = static_cast<unsigned short>(m_gridWidth - info->glyph_width * info->columns - margin);
    // Five cells of 10 pixels and a margin of 20 in a grid of 800 start at column 730. Fifteen
    // such cells without a margin in a grid of 100 give -50, which wraps to 65486.
    setTextOrigin(info->row, column, index);
}

void zorvTextRenderer::updateAllText()
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const auto index = static_cast<short>(i);
        const _text_info& info = *m_items[i];
        setTextSize(info.glyph_height, info.glyph_width, index);
        // The column of a right-aligned item was derived from the former grid width, so it is
        // worked out anew with the stored margin.
        if (info.right_aligned) {
            rightAligneText(index, info.right_margin);
        }
    }
}

void zorvTextRenderer::deleteText(short index)
{
    // Unlike the other calls, a negative index removes nothing here. The items behind the removed
    // one move down by one index.
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) {
        return;
    }
    m_items.erase(m_items.begin() + index);
}

// The pointer stays good until that item is deleted, as the list holds its items by pointer.
// Writing the pixel fields through it does not renew the device coordinates; the setters do.
zorvTextRenderer::_text_info* zorvTextRenderer::getTextInfo(short index)
{
    return item(index);
}

zorvTextRenderer::_text_info* zorvTextRenderer::item(short index)
{
    if (m_items.empty()) {
        return nullptr;
    }
    // With three items, -1 selects the third and 3 selects none.
    if (index < 0) {
        return m_items.back().get();
    }
    if (static_cast<std::size_t>(index) >= m_items.size()) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(index)].get();
}

// Walks the text with a running column, to which each character adds the cells it takes, and
// leaves the total in info.columns for right alignment.
bool zorvTextRenderer::layOut(_text_info& info)
{
    info.glyphs.clear();
    unsigned column = 0;
    const auto add = [&](unsigned code, unsigned cells) {
        // Columns are stored in 16 bits, so a glyph that would pass 65535 is left out: at column
        // 65534 a wide one is dropped, while a single cell still fits.
        if (column + cells > 0xFFFF)
            return;
        info.glyphs.push_back(Glyph{static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(column),
                                    static_cast<std::uint16_t>(cells)});
        column += cells;
    };
    const char* const begin = info.text;
    const char* const end = begin + info.length;
    // Pure ASCII needs neither the UTF-8 decoding nor the glyph atlas. The cast matters where char
    // is signed: the byte 0xC3 would be negative there and pass for ASCII.
    if (std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char* c = begin; c != end; ++c)
            add(static_cast<unsigned char>(*c), 1);
    } else {
        if (!m_glyphs)
            m_glyphs = std::make_unique<zorvGlyphAtlas>();
        // Whole code points rather than UTF-16 units, so that a character beyond U+FFFF is one
        // glyph and not two surrogates.
        for (const uint point : QString::fromUtf8(info.text, info.length).toUcs4()) {
            if (point < 0x80) {
                add(point, 1);
            } else if (point < 0xA0) {
                add(0, 1); // a C1 control shows the blank cell, as the others
            } else {
                const zorvGlyphAtlas::Glyph glyph = m_glyphs->glyphOf(point);
                // Cell 5 becomes code 133, which cannot be mistaken for an ASCII code.
                add(kFirstAddedGlyph + unsigned(glyph.cell), unsigned(glyph.cells));
            }
        }
    }
    info.columns = static_cast<unsigned short>(column);
    // The answer concerns the atlas as a whole, not this text alone.
    return !m_glyphs || !m_glyphs->overflowed();
}

void zorvTextRenderer::layOutNew(_text_info& info)
{
    if (layOut(info)) {
        return;
    }
    // Clearing the atlas gives its cells out afresh, so the codes in every item's glyphs are stale
    // until that item is laid out again.
    m_glyphs->clear();
    for (const auto& each : m_items) {
        layOut(*each);
    }
    layOut(info);
}

void zorvTextRenderer::bindGlyphs(zorvGLStateGuard& state)
{
    // The texture is made at the first draw after a text needed an added glyph, not during layout,
    // which may run before there is a context.
    if (m_glyphs && !m_glyphTexture) {
        m_glyphTexture = std::make_unique<zorvTexture>(GL_TEXTURE_2D);
        state.bindTexture(kGlyphUnit, GL_TEXTURE_2D, m_glyphTexture->name());
        m_glyphTexture->setSampling(GL_LINEAR, GL_CLAMP_TO_EDGE);
    }
    state.bindTexture(kGlyphUnit, GL_TEXTURE_2D, m_glyphTexture ? m_glyphTexture->name() : 0);
    // The picture is sent only when its generation differs from the one last uploaded, so frames
    // with unchanged glyphs cost no transfer.
    if (m_glyphTexture && m_glyphsUploaded != m_glyphs->generation()) {
        const QImage& picture = m_glyphs->picture();
        state.pixelStore(GL_UNPACK_ALIGNMENT, 1);
        m_glyphTexture->setImage(GL_R8, {picture.width(), picture.height(), 1}, GL_RED, GL_UNSIGNED_BYTE,
                                 picture.constBits());
        m_glyphsUploaded = m_glyphs->generation();
    }
}

void zorvTextRenderer::render()
{
    // The order of the tests matters: before initialize() there is no shader to ask, and the null
    // m_texture ends the call first.
    if (!m_texture || !m_shader->binding()) {
        return;
    }
    zorvGLStateGuard state;
    state.bindTexture(0, m_texture->target(), m_texture->name());
    bindGlyphs(state);
    for (const auto& info : m_items) {
        // The shared buffer must hold this item's glyphs before its draw; the next item overwrites
        // them.
        setTextBuffer(info->glyphs);
        m_shader->setUniformVector("RenderOrigin", info->render_origin, 2);
        m_shader->setUniformVector("TextColor", info->color, 4);
        m_shader->setUniformVector("RenderSize", info->render_size, 2);
        m_vao->drawArrays(GL_POINTS, 0, static_cast<GLsizei>(info->glyphs.size()));
    }
    m_shader->releasing();
}

void zorvTextRenderer::setTextBuffer(const std::vector<Glyph>& glyphs)
{
    // The buffer exists only once the atlas has loaded.
    if (m_vbo) {
        m_vbo->allocate(glyphs.data(), static_cast<GLsizeiptr>(glyphs.size() * sizeof(Glyph)), GL_DYNAMIC_DRAW);
    }
}

char* zorvTextRenderer::loadResourceFile(const char* path, unsigned int* size)
{
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(zorvRendererGlLog, "zorvTextRenderer::loadResourceFile -> Unable to open file: '%s'!", path);
        return nullptr;
    }
    const qint64 fileSize = file.size();
    // A file of exactly 54 bytes is refused too, as it has no pixels.
    if (fileSize <= static_cast<qint64>(kBmpHeaderSize)) {
        printNotABmp("loadResourceFile");
        return nullptr;
    }
    char* bytes = new char[static_cast<std::size_t>(fileSize)];
    const qint64 read = file.read(bytes, fileSize);
    if (read != fileSize) {
        // The size is what the data structures trust; never hand back less.
        delete[] bytes;
        printNotABmp("loadResourceFile");
        return nullptr;
    }
    if (size) {
        *size = static_cast<unsigned int>(fileSize);
    }
    return bytes;
}

GLuint zorvTextRenderer::loadBMPImage(const char* path)
{
    // Released, as the temporary would otherwise delete the texture on return.
    return loadAtlas(path).release();
}

zorvTexture zorvTextRenderer::loadAtlas(const char* path)
{
    qCInfo(zorvRendererGlLog, "Reading image %s", path);
    zorvTexture texture(GL_TEXTURE_2D, 0);
    unsigned int fileSize = 0;
    const std::unique_ptr<char[]> bytes(loadResourceFile(path, &fileSize));
    if (!bytes) {
        return texture;
    }
    const char* const data = bytes.get();
    // Accepts only uncompressed (0 at offset 30) files of 24 bits per pixel (offset 28).
    if (data[0] != 'B' || data[1] != 'M' || readLittleEndian32(data, 30) != 0 || readLittleEndian16(data, 28) != 24) {
        printNotABmp("loadBMPImage");
        return texture;
    }
    // Read as signed: a BMP with a negative height stores its rows top-down, and the test below
    // refuses it.
    const std::int32_t width = static_cast<std::int32_t>(readLittleEndian32(data, 18));
    const std::int32_t height = static_cast<std::int32_t>(readLittleEndian32(data, 22));
    const std::uint32_t imageSizeField = readLittleEndian32(data, 34);

    // The header is not trusted: the rows copied must lie inside the file and
    // inside the allocation.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 3u;
    // Two positive 31-bit sizes give less than 3 * 2^62, which fits in 64 bits. Negative ones
    // wrap, but are refused before the product is compared.
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
    // An uncompressed BMP may leave its image size 0; the size then comes from the dimensions. A
    // 256 x 256 picture needs 196608 bytes, so a file of at least 196662.
    const std::uint64_t allocation = imageSizeField != 0 ? imageSizeField : pixelBytes;
    if (width <= 0 || height <= 0 || pixelBytes > fileSize - kBmpHeaderSize || pixelBytes > allocation) {
        printNotABmp("loadBMPImage");
        return texture;
    }

    // The file stores its rows bottom-up; the texture's first row (t = 0) is
    // the picture's top row.
    const std::unique_ptr<char[]> pixels(new char[allocation]);
    const char* const source = data + kBmpHeaderSize;
    for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(height); ++row) {
        // With three rows, row 0 of the texture comes from row 2 of the file.
        std::memcpy(pixels.get() + row * rowBytes, source + (height - 1 - row) * rowBytes, rowBytes);
    }

    // The texture stays bound to the active unit.
    texture = zorvTexture(GL_TEXTURE_2D);
    zorvGLStateGuard state;
    // Rows are copied without padding: at a width of 5 they take 15 bytes, and the default
    // alignment of 4 would skip a byte after each.
    state.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    // A BMP stores blue first.
    texture.setImage(GL_RGB, {width, height, 1}, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());
    texture.setSampling(GL_LINEAR, GL_REPEAT);
    return texture;
}
