/*
 * Tests zorvFrameBufferObject by asking GL what is bound, attached and alive after each operation,
 * and by rendering through it. The fixture builds two programs on one vertex shader: the first
 * paints plain rectangles into the object under test, the second samples the resulting textures
 * into an OffscreenTarget whose pixels can be read on the host. Two small helpers query bindings
 * and texture sizes. Tests that check deletion note the GL names first, because the object that
 * knew them is gone by then.
 */
#include "GLTestHarness.h"
#include "zorvManagementShader.h"

#include "zorvFrameBufferObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using zorvtest::GLTest;

// Places the quad on the rectangle given by area. A corner of (-1, -1) becomes texCoord (0, 0) and
// lands on x0, y0; (1, 1) becomes (1, 1) and lands on x1, y1. The texture is thus stretched over
// exactly the rectangle drawn. The depth uniform is in device coordinates too, so with the default
// depth range -0.5 is stored as 0.25.
const char* kAreaVertex = R"(#version 330
layout(location = 0) in vec2 corner;
uniform vec4 area;  // x0, y0, x1, y1 in normalised device coordinates
uniform float depth;
out vec2 texCoord;
void main() {
    texCoord = corner * 0.5 + 0.5;
    gl_Position = vec4(mix(area.xy, area.zw, texCoord), depth, 1.0);
})";

const char* kColor = R"(#version 330
uniform vec4 color;
out vec4 fragColor;
void main() { fragColor = color; })";

// Shows a texture: the colour as is, or a depth texture's value in red.
const char* kShow = R"(#version 330
in vec2 texCoord;
uniform sampler2D image;
out vec4 fragColor;
void main() { fragColor = texture(image, texCoord); })";

// A failed query leaves its output untouched, so the result is then 0, the same as nothing bound.
GLint binding(GLenum which)
{
    GLint name = 0;
    glGetIntegerv(which, &name);
    return name;
}

// Asks for level 0 only, and leaves 0 bound on the active texture unit instead of what was bound
// before.
std::pair<GLint, GLint> textureSize(GLuint texture)
{
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {width, height};
}

class FrameBufferObject : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the code below would issue GL calls without a working context.
        if (HasFatalFailure())
            return;
        drawProgram = zorvManagementShader::fromSources(kAreaVertex, kColor);
        showProgram = zorvManagementShader::fromSources(kAreaVertex, kShow);
        // Binding doubles as the check that both programs linked. The second call leaves
        // showProgram current, so that is the one to release.
        ASSERT_TRUE(drawProgram->binding() && showProgram->binding());
        showProgram->releasing();
        quad.reset(new zorvtest::FullscreenQuad());
    }
    void TearDown() override
    {
        // The GL objects go here and not with the fixture's destructor, which runs after TearDown.
        // TearDown also runs when SetUp stopped early; resetting an empty pointer then does
        // nothing.
        quad.reset();
        drawProgram.reset();
        showProgram.reset();
    }

    // Serves both programs, though each lacks one of the names set here: drawProgram has no image
    // and showProgram has no color. The drawing relies on a missing name being harmless. The
    // sampler reads texture unit 0, so callers of showProgram bind their texture there beforehand.
    void drawRect(zorvManagementShader& program, const float area[4], float depth, const float color[4]) const
    {
        program.binding();
        program.setUniformVector("area", area, 4);
        program.setUniform("depth", depth);
        program.setUniformVector("color", color, 4);
        program.setUniform("image", 0);
        quad->draw();
        program.releasing();
    }

    std::unique_ptr<zorvManagementShader> drawProgram;
    std::unique_ptr<zorvManagementShader> showProgram;
    std::unique_ptr<zorvtest::FullscreenQuad> quad;
};

