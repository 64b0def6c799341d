/*
 * Records host data with the texture manager, requests the texture and compares what the GPU holds
 * with the source arrays. The manager uploads on request, not on recording, so the tests watch
 * what happens between the two calls. Contents are checked by drawing the texture into an
 * offscreen target with one pixel per texel and reading that back. The manager is a singleton
 * whose recordings outlive a test, while the two shader programs are built and destroyed around
 * each test with the fixture's context current.
 */
#include "GLTestHarness.h"
#include "zorvManagementShader.h"

#include "zorvOpenGLSharedTextureManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zorvtest::GLTest;

// Corners from -1 to 1 become texture coordinates from 0 to 1, so the quad shows the whole
// texture. The quad's vertices must be fed to attribute 0.
const char* kQuadVertex = R"(#version 330
layout(location = 0) in vec2 corner;
out vec2 texCoord;
void main() {
    texCoord = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
})";

// sliceCoord is a normalised depth from 0 to 1, not a slice number.
const char* kSlice = R"(#version 330
in vec2 texCoord;
uniform sampler3D volume;
uniform float sliceCoord;
out vec4 color;
void main() { color = texture(volume, vec3(texCoord, sliceCoord)); })";

const char* kTable = R"(#version 330
in vec2 texCoord;
uniform sampler1D table;
out vec4 color;
void main() { color = texture(table, texCoord.x); })";

// Offscreen targets take the same width and height as a slice, so each pixel samples exactly one
// voxel centre.
constexpr int kWidth = 4, kHeight = 4, kDepth = 2;

// 16-bit values 8-bit storage could not keep apart (steps of 100, not 257).
std::vector<unsigned short> volumeValues()
{
    std::vector<unsigned short> values(kWidth * kHeight * kDepth);
    // x runs fastest, then y, then z. The 32 values go from 1000 to 4100, so the marker 60000
    // written by a later test cannot be mistaken for one of them.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<unsigned short>(1000 + 100 * i);
    return values;
}

// Gives a fresh new[] block on every call. The tests pass it to set3DTextureData and neither use
// nor delete it afterwards.
unsigned short* newVolume()
{
    const auto values = volumeValues();
    unsigned short* data = new unsigned short[values.size()];
    std::copy(values.begin(), values.end(), data);
    return data;
}

class SharedTextures : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before any GL call is made.
        if (HasFatalFailure())
            return;
        sliceProgram = zorvManagementShader::fromSources(kQuadVertex, kSlice);
        tableProgram = zorvManagementShader::fromSources(kQuadVertex, kTable);
        ASSERT_TRUE(sliceProgram->binding() && tableProgram->binding());
        // One release is enough, since binding the table program already replaced the slice
        // program as the current one.
        tableProgram->releasing();
    }
    void TearDown() override
    {
        // The sharing test ends with no context current, and GL programs can only be deleted with
        // one.
        contextWidget()->makeCurrent();
        sliceProgram.reset();
        tableProgram.reset();
    }

    // The voxels of the texture, slice after slice, read in the current
    // context through a vertex array and a framebuffer made in it.
    std::vector<unsigned short> sampleVolume(GLuint texture) const
    {
        std::vector<unsigned short> voxels;
        // Vertex arrays and framebuffers are not shared between contexts, unlike textures and
        // programs. Keeping the quad in the fixture would break sampling in the second context.
        zorvtest::FullscreenQuad quad;
        sliceProgram->binding();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_3D, texture);
        sliceProgram->setUniform("volume", 0);
        for (int z = 0; z < kDepth; ++z) {
            // A 16-bit red target, because an 8-bit one would merge the neighbouring values the
            // test wants to tell apart.
            zorvtest::OffscreenTarget target(kWidth, kHeight, GL_R16);
            target.bind();
            // Aims at the middle of the slice: 0.25 for z = 0 and 0.75 for z = 1. Filtering is
            // linear, so a coordinate of 0.5 would blend both slices.
            sliceProgram->setUniform("sliceCoord", (z + 0.5f) / kDepth);
            quad.draw();
            const auto slice = target.readRed16();
            // Texture row 0 is drawn at the bottom of the target, so the voxels have to come back
            // in the order of volumeValues().
            voxels.insert(voxels.end(), slice.begin(), slice.end());
        }
        glBindTexture(GL_TEXTURE_3D, 0);
        sliceProgram->releasing();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return voxels;
    }

    // Draws one pixel per table entry and returns four bytes for each. With 2 entries the pixels
    // sample at 0.25 and 0.75, the texel centres, so linear filtering mixes nothing and callers
    // can compare exactly.
    std::vector<unsigned char> sampleTable(GLuint texture, int entries) const
    {
        zorvtest::FullscreenQuad quad;
        zorvtest::OffscreenTarget target(entries, 1);
        target.bind();
        tableProgram->binding();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, texture);
        tableProgram->setUniform("table", 0);
        quad.draw();
        glBindTexture(GL_TEXTURE_1D, 0);
        tableProgram->releasing();
        auto pixels = target.readRGBA();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }

    static void expectVoxelsNear(const std::vector<unsigned short>& got, const std::vector<unsigned short>& expected)
    {
        // Stops the helper before the loop could index past the shorter vector. It does not stop
        // the calling test.
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], expected[i], 1) << "voxel " << i;
    }

    // What one test records is still there in the next, so no test may count on an empty manager.
    zorvOpenGLSharedTextureManager& manager = *zorvOpenGLSharedTextureManager::getInstance();
    // Held by pointer so that TearDown can destroy the programs while a context is current, rather
    // than leaving it to the fixture's destructor.
    std::unique_ptr<zorvManagementShader> sliceProgram;
    std::unique_ptr<zorvManagementShader> tableProgram;
};

