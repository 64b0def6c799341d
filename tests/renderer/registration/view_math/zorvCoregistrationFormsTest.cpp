/*
 * Checks the matrices that relate a reference volume to a floating one, starting from the engine's
 * voxel-index matrix. The engine's rows are first put in zorvControl's storage layout, then turned
 * into a 3D form acting on a cube from -1 to 1 and a 2D form acting on coordinates that are
 * fractions of a volume. The last test goes through zorvControl's static members, which must hold
 * the registration matrices before the shared data is published.
 */
#include "zorvCoregistrationForms.h"
#include "zorvAcquisition.h"
#include "zorvControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Matrix = vmath::Matrix4<float>;
using Vector4 = vmath::Vector4<float>;

// Sets only the grid, with no voxel buffer, since the forms under test depend on dimensions and
// spacing.
std::unique_ptr<zorvAcquisition> volume(unsigned short nx, unsigned short ny, unsigned short nz, double sx, double sy,
                                        double sz)
{
    auto v = std::make_unique<zorvAcquisition>();
    const unsigned short dims[3] = {nx, ny, nz};
    const double spacing[3] = {sx, sy, sz};
    for (unsigned short axis = 0; axis < 3; ++axis) {
        v->setDimensions(axis, dims[axis]);
        v->setPixelSpacing(axis, spacing[axis]);
    }
    return v;
}

// zorvControl's layout of the engine's rows.
Matrix stored(const double rows[4][4])
{
    return zorvCoregistrationForms::storedFromEngine(rows);
}

const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// The tolerance is absolute and suits values around 1; float rounding in the matrix products rules
// out exact comparison.
void expectNear(const Vector4& actual, const Vector4& expected)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
    }
}

TEST(zorvCoregistrationForms, KeepsTheEnginesRowsInStorageOrder)
{
    double rows[4][4];
    // Every element gets a different value, so a transposed or shuffled layout can't pass.
    for (int k = 0; k < 16; ++k) {
        rows[k / 4][k % 4] = k + 0.5;
    }
    const Matrix m = stored(rows);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(m.data[k], k + 0.5f);
    }
    // Read as the mathematical matrix, the translation is the last column.
    const Matrix math = zorvCoregistrationForms::mathematical(m);
    // at() takes the column first: at(3, 0) is row 0, column 3 of the engine's matrix, element 3,
    // hence 3.5, and at(3, 2) is element 8 + 3, hence 11.5.
    EXPECT_FLOAT_EQ(math.at(3, 0), 3.5f);
    EXPECT_FLOAT_EQ(math.at(3, 2), 11.5f);
}

TEST(zorvCoregistrationForms, IdentityOnEqualVolumesMapsTheCubeOntoTheScaledModel)
{
    // The extents are 100, 80 and 50 x 2 = 100 mm, so dividing by the largest gives scales of 1,
    // 0.8 and 1.
    const auto holder = volume(100, 80, 50, 1.0, 1.0, 2.0);
    const zorvAcquisition& a = *holder;
    const Matrix m3D = zorvCoregistrationForms::form3D(stored(kIdentity), a, a);
    const vmath::Vector3<float> s = zorvCoregistrationForms::scaleFactors(a);
    EXPECT_FLOAT_EQ(s.x, 1.0f);
    EXPECT_FLOAT_EQ(s.y, 0.8f);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
    expectNear(m3D * Vector4(-1, -1, -1, 1), Vector4(-s.x, -s.y, -s.z, 1));
    expectNear(m3D * Vector4(1, 1, 1, 1), Vector4(s.x, s.y, s.z, 1));
    const Matrix m2D = zorvCoregistrationForms::form2D(stored(kIdentity), a, a);
    expectNear(m2D * Vector4(0.3f, 0.6f, 0.9f, 1), Vector4(0.3f, 0.6f, 0.9f, 1));
}

TEST(zorvCoregistrationForms, SliceFormDividesByTheFloatingDimensions)
{
    const auto reference = volume(256, 256, 128, 1.0, 1.0, 1.0);
    const auto floating = volume(128, 128, 64, 2.0, 2.0, 2.0);
    const Matrix m2D = zorvCoregistrationForms::form2D(stored(kIdentity), *reference, *floating);
    // The identity maps voxel indices, not millimetres: 0.25 x 256 is voxel 64, and 64 / 128 is
    // 0.5. Along z, 0.25 x 128 is 32, and 32 / 64 is again 0.5. The different spacings play no
    // part.
    expectNear(m2D * Vector4(0.25f, 0.25f, 0.25f, 1), Vector4(0.5f, 0.5f, 0.5f, 1));
}

TEST(zorvCoregistrationForms, AVoxelShiftMovesTheFloatingCubeInModelSpace)
{
    const auto holder = volume(100, 100, 100, 1.5, 1.5, 1.5);
    const zorvAcquisition& a = *holder;
    const double shifted[4][4] = {{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const Matrix m3D = zorvCoregistrationForms::form3D(stored(shifted), a, a);
    // 2 x 10 voxels x 1.5 mm over the largest extent of 150 mm.
    expectNear(m3D * Vector4(0, 0, 0, 1), Vector4(0.2f, 0, 0, 1));
}

TEST(zorvCoregistrationForms, PublishingRecordsThePairAndTheForms)
{
    const auto referenceHolder = volume(64, 64, 32, 1.0, 1.0, 2.0);
    const auto floatingHolder = volume(32, 32, 16, 2.0, 2.0, 4.0);
    const zorvAcquisition& reference = *referenceHolder;
    const zorvAcquisition& floating = *floatingHolder;
    // Both matrices are set before the call, which takes only the volumes as arguments. They are
    // static, so these values outlive the test.
    zorvControl::m_registration_matrix = stored(kIdentity);
    zorvControl::m_registration_matrix_inv = stored(kIdentity);
    zorvCoregistrationForms::setSharedRegisterData(reference, floating);
    EXPECT_EQ(zorvControl::m_ref_volume_id, reference.id);
    EXPECT_EQ(zorvControl::m_float_volume_id, floating.id);
    EXPECT_FLOAT_EQ(zorvControl::m_reg_ref_scale[0], 1.0f);
    EXPECT_FLOAT_EQ(zorvControl::m_reg_ref_scale[2], 1.0f);
    // The forward and inverse forms have to cancel out, even though the two volumes differ in
    // dimensions and spacing.
    const Matrix product = zorvControl::m_new_registrationMatrix3D * zorvControl::m_new_inv_registrationMatrix3D;
    EXPECT_EQ(product, Matrix());
}

} // namespace
