/*
 * Checks the harness by drawing slices of a small volume and comparing the pixels with the voxels
 * they came from. SetUp uploads the volume and builds the program, and drawSlice draws one slice
 * into whatever framebuffer is bound. One test reads 16-bit values back from an offscreen target,
 * another 8-bit ones from a shown window, and the last looks at the context itself.
 */
#include "GLTestHarness.h"
#include "zorvManagementShader.h"

#include <array>

namespace {

using zorvtest::FullscreenQuad;
using zorvtest::GLTest;
using zorvtest::OffscreenTarget;

constexpr int kSize = 4;

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 corner;
out vec2 texCoord;
void main() {
    texCoord = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
})";

// Samples the centre of one slice of the volume, voxel for voxel.
const char* kFragment = R"(#version 330 core
in vec2 texCoord;
uniform sampler3D volume;
uniform float sliceCoord;
out vec4 color;
void main() {
    float v = texture(volume, vec3(texCoord, sliceCoord)).r;
    color = vec4(v, v, v, 1.0);
})";

// A 4x4x4 volume whose 16-bit voxel value encodes its own x, y and z.
std::array<unsigned short, kSize * kSize * kSize> positionVolume()
{
    // The voxel at x 1, y 2, z 3 holds 12288 + 512 + 16 + 1 = 12817. No two voxels are equal, so a
    // swapped axis or a shifted row shows. The added 1 keeps the first voxel apart from a cleared
    // pixel, and the largest value, 13105, fits 16 bits.
    std::array<unsigned short, kSize * kSize * kSize> voxels{};
    for (int z = 0; z < kSize; ++z)
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                voxels[(z * kSize + y) * kSize + x] = static_cast<unsigned short>(4096 * z + 256 * y + 16 * x + 1);
    return voxels;
}

class VolumeSampling : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The base's assertions return from the base only; without this check, GL calls would
        // follow without a usable context.
        if (HasFatalFailure())
            return;
        program = zorvManagementShader::fromSources(kVertex, kFragment);
        ASSERT_TRUE(program->binding());
        program->releasing();
        const auto voxels = positionVolume();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_3D, texture);
        // The default minifying filter wants mipmaps, and the texture has one level only. Nearest
        // also keeps neighbouring voxels from being mixed.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_R16, kSize, kSize, kSize, 0, GL_RED, GL_UNSIGNED_SHORT, voxels.data());
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    void TearDown() override
    {
        // Still 0 when SetUp stopped before making the texture.
        if (texture)
            glDeleteTextures(1, &texture);
    }
    void drawSlice(int z) const
    {
        program->binding();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_3D, texture);
        program->setUniform("volume", 0);
        // The middle of the slice: z 2 gives 2.5 / 4 = 0.625.
        program->setUniform("sliceCoord", (z + 0.5f) / kSize);
        // Made at each call, so that its vertex array belongs to the context current now.
        FullscreenQuad quad;
        quad.draw();
        program->releasing();
    }
    std::unique_ptr<zorvManagementShader> program;
    GLuint texture = 0;
};

TEST_F(VolumeSampling, SixteenBitTextureReadsBackExactlyThroughAnOffscreenTarget)
{
    const auto voxels = positionVolume();
    for (int z = 0; z < kSize; ++z) {
        OffscreenTarget target(kSize, kSize, GL_R16);
        ASSERT_TRUE(target.complete());
        target.bind();
        glClear(GL_COLOR_BUFFER_BIT);
        drawSlice(z);
        // Rows come bottom first and texCoord grows upwards, so pixel row y is voxel row y.
        const auto pixels = target.readRed16();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                EXPECT_EQ(pixels[y * kSize + x], voxels[(z * kSize + y) * kSize + x])
                    << "x " << x << " y " << y << " z " << z;
    }
}

TEST_F(VolumeSampling, ShownWindowDefaultFramebufferHoldsTheSlice)
{
    // Texture objects are shared with the shown window's context; the vertex
    // array is made inside it, as vertex arrays are not shared.
    const int z = 2;
    // 32 by 32 pixels, so each voxel covers a block of 8 by 8.
    const auto pixels = renderShown(kSize * 8, kSize * 8, [&] {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        drawSlice(z);
    });
    // The vector is empty if the window was never exposed, so the loop below must not be reached
    // then.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * 8 * kSize * 8 * 4));
    const auto voxels = positionVolume();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // A pixel in the middle of the voxel's block, away from its edges: x 1 gives 12.
            const int px = x * 8 + 4, py = y * 8 + 4;
            // Scales 16 bits to 8, rounding to nearest: voxel 8193 gives 32. The tolerance of 1
            // leaves room for the driver's own rounding.
            const int expected = (voxels[(z * kSize + y) * kSize + x] * 255 + 32767) / 65535;
            const int got = pixels[(py * kSize * 8 + px) * 4];
            EXPECT_NEAR(got, expected, 1) << "x " << x << " y " << y;
        }
}

TEST_F(GLTest, ContextIsThreeThreeCoreWithDepthAndAlpha)
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_GE(major * 10 + minor, 33);
    const QGLFormat format = contextWidget()->format();
    EXPECT_TRUE(format.depth());
    EXPECT_TRUE(format.alpha());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "querying the context failed";
}

} // namespace