// Changes one voxel behind the manager's back, then requests the texture again from a context in
// the same share group. If that request uploaded anew, voxel 0 would return to 1000.
TEST_F(SharedTextures, VolumeUploadsOnceAndIsSampledIdenticallyInASharedContext)
{
    const short id = 10;
    manager.set3DTextureData(id, GL_R16, kWidth, kHeight, kDepth, GL_RED, GL_UNSIGNED_SHORT, newVolume(),
                             ZORV_RESOURCE_VOLUME);
    const GLuint texture = manager.get3DTexture(id, ZORV_RESOURCE_VOLUME);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectVoxelsNear(sampleVolume(texture), volumeValues());

    // Mark the GPU copy: a second upload from the recorded data would undo it.
    const unsigned short marker = 60000;
    glBindTexture(GL_TEXTURE_3D, texture);
    glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, 1, 1, 1, GL_RED, GL_UNSIGNED_SHORT, &marker);
    glBindTexture(GL_TEXTURE_3D, 0);
    auto expected = volumeValues();
    expected[0] = marker;
    const auto inFirst = sampleVolume(texture);
    expectVoxelsNear(inFirst, expected);

    QGLWidget second(zorvtest::coreProfileFormat(), nullptr, contextWidget());
    // Qt creates the widget even when sharing fails, and the texture name would then mean nothing
    // in the new context.
    ASSERT_TRUE(second.isSharing());
    second.makeCurrent();
    EXPECT_EQ(manager.get3DTexture(id, ZORV_RESOURCE_VOLUME), texture);
    // Compared exactly, without the tolerance of 1, since both contexts read the same texels
    // through the same program.
    EXPECT_EQ(sampleVolume(texture), inFirst);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    second.doneCurrent();
}

