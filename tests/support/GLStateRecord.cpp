/*
 * Takes a snapshot of the OpenGL state as a list of named values and compares two such lists, so a
 * test can show that drawing leaves the context as it found it. Reading appends the values in a
 * fixed order, and the comparison pairs them by position, not by name. Integers, enums and reals
 * are all stored as doubles, with a kind that decides how they are printed. A current context is
 * needed throughout. Reading switches texture units for a while and then returns to the one that
 * was active.
 */
#include "GLStateRecord.h"

#include "zorvTexture.h"

#include <sstream>

namespace zorvtest {

namespace {

const struct {
    const char* name;
    GLenum target;
    GLenum binding;
} kTextureTargets[] = {{"1D", GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
                       {"2D", GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
                       {"3D", GL_TEXTURE_3D, GL_TEXTURE_BINDING_3D}};

// A query that GL rejects writes nothing, so the result is then 0 and not an undefined value.
GLint integer(GLenum query)
{
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

} // namespace

GLStateRecord GLStateRecord::read()
{
    GLStateRecord record;
    record.add("viewport", GL_VIEWPORT, Kind::Integer, 4);
    record.addCapability("scissor test", GL_SCISSOR_TEST);
    record.add("scissor box", GL_SCISSOR_BOX, Kind::Integer, 4);
    record.addCapability("blend", GL_BLEND);
    record.add("blend source RGB", GL_BLEND_SRC_RGB, Kind::Enum);
    record.add("blend destination RGB", GL_BLEND_DST_RGB, Kind::Enum);
    record.add("blend source alpha", GL_BLEND_SRC_ALPHA, Kind::Enum);
    record.add("blend destination alpha", GL_BLEND_DST_ALPHA, Kind::Enum);
    record.add("blend equation RGB", GL_BLEND_EQUATION_RGB, Kind::Enum);
    record.add("blend equation alpha", GL_BLEND_EQUATION_ALPHA, Kind::Enum);
    // Four flags, one for each colour channel, which GL returns as 0 or 1 when asked for integers.
    record.add("colour mask", GL_COLOR_WRITEMASK, Kind::Integer, 4);
    record.add("depth mask", GL_DEPTH_WRITEMASK, Kind::Integer);
    record.addCapability("depth test", GL_DEPTH_TEST);
    record.add("depth function", GL_DEPTH_FUNC, Kind::Enum);
    record.addCapability("stencil test", GL_STENCIL_TEST);
    record.addCapability("cull face", GL_CULL_FACE);
    record.add("cull face mode", GL_CULL_FACE_MODE, Kind::Enum);
    // Room for two values, because GL may report front and back faces separately and would write
    // past a single one.
    record.add("polygon mode", GL_POLYGON_MODE, Kind::Enum, 2);
    record.addCapability("program point size", GL_PROGRAM_POINT_SIZE);
    record.add("point size", GL_POINT_SIZE, Kind::Real);
    record.add("clear colour", GL_COLOR_CLEAR_VALUE, Kind::Real, 4);
    record.add("clear depth", GL_DEPTH_CLEAR_VALUE, Kind::Real);
    record.add("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, Kind::Integer);
    record.add("read framebuffer", GL_READ_FRAMEBUFFER_BINDING, Kind::Integer);
    // The number of draw buffers depends on the driver. Their query names are consecutive, so
    // adding i to the first reaches each of them. The answers belong to the framebuffer bound for
    // drawing at this moment.
    const GLint drawBuffers = integer(GL_MAX_DRAW_BUFFERS);
    for (GLint i = 0; i < drawBuffers; ++i) {
        record.add("draw buffer " + std::to_string(i), static_cast<GLenum>(GL_DRAW_BUFFER0 + i), Kind::Enum);
    }
    record.add("read buffer", GL_READ_BUFFER, Kind::Enum);
    record.add("program", GL_CURRENT_PROGRAM, Kind::Integer);
    record.add("vertex array", GL_VERTEX_ARRAY_BINDING, Kind::Integer);
    record.add("array buffer", GL_ARRAY_BUFFER_BINDING, Kind::Integer);
    // This binding is part of the bound vertex array, so it can differ merely because another
    // vertex array is bound.
    record.add("element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, Kind::Integer);
    record.add("pixel pack buffer", GL_PIXEL_PACK_BUFFER_BINDING, Kind::Integer);
    record.add("pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, Kind::Integer);
    record.addTextureUnits();
    // Pixel store settings come in pairs, one for reading back and one for uploading. One left
    // behind would silently change the layout of the next transfer.
    const struct {
        const char* name;
        GLenum pack;
        GLenum unpack;
    } pixelStores[] = {{"alignment", GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT},
                       {"row length", GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH},
                       {"image height", GL_PACK_IMAGE_HEIGHT, GL_UNPACK_IMAGE_HEIGHT},
                       {"skip rows", GL_PACK_SKIP_ROWS, GL_UNPACK_SKIP_ROWS},
                       {"skip pixels", GL_PACK_SKIP_PIXELS, GL_UNPACK_SKIP_PIXELS},
                       {"skip images", GL_PACK_SKIP_IMAGES, GL_UNPACK_SKIP_IMAGES},
                       {"swap bytes", GL_PACK_SWAP_BYTES, GL_UNPACK_SWAP_BYTES},
                       {"LSB first", GL_PACK_LSB_FIRST, GL_UNPACK_LSB_FIRST}};
    for (const auto& store : pixelStores) {
        record.add(std::string("pack ") + store.name, store.pack, Kind::Integer);
        record.add(std::string("unpack ") + store.name, store.unpack, Kind::Integer);
    }
    return record;
}

// The count must be at least the number of values GL writes for the query, since GL is given only
// a pointer and can't see the size. Reals are fetched as doubles and the rest as integers; a
// double holds any 32-bit integer exactly, so nothing is lost in the common storage.
void GLStateRecord::add(const std::string& name, GLenum query, Kind kind, int count)
{
    Value value{name, kind, {}};
    if (kind == Kind::Real) {
        std::vector<GLdouble> numbers(static_cast<size_t>(count));
        glGetDoublev(query, numbers.data());
        value.numbers.assign(numbers.begin(), numbers.end());
    } else {
        std::vector<GLint> numbers(static_cast<size_t>(count));
        glGetIntegerv(query, numbers.data());
        value.numbers.assign(numbers.begin(), numbers.end());
    }
    m_values.push_back(std::move(value));
}

// Capabilities are on or off, so they are stored as 1 or 0 and printed as plain numbers.
void GLStateRecord::addCapability(const std::string& name, GLenum capability)
{
    m_values.push_back({name, Kind::Integer, {static_cast<double>(glIsEnabled(capability))}});
}

// Every unit a program can sample, whether the renderers use it or not: a
// binding left on a unit nobody expects is a leak all the same.
void GLStateRecord::addTextureUnits()
{
    // Must be read before the loop, which changes the active unit. GL reports it as an enum
    // counted from GL_TEXTURE0, so GL_TEXTURE3 is recorded as 3.
    const GLint active = integer(GL_ACTIVE_TEXTURE);
    m_values.push_back({"active texture unit", Kind::Integer, {static_cast<double>(active - GL_TEXTURE0)}});
    const GLint units = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        // A texture binding query answers for the active unit only, so each unit has to be made
        // active before its three targets are read.
        zorvTexture::activateUnit(unit);
        for (const auto& target : kTextureTargets) {
            add("texture unit " + std::to_string(unit) + " " + target.name, target.binding, Kind::Integer);
        }
    }
    // Without this the snapshot would itself change the state: the last unit would stay active,
    // and a second snapshot would differ from the first with nothing drawn between them.
    zorvTexture::activateUnit(active - GL_TEXTURE0);
}

std::string GLStateRecord::differences(const GLStateRecord& after) const
{
    // Enums are printed in hexadecimal, as GL headers list them: GL_LESS appears as 0x201. The
    // cast is needed because the hex flag applies to integers and not to doubles, and the switch
    // back to decimal keeps later numbers readable.
    const auto print = [](std::ostream& out, const Value& value) {
        for (double number : value.numbers) {
            if (value.kind == Kind::Enum) {
                out << " 0x" << std::hex << std::uppercase << static_cast<long long>(number) << std::dec;
            } else {
                out << " " << number;
            }
        }
    };
    std::ostringstream out;
    // Stops at the end of the shorter list, so records of different length can still be compared
    // over their common part.
    for (size_t i = 0; i < m_values.size() && i < after.m_values.size(); ++i) {
        if (!(m_values[i] == after.m_values[i])) {
            // Each changed value gets one line, with the old state before the arrow. Blending left
            // switched on reads "blend: 0 -> 1".
            out << m_values[i].name << ":";
            print(out, m_values[i]);
            out << " ->";
            print(out, after.m_values[i]);
            out << "\n";
        }
    }
    // Values beyond the common part have no partner to be compared with, so only the two lengths
    // are told.
    if (m_values.size() != after.m_values.size()) {
        out << "the records hold " << m_values.size() << " and " << after.m_values.size() << " values\n";
    }
    return out.str();
}

::testing::AssertionResult keepsGLState(const std::function<void()>& draw)
{
    // The first snapshot has to be complete before the drawing starts. What draw does is judged by
    // the end state alone: a setting that it changes and then puts back counts as kept.
    const GLStateRecord before = GLStateRecord::read();
    draw();
    const GLStateRecord after = GLStateRecord::read();
    if (before == after) {
        return ::testing::AssertionSuccess();
    }
    // The list of changes travels in the assertion result, so a failing EXPECT_TRUE prints which
    // settings were left different.
    return ::testing::AssertionFailure() << "the GL state changed:\n" << before.differences(after);
}

} // namespace zorvtest
