// The parts of the 3D renderer that make no GL call: clip box, noise
// threshold, reslicing-plane model matrix and the small geometric helpers.
#include "zorvRender3D.h"
#include "ControlStateGuard.h"
#include "Render3DTestVolumes.h"
#include "zorvControl.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using zorvtest::ControlStateGuard;
using zorvtest::SyntheticVolume;
using Matrix = vmath::Matrix4<float>;
using Vector3 = vmath::Vector3<float>;
using Vector4 = vmath::Vector4<float>;

void expectFinite(const Matrix& m)
{
    for (float value : m.data) {
        EXPECT_TRUE(std::isfinite(value)) << m.toString();
    }
}

TEST(zorvRender3D, EqualClipBoundsAreWidenedByLoweringTheFirst)
{
    zorvRender3D renderer;
    renderer.setClippingValues(0.2f, 0.2f, -1.0f, 1.0f, 0.5f, 0.5f);
    const auto box = renderer.getClippingValues();
    EXPECT_FLOAT_EQ(box[0], 0.19f);
    EXPECT_FLOAT_EQ(box[1], 0.2f);
    EXPECT_FLOAT_EQ(box[2], -1.0f);
    EXPECT_FLOAT_EQ(box[3], 1.0f);
    EXPECT_FLOAT_EQ(box[4], 0.49f);
    EXPECT_FLOAT_EQ(box[5], 0.5f);
}

