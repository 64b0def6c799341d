/*
 * Checks how floating image axes are matched to reference axes and which of them are mirrored.
 * Axes come as direction cosines, one row per image axis. The first suite compares the permutation
 * and flip letters with a table; the second builds all 48 signed permutations and expects the
 * aligned rows to equal the reference. The other tests cover the tie at 45 degrees and the
 * reordering of spacings and voxel indices.
 */
#include "FloatingAxisAlignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct DirCos {
    double m[3][3];
};

const DirCos identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// A sagittal acquisition: rows along P, columns along -S, slices along -L.
const DirCos sagittal = {{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}};

// Row 0 is x turned towards y, row 1 is y turned towards -x. At 50 degrees they are about (0.64,
// 0.77, 0) and (-0.77, 0.64, 0): floating y lies closest to reference x but points against it,
// hence "yxz" with flip "x".
DirCos rotatedAboutZ(double degrees)
{
    const double a = degrees * 3.141592653589793 / 180.0;
    return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

struct Case {
    const char* name;
    DirCos reference;
    DirCos floating;
    // Letter l names the floating axis that becomes aligned axis l; the flips name axes after the
    // reordering, not floating ones.
    const char* permutation;
    const char* flips;
};

const Case cases[] = {
    {"equal", identity, identity, "xyz", ""},
    {"equal and not along the patient axes", sagittal, sagittal, "xyz", ""},
    {"rows reversed", identity, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "xyz", "x"},
    {"rows and columns exchanged", identity, {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, "yxz", ""},
    {"slightly oblique", identity, rotatedAboutZ(10), "xyz", ""},
    {"turned past halfway", identity, rotatedAboutZ(50), "yxz", "x"},
    // Rows and columns exchanged with opposite signs; a rule that matches
    // image axes through their most aligned patient axis gets these wrong.
    {"exchanged with opposite signs", identity, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, "yxz", "y"},
    {"three cycle", identity, {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, "yzx", ""},
};

class AlignmentCase : public testing::TestWithParam<Case> {};

TEST_P(AlignmentCase, PermutesAndMirrorsAsExpected)
{
    const Case& c = GetParam();
    const FloatingAxisAlignment alignment(c.reference.m, c.floating.m);
    EXPECT_EQ(alignment.permutation(), c.permutation);
    EXPECT_EQ(alignment.flips(), c.flips);
}

INSTANTIATE_TEST_SUITE_P(FloatingAxisAlignment, AlignmentCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, so the spaces must go.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Every signed permutation of the reference axes, as a floating volume's
// axes, is undone exactly.
class SignedPermutation : public testing::TestWithParam<int> {};

TEST_P(SignedPermutation, AlignedAxesFollowTheReference)
{
    // The parameter packs an order and three signs: 13 / 8 = 1 step gives the order 0, 2, 1, and
    // 13 % 8 = 5 negates rows 0 and 2.
    int order[3] = {0, 1, 2};
    for (int i = 0; i < GetParam() / 8; ++i)
        std::next_permutation(order, order + 3);
    const int signs = GetParam() % 8;
    for (const DirCos& reference : {identity, sagittal}) {
        DirCos floating;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                floating.m[k][j] = ((signs >> k) & 1 ? -1.0 : 1.0) * reference.m[order[k]][j];
        const FloatingAxisAlignment alignment(reference.m, floating.m);
        // The entries are just 0, 1 and -1, so exact comparison works; a -0.0 left by a sign
        // change still equals 0.0.
        double aligned[3][3];
        alignment.alignDirCos(floating.m, aligned);
        for (int l = 0; l < 3; ++l)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(aligned[l][j], reference.m[l][j]) << alignment.permutation() << " " << alignment.flips();
    }
}

INSTANTIATE_TEST_SUITE_P(FloatingAxisAlignment, SignedPermutation, testing::Range(0, 48));

TEST(FloatingAxisAlignment, AxesHalfwayBetweenStillGiveAPermutation)
{
    const DirCos floating = rotatedAboutZ(45);
    const FloatingAxisAlignment alignment(identity.m, floating.m);
    // cos 45 and sin 45 are practically equal, so either pairing is accepted; sorting the letters
    // checks only that no axis is used twice.
    std::string letters = alignment.permutation();
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(letters, "xyz");
}

TEST(FloatingAxisAlignment, ReordersPerAxisValuesAndMirrorsIndices)
{
    // Floating x runs along reference -y, floating y along reference x.
    const DirCos floating = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const FloatingAxisAlignment alignment(identity.m, floating.m);
    const double spacing[3] = {0.5, 2.0, 3.0};
    double aligned[3];
    alignment.alignPerAxis(spacing, aligned);
    EXPECT_EQ(aligned[0], 2.0);
    EXPECT_EQ(aligned[1], 0.5);
    EXPECT_EQ(aligned[2], 3.0);

    const std::uint16_t dims[3] = {10, 20, 30};
    const double index[3] = {1.0, 4.0, 7.0};
    // dims is in floating order like the index, so the mirroring takes the length 10 of floating
    // x, not the 20 of floating y.
    alignment.alignIndex(index, dims, aligned);
    EXPECT_EQ(aligned[0], 4.0);
    EXPECT_EQ(aligned[1], 8.0); // 10 - 1 - 1, mirrored along the new y
    EXPECT_EQ(aligned[2], 7.0);
}

} // namespace
