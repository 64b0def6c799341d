/*
 * Tests who owns GL objects and who puts GL state back. The ownership tests copy raw GL names out
 * of an inner scope and, once the wrappers are destroyed, ask GL whether those names still exist.
 * The zorvGLStateGuard tests set recognisable values, change them through a guard and read them
 * again after its scope ends. The last group works on a small program built from inline sources
 * and compares what the uniform setters sent with what GL stored. Several tests finish with
 * glGetError, so an error left by any earlier call would fail them.
 */
#include "GLTestHarness.h"

#include "QtLogCapture.h"
#include "zorvBufferObject.h"
#include "zorvFrameBufferObject.h"
#include "zorvGLStateGuard.h"
#include "zorvManagementShader.h"
#include "zorvTexture.h"
#include "zorvVertexArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zorvtest::GLTest;

// Has room for a single value, so it must not be used for state that returns several, such as the
// viewport or the scissor box; those are read into arrays below.
GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class GLResources : public GLTest {};

TEST_F(GLResources, WrappersDeleteTheirObjectsAndMovesHandThemOver)
{
    // The names are kept outside the scope so that they can still be checked after the wrappers
    // have gone.
    GLuint vao = 0;
    GLuint buffer = 0;
    GLuint texture = 0;
    {
        zorvVertexArray array;
        zorvBufferObject vertices(GL_ARRAY_BUFFER);
        zorvTexture image(GL_TEXTURE_2D);
        // A generated name becomes an object only once it is bound. Filling the buffer, binding
        // the texture and setting an attribute see to that, as otherwise the glIs checks below
        // would be false even for names that were never deleted.
        vertices.allocate(nullptr, 16, GL_STATIC_DRAW);
        image.bind();
        array.setAttribute(ZORV_ATTRIBUTE_POSITION, vertices, 2);

        zorvVertexArray movedArray(std::move(array));
        zorvBufferObject movedBuffer(std::move(vertices));
        zorvTexture movedImage(std::move(image));
        // A source that holds name 0 has nothing left to delete, which keeps its destructor from
        // destroying the object that now belongs to the target of the move.
        EXPECT_EQ(array.name(), 0u);
        EXPECT_EQ(vertices.name(), 0u);
        EXPECT_EQ(movedBuffer.size(), 16);
        vao = movedArray.name();
        buffer = movedBuffer.name();
        texture = movedImage.name();
        EXPECT_TRUE(glIsVertexArray(vao));
        EXPECT_TRUE(glIsBuffer(buffer));
        EXPECT_TRUE(glIsTexture(texture));
        // Every operation leaves no vertex array bound behind.
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), 0);
    }
    EXPECT_FALSE(glIsVertexArray(vao));
    EXPECT_FALSE(glIsBuffer(buffer));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A program goes with its object, and the stages the factory compiled go
