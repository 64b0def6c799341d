#ifndef ZORV_GLSTATERECORD_H
#define ZORV_GLSTATERECORD_H

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvtest {

// The GL state that zorvGLStateGuard and the classes owning GL objects set,
// read back from the current context: the viewport, scissor box, blending,
// masks, depth, stencil and culling tests, clear values, the bound
// framebuffers with their draw and read buffers, the current program, vertex
// array and buffers, every texture unit's 1D, 2D and 3D bindings and the
// active unit, and the pixel store of packing and unpacking. Two records of
// one context compare equal when a pass left all of it as it found it.
class GLStateRecord {
public:
    // The state of the current context now. Reading a texture unit's
    // bindings makes it active; the active unit is put back.
    static GLStateRecord read();

    bool operator==(const GLStateRecord& other) const { return m_values == other.m_values; }
    bool operator!=(const GLStateRecord& other) const { return !(*this == other); }

    // One line per piece of state that differs in `after`, as
    // "viewport: 0 0 130 130 -> 0 0 64 64"; empty when none does.
    std::string differences(const GLStateRecord& after) const;

private:
    // How a value is read and printed: an enum in hex.
    enum class Kind { Integer, Enum, Real };

    struct Value {
        std::string name;
        Kind kind;
        std::vector<double> numbers;

        bool operator==(const Value& other) const { return name == other.name && numbers == other.numbers; }
    };

    // `count` values of `query`.
    void add(const std::string& name, GLenum query, Kind kind, int count = 1);
    void addCapability(const std::string& name, GLenum capability);
    void addTextureUnits();

    std::vector<Value> m_values;
};

// Runs `draw` (one frame of a renderer, say) and fails where it left the GL
// state of the current context other than it found it.
::testing::AssertionResult keepsGLState(const std::function<void()>& draw);

} // namespace zorvtest

#endif
