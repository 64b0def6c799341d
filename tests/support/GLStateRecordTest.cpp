// The record sees every piece of the state it names: each is changed raw
// here, found in the differences under its name, and put back.
#include "GLStateRecord.h"
#include "GLTestHarness.h"

#include <functional>
#include <memory>
#include <string>

namespace {

using zorvtest::GLStateRecord;
using zorvtest::keepsGLState;

// One row of the test's table: `set` moves a piece of state away from what the context holds and
// `reset` puts it back. `piece` has to be spelt just as the record prints it, since the test
// searches the differences for it.
struct Change {
    const char* piece;
    std::function<void()> set;
    std::function<void()> reset;
};

// A pixel store set to `value` and back to what it was: an earlier test of
// the program may have left it other than GL starts it.
Change pixelStore(const char* piece, GLenum name, GLint value)
{
    // Both lambdas copy the pointer and so share one number, which `set` writes and `reset` reads.
    // A local captured by reference would be gone once this function returns. `set` has to run
    // first: until then the number is 0.
    auto previous = std::make_shared<GLint>(0);
    return {piece,
            [=] {
                // Read when the row runs, not when the table is built. The new value has to differ
                // from the one found here, or the test sees no change.
                glGetIntegerv(name, previous.get());
                glPixelStorei(name, value);
            },
            [=] { glPixelStorei(name, *previous); }};
}

// Owns one object of each kind that the table binds, left unbound by SetUp so that each row starts
// from binding 0.
class GLStateRecordTest : public zorvtest::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glGenTextures(1, &m_texture);
        glGenBuffers(1, &m_buffer);
        glGenVertexArrays(1, &m_array);
        glGenFramebuffers(1, &m_framebuffer);
        // The first bind fixes a texture's target for good. This one is 2D from here on, which is
        // why the 1D and 3D rows of the table generate textures of their own.
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // A null pointer gives the level storage without contents, enough for a colour attachment.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_program = glCreateProgram();
        const GLuint shaders[] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        // The least that links: glUseProgram raises an error for a program that is not linked, and
        // the "program" row would then stop at its error check.
        const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
        const char* fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
        const char* sources[] = {vertex, fragment};
        for (int i = 0; i < 2; ++i) {
            glShaderSource(shaders[i], 1, &sources[i], nullptr);
            glCompileShader(shaders[i]);
            glAttachShader(m_program, shaders[i]);
        }
        glLinkProgram(m_program);
        for (GLuint shader : shaders) {
            // An attached shader is only marked here; GL frees it when the program goes.
            glDeleteShader(shader);
        }
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void TearDown() override
    {
        // Deleting a bound texture, buffer, vertex array or framebuffer also sets its binding in
        // the current context back to 0, which matters when an assertion ended the test before
        // `reset`.
        glDeleteProgram(m_program);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteVertexArrays(1, &m_array);
        glDeleteBuffers(1, &m_buffer);
        glDeleteTextures(1, &m_texture);
    }

    // The framebuffer of the test, with the texture as its colour.
    void bindFramebuffer(GLenum target)
    {
        // Bound first, because the attachment goes to whatever framebuffer `target` holds, and the
        // default one takes none. Passing GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER leaves the
        // other binding alone, so the two rows can be told apart.
        glBindFramebuffer(target, m_framebuffer);
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    }

    // GL's delete calls ignore the name 0, which these hold until SetUp fills them.
    GLuint m_texture = 0;
    GLuint m_buffer = 0;
    GLuint m_array = 0;
    GLuint m_framebuffer = 0;
    GLuint m_program = 0;
};