TEST_F(FrameBufferObject, ConstructionLeavesNothingBound)
{
    zorvFrameBufferObject fbo(40, 30, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
    EXPECT_NE(fbo.getFbo(), 0u);
    EXPECT_NE(fbo.getTexture(), 0u);
    EXPECT_NE(fbo.getDepthTexture(), 0u);
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(binding(GL_TEXTURE_BINDING_2D), 0);

    // glCheckFramebufferStatus looks at the framebuffer that is bound, so the object has to be
    // bound before its completeness can be asked for.
    ASSERT_TRUE(fbo.binding());
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(fbo.getFbo()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_TRUE(fbo.releasing());
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A target made while a pass draws elsewhere (the background removal's
// depth maps, a view's framebuffers rebuilt on a resize) leaves that pass
// drawing and reading where it did.
TEST_F(FrameBufferObject, BuildingBindsAgainTheFramebuffersBoundBefore)
{
    // Two targets give the draw and read bindings different names; with one name for both,
    // restoring the wrong one would go unnoticed.
    zorvtest::OffscreenTarget drawn(4, 4);
    zorvtest::OffscreenTarget read(4, 4);
    drawn.bind();
    const GLint drawnName = binding(GL_DRAW_FRAMEBUFFER_BINDING);
    read.bind();
    const GLint readName = binding(GL_READ_FRAMEBUFFER_BINDING);
    // Moves only the draw side back to the first target, while the read side stays on the second.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawnName));

    zorvFrameBufferObject withDepth(8, 8, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
    EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), drawnName);
    EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), readName);
    // The constructor that takes a colour format is checked as well, since it also has to bind its
    // new framebuffer while it sets it up.
    const zorvFrameBufferObject::ColourFormat floats = {GL_TEXTURE_2D, GL_R32F, GL_RED, GL_FLOAT, GL_NEAREST};
    zorvFrameBufferObject colourOnly(8, 8, floats);
    EXPECT_EQ(binding(GL_DRAW_FRAMEBUFFER_BINDING), drawnName);
    EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), readName);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameBufferObject, RendersColourAndDepthThatLaterPassesRead)
{
    const int width = 40, height = 30;
    zorvFrameBufferObject fbo(width, height, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
    ASSERT_TRUE(fbo.binding());
    // The viewport belongs to the context, not to the framebuffer, so it has to be set to the size
    // of the target being drawn.
    glViewport(0, 0, width, height);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // A far red square over the left half, a near green one over the top half.
    const float left[] = {-1.f, -1.f, 0.f, 1.f}, top[] = {-1.f, 0.f, 1.f, 1.f};
    const float red[] = {1.f, 0.f, 0.f, 1.f}, green[] = {0.f, 1.f, 0.f, 1.f};
    // The rectangles overlap in the top left quarter. There green, at -0.5, passes the depth test
    // against red, at 0.5, and replaces both its colour and its depth.
    drawRect(*drawProgram, left, 0.5f, red);
    drawRect(*drawProgram, top, -0.5f, green);
    glDisable(GL_DEPTH_TEST);
    fbo.releasing();

    // Read both textures back through a second pass, as the renderers do.
    zorvtest::OffscreenTarget target(width, height);
    const float whole[] = {-1.f, -1.f, 1.f, 1.f}, none[] = {0.f, 0.f, 0.f, 0.f};
    target.bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fbo.getTexture());
    drawRect(*showProgram, whole, 0.f, none);
    const auto colour = target.readRGBA();
    target.bind();
    glBindTexture(GL_TEXTURE_2D, fbo.getDepthTexture());
    drawRect(*showProgram, whole, 0.f, none);
    const auto depth = target.readRGBA();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    struct Probe {
        int x, y;
        unsigned char r, g, a, depth; // depth as window depth x 255
    };
    // Window depth is (z + 1) / 2. Red at z 0.5 gives 0.75, or 191.25 of 255; green at z -0.5
    // gives 0.25, or 63.75. The comparison allows a difference of 1 for the rounding to bytes.
    const Probe probes[] = {
        {5, 5, 255, 0, 255, 191},  // left bottom: red at window depth 0.75
        {5, 25, 0, 255, 255, 64},  // left top: green in front at 0.25
        {35, 25, 0, 255, 255, 64}, // right top: green
        {35, 5, 0, 0, 0, 255},     // right bottom: cleared, depth 1
    };
    for (const Probe& p : probes) {
        // Rows are stored from the bottom up with four bytes per pixel, so the probe at (5, 25)
        // starts at byte (25 * 40 + 5) * 4 = 4020.
        const size_t i = (static_cast<size_t>(p.y) * width + p.x) * 4;
        EXPECT_EQ(colour[i], p.r) << p.x << "," << p.y;
        EXPECT_EQ(colour[i + 1], p.g) << p.x << "," << p.y;
        EXPECT_EQ(colour[i + 3], p.a) << p.x << "," << p.y;
        EXPECT_NEAR(depth[i], p.depth, 1) << p.x << "," << p.y;
    }
}