TEST_F(SharedTextures, VolumeIsClampedToATransparentBorderAndKeepsSixteenBits)
{
    const short id = 11;
    // Recorded with the unsized format: stored with 16 bits all the same.
    manager.set3DTextureData(id, GL_RED, kWidth, kHeight, kDepth, GL_RED, GL_UNSIGNED_SHORT, newVolume(),
                             ZORV_RESOURCE_VOLUME);
    const GLuint texture = manager.get3DTexture(id, ZORV_RESOURCE_VOLUME);
    // Starts at -1 so that a 0 can only come from the query. get3DTexture is expected to leave no
    // 3D texture bound.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(bound, 0);
    glBindTexture(GL_TEXTURE_3D, texture);
    GLint wrap[3] = {}, filter[2] = {};
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, &wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, &wrap[1]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap[2]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, &filter[0]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, &filter[1]);
    GLint internalFormat = 0;
    // GL_RED alone would leave the bit depth to the driver, so the stored format shows whether the
    // manager chose GL_R16 itself.
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    glBindTexture(GL_TEXTURE_3D, 0);
    for (const GLint w : wrap)
        EXPECT_EQ(w, GL_CLAMP_TO_BORDER);
    for (const GLint f : filter)
        EXPECT_EQ(f, GL_LINEAR);
    EXPECT_EQ(internalFormat, GL_R16);
    expectVoxelsNear(sampleVolume(texture), volumeValues());
}

TEST_F(SharedTextures, NewTableReplacesTheOldOneOnTheNextRequest)
{
    const short id = 12;
    unsigned char first[] = {10, 20, 30, 255, 40, 50, 60, 255};
    unsigned char second[] = {200, 100, 0, 128, 0, 100, 200, 64};
    manager.set1DTextureData(id, GL_RGBA, 2, GL_RGBA, GL_UNSIGNED_BYTE, first, ZORV_RESOURCE_TRANSFER_FUNCTION);
    const GLuint texture = manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    ASSERT_NE(texture, 0u);
    auto pixels = sampleTable(texture, 2);
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.end()), std::vector<unsigned char>(first, first + 8));

    manager.set1DTextureData(id, GL_RGBA, 2, GL_RGBA, GL_UNSIGNED_BYTE, second, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // The texture name must survive the replacement, so that code holding it sees the new table
    // without asking for another name.
    EXPECT_EQ(manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), texture);
    pixels = sampleTable(texture, 2);
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.end()), std::vector<unsigned char>(second, second + 8));
}

TEST_F(SharedTextures, OnlyTheLastOfTwoTablesRecordedBeforeDrawingIsUploaded)
{
    const short id = 13;
    // The first table's bytes are gone by the time anyone asks, as when the
    // model deletes a replaced buffer.
    std::unique_ptr<unsigned char[]> first(new unsigned char[4]{1, 2, 3, 4});
    unsigned char second[] = {90, 80, 70, 60};
    manager.set1DTextureData(id, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, first.get(), ZORV_RESOURCE_TRANSFER_FUNCTION);
    // Takes the place of the pending first table. The request below must read only these bytes,
    // since the first buffer is freed before it.
    manager.set1DTextureData(id, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, second, ZORV_RESOURCE_TRANSFER_FUNCTION);
    first.reset();
    const auto pixels = sampleTable(manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 1);
    EXPECT_EQ(pixels, std::vector<unsigned char>(second, second + 4));
}

// GL fills the channels missing from red-only data with green 0, blue 0 and alpha 1. The entry 85
// therefore reads back as 85, 0, 0, 255.
TEST_F(SharedTextures, GreyRampTableIsReadAsRed)
{
    const short id = 14;
    unsigned char ramp[] = {0, 85, 170, 255};
    manager.set1DTextureData(id, GL_RGBA, 4, GL_RED, GL_UNSIGNED_BYTE, ramp, ZORV_RESOURCE_TRANSFER_FUNCTION);
    const auto pixels = sampleTable(manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixels[i * 4], ramp[i]);
        EXPECT_EQ(pixels[i * 4 + 1], 0);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
}