TEST(zorvRender3D, CoregisteredVolumesShareTheClipBox)
{
    ControlStateGuard guard;
    SyntheticVolume reference(4, 4, 4, [](float, float, float) { return 0.0f; });
    SyntheticVolume floating(4, 4, 4, [](float, float, float) { return 0.0f; });
    zorvRender3D referenceView;
    referenceView.setAcquisition(reference.record());
    zorvRender3D floatingView;
    floatingView.setAcquisition(floating.record());
    zorvControl::m_coregister_ok = true;
    zorvControl::m_float_volume_id = floating.id();
    zorvControl::m_reg_ref_scale[0] = 0.5f;
    zorvControl::m_reg_ref_scale[1] = 1.0f;
    zorvControl::m_reg_ref_scale[2] = 1.0f;

    // The reference publishes its box in texture space, before widening.
    referenceView.setClippingValues(0.0f, 0.0f, -1.0f, 0.5f, 1.0f, -1.0f);
    EXPECT_EQ(zorvControl::m_clipping_min, Vector3(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(zorvControl::m_clipping_max, Vector3(0.5f, 0.75f, 0.0f));

    // The floating volume ignores its arguments and follows, scaled.
    floatingView.setClippingValues(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    const auto box = floatingView.getClippingValues();
    EXPECT_FLOAT_EQ(box[0], -0.01f);
    EXPECT_FLOAT_EQ(box[1], 0.0f);
    EXPECT_FLOAT_EQ(box[3], 0.5f);
    EXPECT_EQ(zorvControl::m_clipping_min_float, Vector3(0.5f, 0.0f, 1.0f));
    EXPECT_EQ(zorvControl::m_clipping_max_float, Vector3(0.5f, 0.75f, 0.0f));

    floatingView.coordinateTransformationMatrices();
    EXPECT_EQ(floatingView.getScaleFactors(), Vector4(1, 1, 1, 1));
    EXPECT_EQ(zorvControl::m_scaleFactorsModel, Vector3(1, 1, 1));
}

TEST(zorvRender3D, ScaleFactorsFollowThePhysicalExtent)
{
    SyntheticVolume volume(20, 10, 40, [](float, float, float) { return 0.0f; }, {1.0, 4.0, 0.5});
    zorvRender3D renderer;
    renderer.setAcquisition(volume.record());
    EXPECT_EQ(renderer.getScaleFactors(), Vector4(0.5f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(zorvControl::m_scaleFactorsModel, Vector3(0.5f, 1.0f, 0.5f));
}

TEST(zorvRender3D, NoiseThresholdIsNormalisedThroughTheBoundedEqualisationTable)
{
    SyntheticVolume volume(2, 2, 2, [](float, float, float) { return 0.0f; });
    zorvAcquisition* record = volume.record();
    // A small table of an 8-bit volume: entries 0, 50, 100, ..., 250.
    unsigned short table[6] = {0, 50, 100, 150, 200, 250};
    struct Case {
        int bits;
        int threshold;
        double expected;
    };
    const Case cases[] = {
        {8, 0, 0.0},
        {8, 2, 100.0 / 255.0},
        {8, 5, 250.0 / 255.0},
        {8, 6, 250.0 / 255.0},     // past the table: its last entry
        {8, 70000, 250.0 / 255.0}, // also from a file with any number
        {8, -3, 0.0},              // below it: its first
        {16, 3, 150.0 / 65535.0},
    };
    zorvRender3D renderer;
    renderer.setAcquisition(record);
    record->equalizationMap = table;
    record->equalizationMapSize = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + ", threshold " + std::to_string(c.threshold));
        record->setBitsAllocated(static_cast<unsigned short>(c.bits));
        renderer.setNoiseThreshold(c.threshold);
        EXPECT_FLOAT_EQ(renderer.getNormalizedNoiseThreshold(), static_cast<float>(c.expected));
        EXPECT_EQ(renderer.getNoiseThreshold(), c.threshold);
        EXPECT_EQ(record->getThreshold(), c.threshold);
    }
    record->equalizationMap = nullptr;
    record->equalizationMapSize = 0;
    renderer.setNoiseThreshold(4);
    EXPECT_EQ(renderer.getNormalizedNoiseThreshold(), 0.0f) << "no table yet";
}

TEST(zorvRender3D, PlaneModelMatrixFollowsTheNormal)
{
    const Matrix zoom = Matrix::createScale(2.0f, 2.0f, 2.0f);
    Matrix model;
    // No x component: the model is the zoom alone, unrotated.
    for (const Vector3& normal : {Vector3(0, 1, 0), Vector3(0, 0.6f, 0.8f), Vector3(0, 0, 1)}) {
        SCOPED_TRACE(normal.toString());
        ASSERT_TRUE(zorvRender3D::planeModelMatrix(normal, zoom, &model));
        EXPECT_EQ(model, zoom);
    }
    ASSERT_TRUE(zorvRender3D::planeModelMatrix(Vector3(0, 0, -1), zoom, &model));
    EXPECT_EQ(model, Matrix::createScale(2.0f, 2.0f, -2.0f)) << "mirrored in z";

    // A normal with an x component turns the view: its horizontal axis is x
    // made perpendicular to the normal, depth stays along z.
    ASSERT_TRUE(zorvRender3D::planeModelMatrix(Vector3(0.6f, 0, 0.8f), Matrix(), &model));
    EXPECT_EQ(model * Vector3(0.8f, 0, -0.6f), Vector3(1, 0, -0.6f));
    EXPECT_EQ(model * Vector3(0, 1, 0), Vector3(0, 1, 0));
}

TEST(zorvRender3D, PlaneModelMatrixStaysFiniteForEveryNormal)
{
    struct Case {
        Vector3 normal;
        bool defined;
    };
    const Case cases[] = {
        {{1, 0, 0}, true},      {{-3, 0, 0}, true}, {{0.6f, 0.8f, 0}, true}, {{-0.6f, -0.8f, 0}, true},
        {{1e-30f, 1, 0}, true}, {{0, 0, 0}, false}, {{1e-30f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal.toString());
        Matrix model = Matrix::createScale(3, 3, 3);
        EXPECT_EQ(zorvRender3D::planeModelMatrix(c.normal, Matrix(), &model), c.defined);
        expectFinite(model);
        if (!c.defined) {
            EXPECT_EQ(model, Matrix::createScale(3, 3, 3)) << "left alone";
        }
    }
    // Along x the plain rotation turns the normal towards the viewer.
    Matrix model;
    ASSERT_TRUE(zorvRender3D::planeModelMatrix(Vector3(1, 0, 0), Matrix(), &model));
    EXPECT_EQ(model * Vector3(1, 0, 0), Vector3(0, 0, 1));
    ASSERT_TRUE(zorvRender3D::planeModelMatrix(Vector3(-1, 0, 0), Matrix(), &model));
    EXPECT_EQ(model * Vector3(-1, 0, 0), Vector3(0, 0, 1));
}

TEST(zorvRender3D, DepthRangeOfTheTransformedCube)
{
    float zMax = 0;
    float zMin = 0;
    zorvRender3D::DisplacementToCameraFront(Matrix(), &zMax, &zMin);
    EXPECT_FLOAT_EQ(zMax, 1.0f);
    EXPECT_FLOAT_EQ(zMin, -1.0f);
    zorvRender3D::DisplacementToCameraFront(Matrix::createScale(1, 1, 0.25f) * Matrix::createTranslation(0, 0, 2),
                                            &zMax, &zMin);
    EXPECT_FLOAT_EQ(zMax, 0.75f);
    EXPECT_FLOAT_EQ(zMin, 0.25f);

    // Given corners: only their z counts, whatever their order.
    const Vector3 corners[8] = {{0, 0, 0.5f}, {9, 9, -3}, {0, 0, 2.5f}, {1, 1, 1},
                                {-9, 0, 0},   {0, -9, 0}, {0, 0, -2},   {5, 5, 5}};
    zorvRender3D::DisplacementToCameraFront(corners, &zMax, &zMin);
    EXPECT_FLOAT_EQ(zMax, 5.0f);
    EXPECT_FLOAT_EQ(zMin, -3.0f);
}

// The cursor's depth pass runs in this box only: a box short of any pixel
// the cross draws would leave the cross reading another frame's depth.
TEST(zorvRender3D, TheCursorCrossBoxHoldsEveryPixelOfTheCrossAndLittleMore)
{
    using Box = std::array<int, 4>;
    const Box square = {10, 20, 100, 100};
    struct Case {
        const char* name;
        Matrix mvp;
        Vector3 cursor;
        float armEnd;
        Box expected; // {0, 0, 0, 0}: only checked to hold the cross
    };
    const Case cases[] = {
        // Window x from 53.75 to 66.25 and y from 76.25 to 88.75, two
        // pixels more.
        {"facing the view", Matrix(), Vector3(0.0f, 0.25f, 0.0f), 0.125f, {51, 74, 18, 17}},
        {"turned", Matrix::createRotationAroundAxis(30.0f, 45.0f, 10.0f), Vector3(0.2f, -0.3f, 0.1f), 0.075f, {}},
        {"scaled and moved",
         Matrix::createTranslation(0.1f, 0.2f, 0.0f) * Matrix::createScale(0.5f, 2.0f, 1.0f),
         Vector3(-0.4f, 0.1f, 0.3f),
         0.1f,
         {}},
        {"cut by the square's right edge", Matrix(), Vector3(0.96875f, 0.0f, 0.0f), 0.125f, {100, 61, 10, 18}},
        {"beside the square", Matrix(), Vector3(3.0f, 0.0f, 0.0f), 0.125f, {110, 61, 0, 18}},
        {"a point behind the eye", Matrix::createFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 10.0f),
         Vector3(0.0f, 0.0f, 0.05f), 0.1f, square},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Box box = zorvRender3D::crossBox(c.mvp, c.cursor, c.armEnd, square);
        if (c.expected != Box{}) {
            EXPECT_EQ(box, c.expected);
            continue;
        }
        // Each end of the cross, a pixel either way, lies in the box.
        for (int axis = 0; axis < 3; ++axis) {
            for (const float offset : {-c.armEnd, -0.05f, 0.05f, c.armEnd}) {
                Vector3 end = c.cursor;
                end[axis] += offset;
                const Vector4 clip = c.mvp * Vector4(end, 1.0f);
                const float x = square[0] + (clip.x / clip.w + 1.0f) * 0.5f * square[2];
                const float y = square[1] + (clip.y / clip.w + 1.0f) * 0.5f * square[3];
                EXPECT_LE(box[0], x - 1.0f);
                EXPECT_GE(box[0] + box[2], x + 1.0f);
                EXPECT_LE(box[1], y - 1.0f);
                EXPECT_GE(box[1] + box[3], y + 1.0f);
            }
        }
        EXPECT_LT(box[2] * box[3], square[2] * square[3] / 4) << "the box is no smaller than the square";
    }
}

TEST(zorvRender3D, UnprojectsWithoutDividingByW)
{
    const int viewport[4] = {0, 0, 100, 100};
    float out[3] = {9, 9, 9};
    zorvRender3D::glhfUnproject(75, 50, 0.5f, Matrix::createScale(2, 2, 2), viewport, out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);

    // Swapping x and w: at the viewport's centre column the result has w 0.
    Matrix swap;
    swap.at(0, 0) = 0;
    swap.at(3, 3) = 0;
    swap.at(3, 0) = 1;
    swap.at(0, 3) = 1;
    zorvRender3D::glhfUnproject(50, 80, 0.9f, swap, viewport, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

} // namespace