// with the program; a framebuffer takes its textures along.
TEST_F(GLResources, ProgramsAndFramebuffersDeleteWhatTheyHold)
{
    GLuint program = 0;
    std::vector<GLuint> stages(2, 0);
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    {
        std::unique_ptr<zorvManagementShader> linked =
            zorvManagementShader::fromResources(":/drawresult_vert", ":/drawresult_frag");
        // The move takes the program out of the object, not the pointer, so linked still points to
        // a valid but empty shader that can be questioned below.
        zorvManagementShader moved(std::move(*linked));
        EXPECT_EQ(linked->getProgram(), 0u);
        EXPECT_FALSE(linked->binding());
        program = moved.getProgram();
        GLsizei count = 0;
        // GL keeps a shader that is marked for deletion for as long as it is attached to a
        // program. Its name must therefore be gone once the program is. The limit of 2 matches the
        // size of stages.
        glGetAttachedShaders(program, 2, &count, stages.data());
        ASSERT_EQ(count, 2);
        EXPECT_TRUE(moved.binding());
        // GL puts off deleting a program that is current, so it is released before the scope ends.
        moved.releasing();

        zorvFrameBufferObject target(8, 8, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
        zorvFrameBufferObject other(4, 4, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
        const GLuint replaced = other.getFbo();
        // Move assignment has two duties: delete the framebuffer that other held so far, and take
        // over the one from target. The sizes 8 and 4 tell afterwards which of them other holds.
        other = std::move(target);
        EXPECT_EQ(target.getFbo(), 0u);
        EXPECT_FALSE(target.binding());
        EXPECT_FALSE(glIsFramebuffer(replaced));
        framebuffer = other.getFbo();
        colour = other.getTexture();
        depth = other.getDepthTexture();
        EXPECT_EQ(other.width(), 8);
        EXPECT_TRUE(glIsFramebuffer(framebuffer));
    }
    EXPECT_FALSE(glIsProgram(program));
    for (GLuint stage : stages) {
        EXPECT_FALSE(glIsShader(stage));
    }
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_FALSE(glIsTexture(depth));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLResources, FillingAnIndexBufferLeavesOtherVertexArraysAlone)
{
    zorvVertexArray first;
    zorvBufferObject firstIndices(GL_ELEMENT_ARRAY_BUFFER);
    first.setIndices(firstIndices);
    zorvBufferObject otherIndices(GL_ELEMENT_ARRAY_BUFFER);
    // The index buffer binding is part of the bound vertex array. With first bound, simply binding
    // otherIndices in order to fill it would replace the index buffer of first.
    first.bind();
    const GLushort indices[] = {0, 1, 2};
    otherIndices.allocate(indices, sizeof indices, GL_STATIC_DRAW);
    // Bound again because the query answers for the current vertex array, and allocate may have
    // changed which one that is.
    first.bind();
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(firstIndices.name()));
    zorvVertexArray::unbind();
}

TEST_F(GLResources, UpdatesOutsideTheBufferAreRefused)
{
    zorvBufferObject buffer(GL_ARRAY_BUFFER);
    const float initial[2] = {1.0f, 2.0f};
    buffer.allocate(initial, sizeof initial, GL_DYNAMIC_DRAW);
    const float replacement[2] = {5.0f, 6.0f};
    const QtLogCapture log("zorv.renderer.gl", QtWarningMsg);
    // The buffer has 8 bytes, and 8 bytes written from offset 4 would end at 12.
    buffer.update(replacement, sizeof replacement, sizeof(float));
    const std::string report = log.text();
    EXPECT_NE(report.find("do not fit"), std::string::npos) << report;
    // GL would have raised GL_INVALID_VALUE for such a range, so no error means that the request
    // was stopped before it got there.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    float stored[2] = {0.0f, 0.0f};
    buffer.bind();
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof stored, stored);
    // The first replacement value would have fitted into bytes 4 to 7, yet the second stored value
    // stays 2: the update is refused whole, not cut short.
    EXPECT_EQ(stored[0], 1.0f);
    EXPECT_EQ(stored[1], 2.0f);
}

TEST_F(GLResources, StateGuardPutsBackWhatThePassChanged)
{
    // The starting values differ from those set through the guard below, so a state that is not
    // put back shows up.
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBlendFunc(GL_ONE, GL_ZERO);
    glViewport(1, 2, 30, 40);
    glScissor(3, 4, 50, 60);
    glDepthMask(GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPointSize(2.0f);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepth(0.5);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    {
        zorvGLStateGuard outer;
        outer.enable(GL_BLEND);
        outer.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        outer.disable(GL_CULL_FACE);
        outer.cullFace(GL_FRONT);
        outer.viewport(0, 0, 5, 5);
        outer.scissor(0, 0, 6, 7);
        // The same state is changed a second time. The guard has to go back to the value before
        // the first change, 3, 4, 50, 60, and not to the one in between; the unpack alignment, set
        // to 1 and then to 2, likewise returns to 4.
        outer.scissor(1, 1, 2, 2);
        outer.depthMask(false);
        outer.polygonMode(GL_FILL);
        outer.pointSize(6.0f);
        outer.clearColor(1.0f, 1.0f, 1.0f, 0.0f);
        outer.clearDepth(1.0);
        outer.pixelStore(GL_UNPACK_ALIGNMENT, 1);
        outer.pixelStore(GL_PACK_ALIGNMENT, 1);
        outer.pixelStore(GL_UNPACK_ALIGNMENT, 2);
        EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 2);
        {
            // A nested guard restores what it found itself, here the blending that outer enabled,
            // however often it switches in between.
            zorvGLStateGuard inner;
            inner.disable(GL_BLEND);
            inner.enable(GL_BLEND);
            inner.disable(GL_BLEND);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
        }
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    // glBlendFunc sets the colour and the alpha factors together, so looking at the alpha side
    // shows that those came back too.
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ZERO);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    EXPECT_EQ(std::vector<GLint>(scissor, scissor + 4), (std::vector<GLint>{3, 4, 50, 60}));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    // GL_POLYGON_MODE can return two values, front and back, hence the array.
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 2.0f);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
    GLdouble depth = 0.0;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 0.5);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 4);
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    // The guard has brought back this test's own unusual values. The GL defaults are set by hand,
    // so that tests sharing the context do not inherit them.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPointSize(1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glDisable(GL_CULL_FACE);
}