// The manager is one for the whole program: every test records ids of its
// own, and this one's neighbour (16) is recorded by none.
TEST_F(SharedTextures, KindsAndIdsAreKeptApart)
{
    const short id = 15;
    unsigned char table[] = {1, 2, 3, 4};
    // Nothing recorded: no texture.
    EXPECT_EQ(manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
    EXPECT_EQ(manager.get3DTexture(id, ZORV_RESOURCE_VOLUME), 0u);

    manager.set1DTextureData(id, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, table, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // The id matches in the next two requests but the kind does not; in the third the kind matches
    // but the id does not. None may find the table.
    EXPECT_EQ(manager.get1DTexture(id, ZORV_RESOURCE_VOLUME), 0u);
    EXPECT_EQ(manager.get3DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
    EXPECT_EQ(manager.get1DTexture(id + 1, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
    EXPECT_NE(manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
}

// Ids are signed when recorded, and a negative one must leave no entry under any id it could be
// converted to.
TEST_F(SharedTextures, NegativeIdsAreIgnored)
{
    unsigned char table[] = {1, 2, 3, 4};
    manager.set1DTextureData(-1, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, table, ZORV_RESOURCE_TRANSFER_FUNCTION);
    manager.set3DTextureData(-1, GL_R16, kWidth, kHeight, kDepth, GL_RED, GL_UNSIGNED_SHORT, newVolume(),
                             ZORV_RESOURCE_VOLUME);
    // -1 read back as an unsigned id is 65535: nothing may answer to it.
    EXPECT_EQ(manager.get1DTexture(65535, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
    EXPECT_EQ(manager.get3DTexture(65535, ZORV_RESOURCE_VOLUME), 0u);
}

} // namespace

// Standing outside the unnamed namespace, this test still reaches the fixture because both are in
// the same translation unit. Generations rise when data is recorded, while the host table appears
// with the upload.
TEST_F(SharedTextures, GenerationsCountRecordingsAndHostCopiesFollowUploads)
{
    const short id = 17;
    EXPECT_EQ(manager.get1DTextureGeneration(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 0u);
    EXPECT_EQ(manager.get3DTextureGeneration(id, ZORV_RESOURCE_VOLUME), 0u);
    EXPECT_TRUE(manager.get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION).empty());
    EXPECT_EQ(manager.get3DTextureBricks(id, ZORV_RESOURCE_VOLUME), nullptr);

    unsigned char ramp[] = {0, 85};
    unsigned char table[] = {200, 100, 0, 128};
    manager.set1DTextureData(id, GL_RGBA, 2, GL_RED, GL_UNSIGNED_BYTE, ramp, ZORV_RESOURCE_TRANSFER_FUNCTION);
    EXPECT_EQ(manager.get1DTextureGeneration(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 1u);
    // Kept once uploaded: until then the GPU holds nothing of it.
    EXPECT_TRUE(manager.get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION).empty());
    manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // The host copy holds RGBA as the GPU does, not the two red bytes that were recorded.
    EXPECT_EQ(manager.get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION),
              (std::vector<unsigned char>{0, 0, 0, 255, 85, 0, 0, 255}));

    manager.set1DTextureData(id, GL_RGBA, 1, GL_RGBA, GL_UNSIGNED_BYTE, table, ZORV_RESOURCE_TRANSFER_FUNCTION);
    manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // A request without new data leaves the generation alone.
    manager.get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION);
    // Two recordings and three requests give 2, so requests are not counted.
    EXPECT_EQ(manager.get1DTextureGeneration(id, ZORV_RESOURCE_TRANSFER_FUNCTION), 2u);
    // The table shrank from two entries to one, and the host copy must shrink with it.
    EXPECT_EQ(manager.get1DTextureTable(id, ZORV_RESOURCE_TRANSFER_FUNCTION),
              std::vector<unsigned char>(table, table + 4));

    manager.set3DTextureData(id, GL_R16, kWidth, kHeight, kDepth, GL_RED, GL_UNSIGNED_SHORT, newVolume(),
                             ZORV_RESOURCE_VOLUME);
    manager.get3DTexture(id, ZORV_RESOURCE_VOLUME);
    EXPECT_EQ(manager.get3DTextureGeneration(id, ZORV_RESOURCE_VOLUME), 1u);
    const zorvEmptySpaceMap* bricks = manager.get3DTextureBricks(id, ZORV_RESOURCE_VOLUME);
    ASSERT_NE(bricks, nullptr);
    EXPECT_TRUE(bricks->hasVolume());
    // A volume of 4 by 4 by 2 voxels is expected to fit in a single brick.
    EXPECT_EQ(bricks->bricks(0), 1);
    // The other kind of the same id is a texture of its own.
    EXPECT_EQ(manager.get1DTextureGeneration(id, ZORV_RESOURCE_VOLUME), 0u);
}