TEST_F(FrameBufferObject, ReplacingByAnotherSizeLeavesNoObjectBehind)
{
    std::unique_ptr<zorvFrameBufferObject> fbo(
        new zorvFrameBufferObject(400, 400, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment));
    const GLuint framebuffer = fbo->getFbo(), colour = fbo->getTexture(), depth = fbo->getDepthTexture();
    fbo.reset();
    // The deletions are checked before the next object is made, because GL may give freed names
    // out again and the old names would then look alive.
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);
    EXPECT_EQ(glIsTexture(colour), GL_FALSE);
    EXPECT_EQ(glIsTexture(depth), GL_FALSE);

    fbo.reset(new zorvFrameBufferObject(640, 360, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment));
    EXPECT_EQ(textureSize(fbo->getTexture()), std::make_pair(640, 360));
    EXPECT_EQ(textureSize(fbo->getDepthTexture()), std::make_pair(640, 360));
}

TEST_F(FrameBufferObject, ResizingRedefinesBothTextures)
{
    zorvFrameBufferObject fbo(16, 16, GL_TEXTURE_2D, zorvFrameBufferObject::NoAttachment);
    // Width and height differ so that swapping them would show.
    fbo.resizing(64, 32);
    EXPECT_EQ(textureSize(fbo.getTexture()), std::make_pair(64, 32));
    EXPECT_EQ(textureSize(fbo.getDepthTexture()), std::make_pair(64, 32));
    // The textures stay attached while their storage is redefined, so the framebuffer has to be
    // complete at the new size as well.
    ASSERT_TRUE(fbo.binding());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    fbo.releasing();
}

// The float maps of the background removal are read back on the host: a
// byte texture would round every depth to 1/255.
TEST_F(FrameBufferObject, AColourOnlyFloatTargetKeepsItsValuesAndHasNoDepth)
{
    const zorvFrameBufferObject::ColourFormat floats = {GL_TEXTURE_RECTANGLE, GL_RGB32F, GL_RGB, GL_FLOAT, GL_NEAREST};
    zorvFrameBufferObject fbo(7, 3, floats);
    EXPECT_EQ(fbo.getDepthTexture(), 0u);
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), 0);
    ASSERT_TRUE(fbo.binding());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // A byte texture would store 0.123456 as 31 and give back about 0.12157, so the exact
    // comparison below holds only if the floats are kept.
    glClearColor(0.123456f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fbo.releasing();

    // Another framebuffer is bound on purpose: readPixels has to find its own source, not take
    // what happens to be bound.
    zorvtest::OffscreenTarget other(4, 4);
    other.bind();
    std::vector<float> red(7 * 3, 0.0f);
    // A row of 7 floats takes 28 bytes. With a pack alignment of 8 each row would start at a
    // multiple of 32, and three rows would need 92 bytes where the vector has 84. The read
    // therefore has to apply the alignment of 1 passed to it.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    fbo.readPixels(7, 3, GL_RED, GL_FLOAT, red.data(), 1);
    // ... and the packing as it was.
    EXPECT_EQ(binding(GL_PACK_ALIGNMENT), 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (float value : red) {
        EXPECT_EQ(value, 0.123456f);
    }
    // The read leaves the framebuffer bound for reading as it found it.
    EXPECT_EQ(binding(GL_READ_FRAMEBUFFER_BINDING), binding(GL_DRAW_FRAMEBUFFER_BINDING));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
