/*
 * Checks that turning a volume to LPS order changes how it is stored but not where its voxels lie
 * in the patient. Most tests build a small volume whose voxel values spell their own indices,
 * reorient it and compare it with expected numbers or with an untouched twin. The comparison goes
 * through positionOf, which combines origin, spacing and direction cosines, so an error in one of
 * them or in the moved voxels shows up as a missing position or a wrong value. The logged code and
 * name tell which permutation was chosen.
 */
#include "zorvReorientImageVolumeToLPS.h"
#include "LogCapture.h"
#include "zorvAcquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

// Direction cosines in LPS of the steps along x, y and z of the stored volume, each a unit vector.
struct Axes {
    double row[3];
    double column[3];
    double normal[3];
};

// How a volume's voxels are stored: bits allocated and samples per pixel.
struct Format {
    unsigned bits;
    unsigned samples;
};

const Format GREY16{16, 1};

// A volume whose voxel at (x, y, z) holds 100 z + 10 y + x in its first
// sample and 40 more in each further one, with spacing (1, 2, 3) and origin
// (10, 20, 30).
std::unique_ptr<zorvAcquisition> numbered(unsigned nx, unsigned ny, unsigned nz, const Axes& axes,
                                          Format format = GREY16)
{
    auto record = std::make_unique<zorvAcquisition>();
    const unsigned short dims[3] = {static_cast<unsigned short>(nx), static_cast<unsigned short>(ny),
                                    static_cast<unsigned short>(nz)};
    // The record's direction matrix takes the axis as its first index and the patient coordinate
    // as its second.
    const double* rows[3] = {axes.row, axes.column, axes.normal};
    for (unsigned short i = 0; i < 3; ++i) {
        record->setDimensions(i, dims[i]);
        record->setPixelSpacing(i, i + 1.0);
        record->setOrigin(i, 10.0 * (i + 1));
        for (unsigned short c = 0; c < 3; ++c)
            record->setDirCos(i, c, rows[i][c]);
    }
    record->setBitsAllocated(static_cast<unsigned short>(format.bits));
    record->setSamplesPerPixel(static_cast<unsigned short>(format.samples));
    const std::size_t width = format.bits / 8;
    const std::size_t count = std::size_t(nx) * ny * nz * format.samples;
    auto* voxels = new char[count * width];
    std::size_t at = 0;
    for (unsigned z = 0; z < nz; ++z)
        for (unsigned y = 0; y < ny; ++y)
            for (unsigned x = 0; x < nx; ++x)
                for (unsigned s = 0; s < format.samples; ++s, at += width) {
                    // In the 4 x 3 x 2 volumes used with colour the largest value is 100 + 20 + 3
                    // + 80 = 203, which still fits in 8 bits. Within one sample no two voxels
                    // share a value there, so a misplaced voxel is noticed.
                    const std::uint16_t value = static_cast<std::uint16_t>(100 * z + 10 * y + x + 40 * s);
                    // With a width of 1 this copies the first byte of the value, which is its low
                    // byte on a little-endian machine.
                    std::memcpy(voxels + at, &value, width);
                }
    record->setImageBuffer(voxels);
    record->setImageBufferLength(static_cast<std::uint32_t>(count * width));
    return record;
}

// Reads by the record's current dimensions, so it works before and after a reorientation. In a
// grey 3 x 2 x 2 volume, voxel (2, 1, 1) is at (1 * 2 + 1) * 3 + 2 = 11 and holds 112.
std::uint16_t voxel(const zorvAcquisition& r, unsigned x, unsigned y, unsigned z, unsigned sample = 0)
{
    const std::size_t width = r.getBitsAllocated() / 8;
    // A record that gives 0 samples per pixel is read as having one.
    const std::size_t samples = std::max<std::size_t>(1, r.getSamplesPerPixel());
    const std::size_t index = ((std::size_t(z) * r.getDimensions(1) + y) * r.getDimensions(0) + x) * samples + sample;
    // Starts at zero because an 8-bit sample fills just one of the two bytes.
    std::uint16_t value = 0;
    std::memcpy(&value, r.getImageBuffer() + index * width, width);
    return value;
}

// Changes the record in place and returns what was logged meanwhile, from which the tests read the
// code, the name and the new geometry.
std::string reorient(zorvAcquisition& record)
{
    const LogCapture out("zorv.acquisition.record");
    EXPECT_TRUE(zorvReorientImageVolumeToLPS::reorient(&record));
    return out.text();
}

