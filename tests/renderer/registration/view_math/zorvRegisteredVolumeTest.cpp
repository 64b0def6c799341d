/*
 * Checks that resampling puts a floating volume's values on a reference volume's grid. The helpers
 * build two volumes of equal dimensions but different spacing, origin and orientation, and the
 * tests pass a matrix from reference indices to floating ones. Results are compared as raw 16-bit
 * words, so the stored values must come through without the rescale slope or intercept being
 * applied.
 */
#include "zorvRegisteredVolume.h"
#include "zorvAcquisition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A floating volume of 4 x 3 x 2 voxels of 16 bits, voxel n holding
// 100 n, with a slope and intercept of its own.
std::unique_ptr<zorvAcquisition> floatingVolume()
{
    auto v = std::make_unique<zorvAcquisition>();
    const unsigned short dims[3] = {4, 3, 2};
    for (unsigned short axis = 0; axis < 3; ++axis) {
        v->setDimensions(axis, dims[axis]);
        v->setPixelSpacing(axis, 2.0);
        v->setDirCos(axis, axis, 1.0);
    }
    v->setSamplesPerPixel(1);
    v->setBitsAllocated(16);
    // The largest voxel is 100 x 23 = 2300, which fits in the 12 stored bits.
    v->setBitsStored(12);
    v->setHighBit(11);
    v->setRescaleSlope(0.5f);
    v->setRescaleIntercept(-10.0f);
    auto* words = new std::uint16_t[24];
    for (int n = 0; n < 24; ++n)
        words[n] = static_cast<std::uint16_t>(100 * n);
    v->setImageBuffer(reinterpret_cast<char*>(words));
    // The length is in bytes: 24 voxels of 2 bytes.
    v->setImageBufferLength(48);
    return v;
}

// A reference of the floating volume's size placed elsewhere, turned.
std::unique_ptr<zorvAcquisition> referenceVolume()
{
    auto v = std::make_unique<zorvAcquisition>();
    const unsigned short dims[3] = {4, 3, 2};
    const double spacing[3] = {0.75, 1.25, 3.0};
    // A quarter turn about z, so direction cosines taken from the floating volume, which is
    // unturned, would be noticed.
    const double rows[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (unsigned short axis = 0; axis < 3; ++axis) {
        v->setDimensions(axis, dims[axis]);
        v->setPixelSpacing(axis, spacing[axis]);
        v->setOrigin(axis, 10.0 * (axis + 1));
        for (unsigned short c = 0; c < 3; ++c)
            v->setDirCos(axis, c, rows[axis][c]);
    }
    return v;
}

std::vector<std::uint16_t> voxels(const zorvAcquisition& v)
{
    // Halving the byte length gives the number of 16-bit voxels, so this helper suits only volumes
    // of that depth.
    std::vector<std::uint16_t> out(v.getImageBufferLength() / 2);
    std::memcpy(out.data(), v.getImageBuffer(), v.getImageBufferLength());
    return out;
}

TEST(RegisteredVolumeTest, CarriesTheReferencesGridAndTheFloatingValues)
{
    const auto reference = referenceVolume();
    const auto floating = floatingVolume();
    // The matrix works on indices, so the identity pairs voxel n with voxel n although the two
    // grids lie apart in space.
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const auto registered = zorvRegisteredVolume::resample(*reference, *floating, identity);
    for (unsigned short axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(registered->getDimensions(axis), reference->getDimensions(axis));
        EXPECT_EQ(registered->getPixelSpacing(axis), reference->getPixelSpacing(axis));
        EXPECT_EQ(registered->getOrigin(axis), reference->getOrigin(axis));
        for (unsigned short c = 0; c < 3; ++c)
            EXPECT_EQ(registered->getDirCos(axis, c), reference->getDirCos(axis, c));
    }
    EXPECT_EQ(registered->getBitsAllocated(), 16);
    // Geometry comes from the reference, but slope and intercept have to follow the floating
    // volume, because they give its stored values their meaning.
    EXPECT_EQ(registered->getRescaleSlope(), 0.5f);
    EXPECT_EQ(registered->getRescaleIntercept(), -10.0f);
    EXPECT_EQ(voxels(*registered), voxels(*floating)) << "the identity keeps every voxel";
}

// The inverse matrix takes reference indices to floating ones: a shift of
// whole voxels moves the values, one of half a voxel averages neighbours,
// and what falls outside the floating volume reads as zero.
TEST(RegisteredVolumeTest, SamplesTheFloatingVolumeTrilinearlyWithAZeroBorder)
{
    const auto reference = referenceVolume();
    const auto floating = floatingVolume();
    // The first floating row holds 0, 100, 200, 300. At half a voxel, the last sample lies between
    // 300 and the zero border, giving 150. At a quarter back, x = 1 samples 0.75, giving 75. One
    // voxel back along y puts the whole first row outside, so it is all zero.
    const struct {
        const char* name;
        double dx;
        double dy;
        std::vector<std::uint16_t> firstRow;
    } cases[] = {
        {"one voxel along x", 1.0, 0.0, {100, 200, 300, 0}},
        {"half a voxel along x", 0.5, 0.0, {50, 150, 250, 150}},
        {"one voxel back along y", 0.0, -1.0, {0, 0, 0, 0}},
        {"a quarter voxel back along x", -0.25, 0.0, {0, 75, 175, 275}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double inverse[4][4] = {{1, 0, 0, c.dx}, {0, 1, 0, c.dy}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        // The voxels are copied out before the temporary volume is destroyed at the end of this
        // statement.
        const std::vector<std::uint16_t> out = voxels(*zorvRegisteredVolume::resample(*reference, *floating, inverse));
        ASSERT_EQ(out.size(), 24u);
        EXPECT_EQ(std::vector<std::uint16_t>(out.begin(), out.begin() + 4), c.firstRow);
    }
}

TEST(RegisteredVolumeTest, RefusesAColourFloatingVolume)
{
    const auto reference = referenceVolume();
    const auto floating = floatingVolume();
    // The sample count is the only change from the volume the other tests resample, so the refusal
    // is due to it.
    floating->setSamplesPerPixel(3);
    const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_THROW(zorvRegisteredVolume::resample(*reference, *floating, identity), std::invalid_argument);
}

} // namespace