// Takes the rows one at a time: record, set, record, look for the name, reset, record. As a row
// has to restore the first record, no row depends on those before it.
TEST_F(GLStateRecordTest, EveryPieceChangedIsFoundUnderItsName)
{
    // Viewport and scissor box start at the size of the window, so their resets need the values
    // found here; the other fixed rows reset to the values GL starts with.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint scissor[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const Change changes[] = {
        {"viewport", [] { glViewport(1, 2, 3, 4); },
         [&] { glViewport(viewport[0], viewport[1], viewport[2], viewport[3]); }},
        {"scissor test", [] { glEnable(GL_SCISSOR_TEST); }, [] { glDisable(GL_SCISSOR_TEST); }},
        {"scissor box", [] { glScissor(1, 2, 3, 4); },
         [&] { glScissor(scissor[0], scissor[1], scissor[2], scissor[3]); }},
        {"blend", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }},
        {"blend source RGB", [] { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ZERO, GL_ONE, GL_ZERO); },
         [] { glBlendFunc(GL_ONE, GL_ZERO); }},
        {"blend destination alpha", [] { glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); },
         [] { glBlendFunc(GL_ONE, GL_ZERO); }},
        {"blend equation RGB", [] { glBlendEquationSeparate(GL_MAX, GL_FUNC_ADD); },
         [] { glBlendEquation(GL_FUNC_ADD); }},
        {"blend equation alpha", [] { glBlendEquationSeparate(GL_FUNC_ADD, GL_MIN); },
         [] { glBlendEquation(GL_FUNC_ADD); }},
        {"colour mask", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
        {"depth mask", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }},
        {"depth test", [] { glEnable(GL_DEPTH_TEST); }, [] { glDisable(GL_DEPTH_TEST); }},
        {"depth function", [] { glDepthFunc(GL_GREATER); }, [] { glDepthFunc(GL_LESS); }},
        {"stencil test", [] { glEnable(GL_STENCIL_TEST); }, [] { glDisable(GL_STENCIL_TEST); }},
        {"cull face", [] { glEnable(GL_CULL_FACE); }, [] { glDisable(GL_CULL_FACE); }},
        {"cull face mode", [] { glCullFace(GL_FRONT); }, [] { glCullFace(GL_BACK); }},
        {"polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
         [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
        {"program point size", [] { glEnable(GL_PROGRAM_POINT_SIZE); }, [] { glDisable(GL_PROGRAM_POINT_SIZE); }},
        {"point size", [] { glPointSize(3.0f); }, [] { glPointSize(1.0f); }},
        {"clear colour", [] { glClearColor(0.5f, 0.0f, 0.0f, 0.0f); }, [] { glClearColor(0.0f, 0.0f, 0.0f, 0.0f); }},
        {"clear depth", [] { glClearDepth(0.5); }, [] { glClearDepth(1.0); }},
        {"draw framebuffer", [&] { bindFramebuffer(GL_DRAW_FRAMEBUFFER); },
         [] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0); }},
        {"read framebuffer", [&] { bindFramebuffer(GL_READ_FRAMEBUFFER); },
         [] { glBindFramebuffer(GL_READ_FRAMEBUFFER, 0); }},
        {"draw buffer 0", [] { glDrawBuffer(GL_NONE); }, [] { glDrawBuffer(GL_BACK); }},
        {"read buffer", [] { glReadBuffer(GL_NONE); }, [] { glReadBuffer(GL_BACK); }},
        {"program", [&] { glUseProgram(m_program); }, [] { glUseProgram(0); }},
        {"vertex array", [&] { glBindVertexArray(m_array); }, [] { glBindVertexArray(0); }},
        {"array buffer", [&] { glBindBuffer(GL_ARRAY_BUFFER, m_buffer); }, [] { glBindBuffer(GL_ARRAY_BUFFER, 0); }},
        {"element array buffer",
         [&] {
             // The element buffer binding is part of the vertex array's state, so an array has to
             // be bound first. The vertex array then differs as well, which the test allows: it
             // looks for the row's own line among the differences.
             glBindVertexArray(m_array);
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffer);
         },
         [] {
             // Unbound while the array is still bound; the other way round, m_array would keep the
             // buffer.
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
             glBindVertexArray(0);
         }},
        {"pixel pack buffer", [&] { glBindBuffer(GL_PIXEL_PACK_BUFFER, m_buffer); },
         [] { glBindBuffer(GL_PIXEL_PACK_BUFFER, 0); }},
        {"pixel unpack buffer", [&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_buffer); },
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }},
        {"active texture unit", [] { glActiveTexture(GL_TEXTURE5); }, [] { glActiveTexture(GL_TEXTURE0); }},
        {"texture unit 0 1D",
         [] {
             GLuint name = 0;
             glGenTextures(1, &name);
             glBindTexture(GL_TEXTURE_1D, name);
         },
         [] {
             // The name made by `set` is kept nowhere but in the binding, so it is read from
             // there. Deleting the bound texture brings the binding back to 0.
             GLint name = 0;
             glGetIntegerv(GL_TEXTURE_BINDING_1D, &name);
             const GLuint held = static_cast<GLuint>(name);
             glDeleteTextures(1, &held);
         }},
        // A unit other than the active one, which the record makes active to
        // read it, and a unit beyond those the renderers use.
        {"texture unit 7 2D",
         [&] {
             glActiveTexture(GL_TEXTURE7);
             glBindTexture(GL_TEXTURE_2D, m_texture);
             // Unit 0 again, so that the active unit is no part of this change.
             glActiveTexture(GL_TEXTURE0);
         },
         [] {
             glActiveTexture(GL_TEXTURE7);
             glBindTexture(GL_TEXTURE_2D, 0);
             glActiveTexture(GL_TEXTURE0);
         }},
        {"texture unit 15 3D",
         [] {
             GLuint name = 0;
             glGenTextures(1, &name);
             // OpenGL 3.3 promises the fragment stage at least 16 units, so unit 15 exists.
             glActiveTexture(GL_TEXTURE15);
             glBindTexture(GL_TEXTURE_3D, name);
             glActiveTexture(GL_TEXTURE0);
         },
         [] {
             // GL_TEXTURE_BINDING_3D answers for the active unit only, so the unit is chosen
             // before the query.
             glActiveTexture(GL_TEXTURE15);
             GLint name = 0;
             glGetIntegerv(GL_TEXTURE_BINDING_3D, &name);
             const GLuint held = static_cast<GLuint>(name);
             glDeleteTextures(1, &held);
             glActiveTexture(GL_TEXTURE0);
         }},
        pixelStore("pack alignment", GL_PACK_ALIGNMENT, 2),
        pixelStore("unpack alignment", GL_UNPACK_ALIGNMENT, 8),
        pixelStore("pack row length", GL_PACK_ROW_LENGTH, 8),
        pixelStore("unpack row length", GL_UNPACK_ROW_LENGTH, 8),
        pixelStore("pack image height", GL_PACK_IMAGE_HEIGHT, 8),
        pixelStore("unpack image height", GL_UNPACK_IMAGE_HEIGHT, 8),
        pixelStore("pack skip rows", GL_PACK_SKIP_ROWS, 1),
        pixelStore("unpack skip rows", GL_UNPACK_SKIP_ROWS, 1),
        pixelStore("pack skip pixels", GL_PACK_SKIP_PIXELS, 1),
        pixelStore("unpack skip pixels", GL_UNPACK_SKIP_PIXELS, 1),
        pixelStore("pack skip images", GL_PACK_SKIP_IMAGES, 1),
        pixelStore("unpack skip images", GL_UNPACK_SKIP_IMAGES, 1),
        pixelStore("pack swap bytes", GL_PACK_SWAP_BYTES, GL_TRUE),
        pixelStore("unpack swap bytes", GL_UNPACK_SWAP_BYTES, GL_TRUE),
        pixelStore("pack LSB first", GL_PACK_LSB_FIRST, GL_TRUE),
        pixelStore("unpack LSB first", GL_UNPACK_LSB_FIRST, GL_TRUE),
    };
    for (const Change& change : changes) {
        // Adds the name of the row to each failure below.
        SCOPED_TRACE(change.piece);
        const GLStateRecord before = GLStateRecord::read();
        change.set();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const GLStateRecord after = GLStateRecord::read();
        EXPECT_TRUE(before != after);
        // The line break in front lets the first line match too. Searching with a break before and
        // a colon after the name matches whole names: "array buffer" is not found in "element
        // array buffer:", nor "blend" in "blend source RGB:".
        const std::string found = "\n" + before.differences(after);
        EXPECT_NE(found.find("\n" + std::string(change.piece) + ":"), std::string::npos) << found;
        change.reset();
        const GLStateRecord back = GLStateRecord::read();
        EXPECT_TRUE(before == back) << before.differences(back);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLStateRecordTest, ReadingTheStateChangesNothingAndADrawThatKeepsItPasses)
{
    // A unit other than 0, so that a read which merely ended on unit 0 would be noticed.
    glActiveTexture(GL_TEXTURE3);
    const GLStateRecord before = GLStateRecord::read();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_TRUE(before == GLStateRecord::read());
    glActiveTexture(GL_TEXTURE0);

    // The guard goes at the end of the lambda, so its changes are undone before keepsGLState
    // compares.
    EXPECT_TRUE(keepsGLState([] {
        zorvGLStateGuard state;
        state.viewport(0, 0, 1, 1);
        state.enable(GL_BLEND);
        state.pixelStore(GL_PACK_ALIGNMENT, 1);
    }));
    const ::testing::AssertionResult leaked = keepsGLState([] { glDepthFunc(GL_ALWAYS); });
    // Put back by hand, as later tests share this context.
    glDepthFunc(GL_LESS);
    EXPECT_FALSE(leaked);
    // GL_LESS is 0x201 and GL_ALWAYS 0x207; the message has to give both, old value first.
    EXPECT_NE(std::string(leaked.message()).find("depth function: 0x201 -> 0x207"), std::string::npos)
        << leaked.message();
}

} // namespace
