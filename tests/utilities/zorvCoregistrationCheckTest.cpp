/*
 * Checks which 4x4 co-registration matrices are adopted and what reason is given for refusing
 * others. The check takes sixteen floats in stored rows and answers with a text, empty when the
 * matrix can be adopted. One test walks a table of cases, one passes a matrix and its vmath
 * inverse through the same check, and one pins the exact wording of three refusals.
 */
#include "zorvCoregistrationCheck.h"
#include "vmath.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// A rigid turn of a few degrees about x and z onto voxels of 0.5 x 0.5 x 1.5,
// as a matrix file writes it (six significant digits): its inverse taken in
// single precision ends its last row in 0.99999994.
const float kOblique[16] = {0.498097f, -0.043412f, 0.0113942f, 4.0f, 0.0435779f, 0.496202f, -0.130236f, -3.0f,
                            0.0f,      0.0435779f, 1.49429f,   2.0f, 0.0f,       0.0f,      0.0f,       1.0f};

// Stored rows, element 4 x row + column.
struct Case {
    const char* what;
    float stored[16];
    bool adoptable;
};

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const Case kCases[] = {
    {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true},
    {"rigid with shift", {0, -1, 0, 5, 1, 0, 0, -3, 0, 0, 1, 2, 0, 0, 0, 1}, true},
    {"spacing ratios", {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.55f, 0, 0, 0, 0, 1}, true},
    {"a small voxel onto a slab", {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 1}, true},
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"flat along z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
    {"two equal rows", {1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    {"not a number", {kNan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    {"infinite shift", {1, 0, 0, kInf, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    {"projective last row", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, 1}, false},
    {"transposed: the shift in the last row", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1}, false},
    {"scaled by 0.009", {0.009f, 0, 0, 0, 0, 0.009f, 0, 0, 0, 0, 0.009f, 0, 0, 0, 0, 1}, false},
    {"nearly singular", {1, 0, 0, 0, 0, 1e-12f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, false},
    {"enlarged 200 times: its inverse is nearly singular",
     {200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1},
     false},
    {"overflows in float", {1e30f, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1e30f, 0, 0, 0, 0, 1}, false},
};

TEST(zorvCoregistrationCheck, AdoptsAffineMatricesWithAUsableInverseOnly)
{
    for (const Case& c : kCases) {
        const std::string reason = zorvCoregistrationCheck::refusal(c.stored);
        EXPECT_EQ(reason.empty(), c.adoptable) << c.what << ": " << reason;
    }
}

// The registration views adopt a loaded matrix with the inverse they take
// themselves; both must pass.
TEST(zorvCoregistrationCheck, AMatrixAndItsSinglePrecisionInverseAreBothAdopted)
{
    vmath::Matrix4<float> m;
    // vmath stores columns, so these rows load as the transpose. The inverse of a transpose is the
    // transpose of the inverse, so the result is in stored rows again and can go straight to the
    // check.
    std::copy(kOblique, kOblique + 16, &m.data[0]);
    const vmath::Matrix4<float> inverse = m.inverse();
    // Were the corner exactly 1, the test would pass without showing that the last-row check
    // tolerates rounding.
    ASSERT_NE(inverse.data[15], 1.0f) << "the rounding this case is about";
    EXPECT_EQ(zorvCoregistrationCheck::refusal(&m.data[0]), "");
    EXPECT_EQ(zorvCoregistrationCheck::refusal(&inverse.data[0]), "");
}

TEST(zorvCoregistrationCheck, TheReasonNamesWhatIsWrong)
{
    const float transposed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1};
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // A determinant over this matrix would be NaN too, so the expected text also pins that the
    // finite check speaks before the inverse check.
    const float notANumber[16] = {kNan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(zorvCoregistrationCheck::refusal(transposed),
              "the last row of the co-registration matrix is not 0 0 0 1");
    EXPECT_EQ(zorvCoregistrationCheck::refusal(flat), "the co-registration matrix has no usable inverse");
    EXPECT_EQ(zorvCoregistrationCheck::refusal(notANumber),
              "the co-registration matrix holds a value that is not a finite number");
}

} // namespace
