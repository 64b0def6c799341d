/*
 * Checks how voxels are zeroed in a volume's working copy from a map of line depths. Each test
 * builds a Volume whose voxels all start nonzero, hands its format to Clearing::clear with a depth
 * map and a pass, and then asks cleared() which voxels became zero. The verdicts rest on the
 * working buffer; the source buffer serves only to show that describe made a separate, equal copy.
 */
#include "zorvBackgroundClearing.h"
#include "LogCapture.h"
#include "zorvAcquisition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clearing = zorvBackgroundClearing;

// A volume of nx x ny x nz voxels, every one of them 1, and its engine record.
struct Volume {
    // The bit depth must be a whole number of bytes, because bits / 8 is both the voxel width and
    // the stride of the fill loop.
    Volume(unsigned short nx, unsigned short ny, unsigned short nz, int bits)
    {
        const std::size_t bytes = static_cast<std::size_t>(nx) * ny * nz * (bits / 8);
        record.setBitsAllocated(static_cast<unsigned short>(bits));
        const unsigned short dims[3] = {nx, ny, nz};
        for (unsigned short axis = 0; axis < 3; ++axis) {
            record.setDimensions(axis, dims[axis]);
            record.setPixelSpacing(axis, 1.0);
        }
        char* voxels = new char[bytes];
        // Only the first byte of a voxel is set, so each voxel is nonzero whatever its width, and
        // a zero voxel later can only come from clearing.
        for (std::size_t i = 0; i < bytes; i += bits / 8) {
            std::memset(voxels + i, 0, bits / 8);
            voxels[i] = 1;
        }
        record.setImageBuffer(voxels);
        record.setImageBufferLength(static_cast<std::uint32_t>(bytes));
        // Comes last because the format is derived from the record's dimensions, bit depth and
        // buffer, which have to be set by then.
        format = Clearing::describe(record, working);
    }

    // A voxel counts as cleared only when all its bytes are zero. Rows run fastest, then slices:
    // in a 10 x 10 x 10 volume of 16 bits, voxel (7, 3, 0) has index 37 and occupies bytes 74 and
    // 75.
    bool cleared(int x, int y, int z) const
    {
        const std::size_t width = format.bitsAllocated / 8;
        const std::size_t index = (x + format.dimensions[0] * (y + static_cast<std::size_t>(format.dimensions[1]) * z));
        for (std::size_t b = 0; b < width; ++b) {
            if (format.workingBuffer[index * width + b] != 0) {
                return false;
            }
        }
        return true;
    }

    zorvAcquisition record;
    std::unique_ptr<unsigned char[]> working;
    ImgFormat format;
};

TEST(zorvBackgroundClearing, DescribesTheVolumeWithAFreshCopyOfItsVoxels)
{
    Volume v(4, 3, 2, 16);
    EXPECT_EQ(v.format.dimensions[0], 4);
    EXPECT_EQ(v.format.imageBufferLength, 4u * 3 * 2 * 2);
    EXPECT_EQ(v.format.imageBuffer, reinterpret_cast<unsigned char*>(v.record.getImageBuffer()));
    EXPECT_NE(v.format.workingBuffer, v.format.imageBuffer);
    EXPECT_EQ(std::memcmp(v.format.workingBuffer, v.format.imageBuffer, v.format.imageBufferLength), 0);
}

// Each pass clears, from its viewed side, the share of the line its depth
// gives: along z from the first slice (columns mirrored), along y from the
// last row (columns mirrored) or from the first row.
TEST(zorvBackgroundClearing, EachPassClearsFromItsViewedSide)
{
    const int n = 10;
    struct Case {
        Clearing::Pass pass;
        // The voxel of map column c, row r, k voxels into the line.
        int x, y, z;
        int c, r;
    };
    // Column 2 is mirrored to x = 10 - 1 - 2 = 7 in the first two passes and stays x = 2 in the
    // third. The map row is y along z, but z along y.
    const Case cases[] = {
        {Clearing::AlongZ, n - 1 - 2, 3, 0, 2, 3},
        {Clearing::AlongYFromLastRow, n - 1 - 2, n - 1, 3, 2, 3},
        {Clearing::AlongYFromFirstRow, 2, 0, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        Volume v(n, n, n, 16);
        std::vector<float> depth(static_cast<std::size_t>(n) * n, 0.0f);
        // A single nonzero depth selects one line; 0.5 of its 10 voxels gives the 5 expected
        // below.
        depth[static_cast<std::size_t>(c.r) * n + c.c] = 0.5f;
        Clearing::clear(v.format, depth, c.pass);
        int count = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    count += v.cleared(x, y, z);
        // Counting over the whole volume also shows that no other line was touched.
        EXPECT_EQ(count, 5);
        EXPECT_TRUE(v.cleared(c.x, c.y, c.z));
    }
}

TEST(zorvBackgroundClearing, DepthsGiveTheShareOfTheLineAndTooDeepIsReportedAndClamped)
{
    // The share is cut down to whole voxels: 0.999 of 100 clears 99. A depth of 1.5 gives 150,
    // which is logged and then limited to the 100 voxels of the line, while a negative depth
    // clears nothing and logs nothing.
    const struct {
        float depth;
        int cleared;
        bool reported;
    } cases[] = {{0.0f, 0, false},   {0.5f, 50, false}, {0.999f, 99, false},
                 {1.0f, 100, false}, {1.5f, 100, true}, {-0.2f, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        Volume v(1, 1, 100, 16);
        const LogCapture captured("zorv.renderer.registration.view_math");
        Clearing::clear(v.format, {c.depth}, Clearing::AlongZ);
        int count = 0;
        for (int z = 0; z < 100; ++z) {
            count += v.cleared(0, 0, z);
        }
        EXPECT_EQ(count, c.cleared);
        EXPECT_EQ(captured.text().empty(), !c.reported) << captured.text();
        if (c.reported) {
            EXPECT_EQ(captured.text(), "0depthBuffer3D[0,0]:150\n");
        }
    }
}

TEST(zorvBackgroundClearing, AnEightBitVolumeClearsOneBytePerVoxel)
{
    Volume v(2, 2, 4, 8);
    EXPECT_EQ(v.format.imageBufferLength, 16u);
    // Map entry 0 is column 0, mirrored to x = 1, and half of 4 slices clears z = 0 and 1. Voxel
    // (0, 0, 0) belongs to column 1, whose depth is 0.
    Clearing::clear(v.format, {0.5f, 0.0f, 0.0f, 0.0f}, Clearing::AlongZ);
    EXPECT_TRUE(v.cleared(1, 0, 0));
    EXPECT_TRUE(v.cleared(1, 0, 1));
    EXPECT_FALSE(v.cleared(1, 0, 2));
    EXPECT_FALSE(v.cleared(0, 0, 0));
}

TEST(zorvBackgroundClearing, AMapOfTheWrongSizeClearsNothing)
{
    Volume v(3, 3, 3, 16);
    // A 3 x 3 face needs 9 depths and gets 2. Were the first one used, it would clear the line
    // through (2, 0, 0).
    Clearing::clear(v.format, {1.0f, 1.0f}, Clearing::AlongZ);
    EXPECT_FALSE(v.cleared(2, 0, 0));
}

} // namespace
