#include "ScratchDirectory.h"
#include "TestListener.h"
#include "TestVolume.h"
#include "zorvRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const double pi = 3.141592653589793;

struct Result {
    double forward[4][4];
    double inverse[4][4];
    int reports;
};

Result registerPair(TestVolume& reference, TestVolume& floating, int cancelAtReport)
{
    const ScratchDirectory scratch(ScratchDirectory::WorkingDirectory::Enter);
    ImgFormat r = reference.format();
    ImgFormat f = floating.format();
    Result result;
    TestListener listener(cancelAtReport);
    zorvRegistration().registering(&r, &f, result.forward, result.inverse, &listener);
    result.reports = listener.reports();
    return result;
}

std::string describe(const TestVolume& volume)
{
    std::string text;
    for (int k = 0; k < 3; ++k) {
        text += "(";
        for (int j = 0; j < 3; ++j)
            text += std::to_string(int(std::lround(volume.dirCos[k][j] * 100))) + (j < 2 ? "," : ")");
    }
    return text;
}

// The same object acquired with its axes in any order and any direction:
// floating axis k runs along reference axis order[k], reversed or not, with
// that axis's voxel count and spacing, so every floating voxel sits exactly
// on a reference voxel.
class SignedAxisPermutation : public testing::TestWithParam<int> {
protected:
    TestVolume permutedFloating(const TestVolume& reference) const
    {
        int order[3] = {0, 1, 2};
        for (int i = 0; i < GetParam() / 8; ++i)
            std::next_permutation(order, order + 3);
        const int signs = GetParam() % 8;
        TestVolume floating(reference.dims[order[0]], reference.dims[order[1]], reference.dims[order[2]],
                            reference.spacing[order[0]], reference.spacing[order[1]], reference.spacing[order[2]]);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                floating.dirCos[k][j] = j == order[k] ? ((signs >> k) & 1 ? -1.0 : 1.0) : 0.0;
        samplePhantom(floating);
        return floating;
    }

    // Mismatch of the registration cancelled at the given report (0: the
    // finished one), with the floating orientation in the message.
    MatrixError registered(int cancelAtReport, std::string& orientation) const
    {
        TestVolume reference = phantomReference();
        TestVolume floating = permutedFloating(reference);
        orientation = describe(floating);
        const Result result = registerPair(reference, floating, cancelAtReport);
        return matrixError(result.forward, phantomTruth(floating, reference), floating, reference.spacing);
    }
};

// The first evaluation is made before the optimizer moves: the
// pre-alignment alone must already put every voxel in its place.
TEST_P(SignedAxisPermutation, IsAlignedByThePreAlignment)
{
    std::string orientation;
    EXPECT_LT(registered(1, orientation).max, 1e-6) << orientation;
}

INSTANTIATE_TEST_SUITE_P(Orientation, SignedAxisPermutation, testing::Range(0, 48));

// A whole registration of a few of them: the optimizer works on the permuted
// and mirrored floating image, which the result matrix must describe. The
// phantom is small for 256 grey levels, so the optimum of its mutual
// information may lie a fraction of a voxel away: within one voxel of the
// finest reference axis is aligned.
class RegisteredAxisPermutation : public SignedAxisPermutation {};

TEST_P(RegisteredAxisPermutation, StaysAligned)
{
    std::string orientation;
    const MatrixError after = registered(0, orientation);
    EXPECT_LT(after.max, 1.0) << orientation;
    EXPECT_LT(after.mean, 0.4) << orientation;
}

// Rows and columns exchanged with opposite signs; a three-cycle with two
// axes reversed; all three axes reversed in reverse order.
INSTANTIATE_TEST_SUITE_P(Orientation, RegisteredAxisPermutation, testing::Values(18, 29, 47));

struct Turn {
    const char* name;
    double degrees[3]; // about x, y and z, applied in that order
    int swapRowsAndColumns;
};

std::array<std::array<double, 3>, 3> rotation(const double degrees[3])
{
    std::array<std::array<double, 3>, 3> out{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int axis = 0; axis < 3; ++axis) {
        const double c = std::cos(degrees[axis] * pi / 180), s = std::sin(degrees[axis] * pi / 180);
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        std::array<std::array<double, 3>, 3> turned = out;
        for (int j = 0; j < 3; ++j) {
            turned[a][j] = c * out[a][j] - s * out[b][j];
            turned[b][j] = s * out[a][j] + c * out[b][j];
        }
        out = turned;
    }
    return out;
}

class ObliqueAcquisition : public testing::TestWithParam<Turn> {};

// An oblique floating acquisition: its axes turned away from the patient
// axes, sampled from the same object. The pre-alignment carries exactly that
// turn (and no more), and the registration keeps it.
TEST_P(ObliqueAcquisition, IsTurnedByThePreAlignment)
{
    const Turn& turn = GetParam();
    TestVolume reference = phantomReference();
    TestVolume floating(40, 38, 34, 1.1, 1.2, 1.3);
    const auto turned = rotation(turn.degrees);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            floating.dirCos[k][j] = turned[j][k];
    if (turn.swapRowsAndColumns)
        std::swap(floating.dirCos[0], floating.dirCos[1]);
    samplePhantom(floating);
    const Matrix4 truth = phantomTruth(floating, reference);

    const Result start = registerPair(reference, floating, 1);
    // The rotation part in physical units: reference millimetres per floating
    // millimetre. Sampling moves the centroids a little; the turn must match.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(start.forward[i][j] * reference.spacing[i] / floating.spacing[j],
                        truth[i][j] * reference.spacing[i] / floating.spacing[j], 1e-9)
                << i << " " << j;

    const Result finished = registerPair(reference, floating, 0);
    const MatrixError after = matrixError(finished.forward, truth, floating, reference.spacing);
    EXPECT_LT(after.max, 1.0);
    EXPECT_LT(after.mean, 0.4);
}

const Turn turns[] = {
    {"ten_degrees_about_z", {0, 0, 10}, 0},
    {"about_every_axis", {8, -6, 12}, 0},
    {"rows_and_columns_exchanged_and_turned", {5, 0, -15}, 1},
};

INSTANTIATE_TEST_SUITE_P(Orientation, ObliqueAcquisition, testing::ValuesIn(turns),
                         [](const testing::TestParamInfo<Turn>& info) { return std::string(info.param.name); });

} // namespace