// Patient position of voxel (x, y, z) as the record describes it.
std::array<double, 3> positionOf(const zorvAcquisition& r, unsigned x, unsigned y, unsigned z)
{
    std::array<double, 3> p;
    const unsigned index[3] = {x, y, z};
    for (unsigned short c = 0; c < 3; ++c) {
        p[c] = r.getOrigin(c);
        for (unsigned short a = 0; a < 3; ++a)
            p[c] += index[a] * r.getPixelSpacing(a) * r.getDirCos(a, c);
    }
    return p;
}

TEST(zorvReorientImageVolumeToLPSTest, LpsVolumeIsLeftAlone)
{
    auto r = numbered(3, 2, 2, Axes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(reorient(*r), "Reorient the samples in LPS-reference ...\ncode = 6\n");
    EXPECT_EQ(voxel(*r, 2, 1, 1), 112);
    EXPECT_EQ(r->getOrigin(0), 10.0);
}

// Each case: the orientation, the expected code and name line, the new
// dimensions, and which old voxel the new first and last voxel hold.
struct Case {
    const char* label;
    Axes axes;
    // The codes in these tests fit two bits per stored axis, the first one highest, with L as 0, P
    // as 1 and S as 2: PSL gives 1 * 16 + 2 * 4 + 0 = 24, and LPS gives 0 + 4 + 2 = 6.
    int code;
    // Empty where no name line is to be looked for, as in the cases already in LPS order.
    const char* name;
    unsigned dims[3];
};

// GoogleTest finds this by the type's namespace and prints the label in place of the struct's raw
// bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

class ReorientCase : public testing::TestWithParam<std::tuple<Case, Format>> {};

// Whatever the orientation, every voxel keeps its patient position, all its
// samples together (a colour voxel's red, green and blue): that is what the
// reversals, the permutation and the moved origin preserve together.
TEST_P(ReorientCase, VoxelsKeepTheirPatientPositions)
{
    const Case& c = std::get<0>(GetParam());
    const Format format = std::get<1>(GetParam());
    // Two equal volumes are built because the reorientation overwrites its input; the first keeps
    // the old positions and values.
    auto before = numbered(4, 3, 2, c.axes, format);
    auto after = numbered(4, 3, 2, c.axes, format);
    const std::string out = reorient(*after);
    EXPECT_NE(out.find("code = " + std::to_string(c.code) + "\n"), std::string::npos) << out;
    if (*c.name) {
        EXPECT_NE(out.find(std::string("\n") + c.name + "\n"), std::string::npos) << out;
    }
    // The dimensions move with their axes: in the sagittal case the old z, y and x run along L, S
    // and P, so 4 x 3 x 2 becomes 2 x 4 x 3.
    for (unsigned short i = 0; i < 3; ++i)
        EXPECT_EQ(after->getDimensions(i), c.dims[i]) << i;
    // Rows end dominated by their own axis, positive.
    for (unsigned short i = 0; i < 3; ++i)
        EXPECT_GT(after->getDirCos(i, i), 0.5) << i;
    for (unsigned z = 0; z < 2; ++z)
        for (unsigned y = 0; y < 3; ++y)
            for (unsigned x = 0; x < 4; ++x) {
                const auto p = positionOf(*before, x, y, z);
                // Find the voxel of the reoriented record at that position.
                bool found = false;
                // A plain search over the new volume, at most 24 voxels for each of the 24 old
                // ones, avoids repeating the permutation logic under test. The loops end at the
                // first match.
                for (unsigned k = 0; k < after->getDimensions(2) && !found; ++k)
                    for (unsigned j = 0; j < after->getDimensions(1) && !found; ++j)
                        for (unsigned i = 0; i < after->getDimensions(0) && !found; ++i) {
                            const auto q = positionOf(*after, i, j, k);
                            // Neighbouring voxels are at least 1 apart, so this margin absorbs
                            // rounding without matching the wrong one.
                            if (std::abs(q[0] - p[0]) < 1e-6 && std::abs(q[1] - p[1]) < 1e-6 &&
                                std::abs(q[2] - p[2]) < 1e-6) {
                                found = true;
                                for (unsigned s = 0; s < format.samples; ++s)
                                    EXPECT_EQ(voxel(*after, i, j, k, s), voxel(*before, x, y, z, s))
                                        << x << "," << y << "," << z << " sample " << s;
                            }
                        }
                // Reached for each old voxel, so one that was lost or given a wrong position fails
                // here even though no value was compared.
                EXPECT_TRUE(found) << x << "," << y << "," << z;
            }
}

// Eight orientations times three storage formats make 24 tests. The mirrored ones need reversals,
// and the flipped ones need a permutation as well.
INSTANTIATE_TEST_SUITE_P(
    Orientations, ReorientCase,
    testing::Combine(testing::Values(Case{"axial", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 6, "", {4, 3, 2}},
                                     Case{"axial mirrored in x", {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, 6, "", {4, 3, 2}},
                                     Case{"coronal", {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 9, "LSP", {4, 2, 3}},
                                     Case{"sagittal", {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}}, 24, "PSL", {2, 4, 3}},
                                     Case{"rows posterior", {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, 18, "PLS", {3, 4, 2}},
                                     Case{"all flipped", {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, 18, "PLS", {3, 4, 2}},
                                     Case{"normal first", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 33, "SLP", {3, 2, 4}},
                                     Case{"reversed", {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, 36, "SPL", {2, 3, 4}}),
                     testing::Values(GREY16, Format{8, 3}, Format{16, 3})),
    [](const testing::TestParamInfo<std::tuple<Case, Format>>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so spaces are
        // replaced; the format is added to keep the names distinct, as in
        // axial_mirrored_in_x_8_bit_rgb.
        std::string name = std::get<0>(info.param).label;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        const Format format = std::get<1>(info.param);
        return name + "_" + std::to_string(format.bits) + (format.samples == 3 ? "_bit_rgb" : "_bit_grey");
    });

TEST(zorvReorientImageVolumeToLPSTest, SagittalExampleGivesPslAndIdentityRows)
{
    auto r = numbered(4, 3, 2, Axes{{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}});
    const std::string out = reorient(*r);
    // The old spacings (1, 2, 3) follow their axes: L was z with 3, P was x with 1 and S was y
    // with 2. The rows become the identity once the two negative axes are reversed.
    EXPECT_NE(out.find("code = 24\nPSL\nreorientX: (1,0,0)\nreorientY: (0,1,0)\nreorientZ: (0,0,1)\n"
                       "reorientSpacings: (3,1,2)\nreorientDims: (2,4,3)\n"),
              std::string::npos)
        << out;
}

TEST(zorvReorientImageVolumeToLPSTest, FlipMovesTheOriginToTheNewFirstVoxel)
{
    // Rows (-1, 0, 0) and (0, 1, 0): x and z are reversed.
    auto r = numbered(4, 3, 2, Axes{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
    reorient(*r);
    // The new first voxel is the old last one along each reversed axis: three steps of 1 back in x
    // give 7, one step of 3 back in z gives 27, and y stays. It is the old voxel (3, 0, 1), whose
    // value is 103.
    EXPECT_DOUBLE_EQ(r->getOrigin(0), 10.0 - 3 * 1.0);
    EXPECT_DOUBLE_EQ(r->getOrigin(1), 20.0);
    EXPECT_DOUBLE_EQ(r->getOrigin(2), 30.0 - 1 * 3.0);
    EXPECT_EQ(voxel(*r, 0, 0, 0), 103);
}

// One line of four voxels with the x axis negative. The samples per pixel are left unset here, so
// reversing must also work on a record that never had them given.
TEST(zorvReorientImageVolumeToLPSTest, EightBitLinesReverseVoxelByVoxel)
{
    zorvAcquisition r;
    r.setDimensions(0, 4);
    r.setDimensions(1, 1);
    r.setDimensions(2, 1);
    r.setBitsAllocated(8);
    r.setDirCos(0, 0, -1);
    r.setDirCos(1, 1, 1);
    r.setDirCos(2, 2, 1);
    r.setImageBuffer(new char[4]{'a', 'b', 'c', 'd'});
    r.setImageBufferLength(4);
    reorient(r);
    EXPECT_EQ(std::string(r.getImageBuffer(), 4), "dcba");
}

TEST(zorvReorientImageVolumeToLPSTest, TiesGoToZAndUnknownCodesKeepAConsistentRecord)
{
    // An in-plane rotation by 45 degrees: rows 0 and 1 tie between x and y,
    // so both go to z (code 42), which no permutation handles.
    const double s = 0.7071067811865476;
    auto r = numbered(4, 3, 2, Axes{{s, s, 0}, {-s, s, 0}, {0, 0, 1}});
    auto before = numbered(4, 3, 2, Axes{{s, s, 0}, {-s, s, 0}, {0, 0, 1}});
    const std::string out = reorient(*r);
    // With S as 2 in each of the three places the code is 2 * 16 + 2 * 4 + 2 = 42.
    EXPECT_NE(out.find("code = 42\n"), std::string::npos) << out;
    // Comparing equal indices in both records shows that a line of voxels stayed in place, with
    // the geometry still describing it. The margin is for rounding in the 45 degree cosines.
    for (unsigned x = 0; x < 4; ++x) {
        const auto p = positionOf(*before, x, 1, 1);
        const auto q = positionOf(*r, x, 1, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], q[c], 1e-9);
        EXPECT_EQ(voxel(*r, x, 1, 1), voxel(*before, x, 1, 1));
    }
}

} // namespace