TEST_F(GLResources, StateGuardRebindsTheFramebufferItFound)
{
    zorvtest::OffscreenTarget first(4, 4);
    zorvtest::OffscreenTarget second(4, 4);
    first.bind();
    {
        zorvGLStateGuard state;
        GLuint secondName = 0;
        // The target is bound just to learn its name; first is bound again so that the switch made
        // through the guard is a real change.
        second.bind();
        secondName = static_cast<GLuint>(integer(GL_DRAW_FRAMEBUFFER_BINDING));
        first.bind();
        state.bindFramebuffer(secondName);
        EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(secondName));
    }
    first.bind();
    const GLint firstName = integer(GL_DRAW_FRAMEBUFFER_BINDING);
    {
        zorvGLStateGuard state;
        // The switch itself was checked above; this round checks the way back. Binding 0 moves the
        // draw and read sides together, so both have to return to first.
        state.bindFramebuffer(0);
    }
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), firstName);
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), firstName);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The buffer a read takes is a setting of each framebuffer: the guard puts
// it back on the one it was set on, whichever the pass left bound.
TEST_F(GLResources, StateGuardPutsEachReadBufferBackOnItsFramebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLint windowBuffer = integer(GL_READ_BUFFER);
    zorvtest::OffscreenTarget target(4, 4);
    // The target is still bound after its construction, so its name can be read directly. The
    // assertion confirms it, as the window's framebuffer cannot read from a colour attachment.
    const GLint targetName = integer(GL_READ_FRAMEBUFFER_BINDING);
    ASSERT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    {
        zorvGLStateGuard state;
        state.readBuffer(GL_NONE);
        EXPECT_EQ(integer(GL_READ_BUFFER), GL_NONE);
        // From here the guard has two read buffers to remember, the target's colour attachment and
        // the window's initial buffer. The repeated changes that follow must not overwrite the
        // second with a value set in between.
        state.bindFramebuffer(0);
        state.readBuffer(GL_FRONT);
        state.readBuffer(GL_BACK);
        state.readBuffer(GL_FRONT);
        EXPECT_EQ(integer(GL_READ_BUFFER), GL_FRONT);
    }
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), targetName);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    // GL_READ_BUFFER answers for the framebuffer bound for reading, so the window's has to be
    // bound before its setting can be compared.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(integer(GL_READ_BUFFER), windowBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(targetName));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

class CheckedUniforms : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* vertex = "#version 330\nlayout(location = 0) in vec2 corner;\n"
                             "void main() { gl_Position = vec4(corner, 0.0, 1.0); }\n";
        // All three uniforms feed the output, because GLSL linkers may drop an unused one and its
        // location would then be -1.
        const char* fragment = "#version 330\nuniform vec4 tint;\nuniform mat4 m;\nuniform int unit;\n"
                               "out vec4 colour;\n"
                               "void main() { colour = m * tint + vec4(float(unit)); }\n";
        program.linking(compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment));
        // The program stays bound for the whole test, and TearDown releases it before the base
        // class cleans up.
        ASSERT_TRUE(program.binding());
    }

    void TearDown() override
    {
        program.releasing();
        GLTest::TearDown();
    }

    // The compile status is not looked at here. A stage that does not compile makes the link fail,
    // and the tests notice that when binding returns false.
    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    // The count has to cover the whole uniform, 4 for a vec4 and 16 for a mat4, since
    // glGetUniformfv writes as many values as the uniform has, whatever the size of the vector.
    std::vector<float> read(const char* name, int count) const
    {
        std::vector<float> values(static_cast<std::size_t>(count));
        glGetUniformfv(program.getProgram(), glGetUniformLocation(program.getProgram(), name), values.data());
        return values;
    }

    zorvManagementShader program;
};

TEST_F(CheckedUniforms, SettersReachTheUniformsTheyName)
{
    program.setUniform("tint", vmath::Vector4<float>(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(read("tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // Row-by-row storage arrives transposed.
    float rows[16] = {};
    rows[1] = 7.0f; // row 0, column 1
    // With the last argument true the array is read row by row. Index 1 is row 0, column 1, and GL
    // stores that at 1 * 4 + 0 = 4. Without the transposition the 7 would turn up at index 1.
    program.setUniformMatrix4("m", rows, true);
    const std::vector<float> stored = read("m", 16);
    EXPECT_EQ(stored[4], 7.0f); // column 1, row 0 in GL's column-major storage
    EXPECT_EQ(stored[1], 0.0f);

    program.setUniform("unit", 3);
    GLint unit = 0;
    glGetUniformiv(program.getProgram(), glGetUniformLocation(program.getProgram(), "unit"), &unit);
    EXPECT_EQ(unit, 3);
    EXPECT_TRUE(program.hasUniform("tint"));
    EXPECT_FALSE(program.hasUniform("tnit"));
}

TEST_F(CheckedUniforms, AMissingNameIsReportedOnceAndChangesNothing)
{
    const QtLogCapture log("zorv.renderer.gl", QtWarningMsg);
    program.setUniform("tnit", vmath::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    program.setUniform("tnit", vmath::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f));
    // A different overload with the same wrong name still must not add a second report, so the
    // reporting goes by name and not by type.
    program.setUniform("tnit", 1.0f);
    const std::string report = log.text();
    const std::string expected = "has no uniform \"tnit\"";
    const std::size_t first = report.find(expected);
    ASSERT_NE(first, std::string::npos) << report;
    // Searching from one past the first hit finds a second report if there is one.
    EXPECT_EQ(report.find(expected, first + 1), std::string::npos) << report;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(program.uniformLocation("tnit"), -1);
}

TEST_F(CheckedUniforms, RelinkingForgetsTheLocationsOfTheOldProgram)
{
    // Looks the name up before the relink, so that there is a location the object could wrongly
    // remember.
    EXPECT_GE(program.uniformLocation("tint"), 0);
    const GLuint old = program.getProgram();
    const char* vertex = "#version 330\nlayout(location = 0) in vec2 corner;\n"
                         "void main() { gl_Position = vec4(corner, 0.0, 1.0); }\n";
    const char* fragment = "#version 330\nuniform float only;\nout vec4 colour;\n"
                           "void main() { colour = vec4(only); }\n";
    ASSERT_TRUE(program.linking(compile(GL_VERTEX_SHADER, vertex), compile(GL_FRAGMENT_SHADER, fragment)));
    ASSERT_TRUE(program.binding());
    // The old program went once it was no longer current.
    EXPECT_FALSE(glIsProgram(old));
    const QtLogCapture log("zorv.renderer.gl", QtWarningMsg);
    // The new program has no tint. A location kept from the old one would be returned here in
    // place of -1, and the warning looked for below would be missing.
    EXPECT_EQ(program.uniformLocation("tint"), -1);
    program.setUniform("only", 0.5f);
    const std::string report = log.text();
    EXPECT_NE(report.find("\"tint\""), std::string::npos) << report;
    EXPECT_EQ(read("only", 1), std::vector<float>{0.5f});
}

} // namespace
