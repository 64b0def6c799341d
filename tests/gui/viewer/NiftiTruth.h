/*
 * Compares a volume held by the program with what nibabel reads from a NIfTI file. A Python script
 * is run on the file and leaves a text and a binary file beside it, which are loaded into one
 * record; the two expect functions then hold that record against the volume's geometry and voxels.
 * Voxels are matched by their linear index, so both sides must keep the same axis order.
 */
#ifndef ZORV_TEST_NIFTITRUTH_H
#define ZORV_TEST_NIFTITRUTH_H

#include "zorvAcquisition.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zorvtest {

// What nibabel read of a file (nifti_truth.py dump): its RAS+ affine, its
// shape and its true values, i fastest.
struct NiftiTruth {
    double affine[4][4];
    int shape[3];
    std::vector<double> values;
};

inline NiftiTruth nibabelRead(const QString& path)
{
    const std::string file = path.toStdString();
    const std::string command =
        "/usr/bin/python3 " + std::string(ZORV_SOURCE_DIR "/tests/acquisition/nifti/nifti_truth.py") + " dump " + file;
    // Zeroed from the start, so a failed script yields an empty shape and no values, and a later
    // voxel comparison stops at its size checks.
    NiftiTruth truth{};
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return truth;
    }
    std::ifstream text(file + ".truth");
    std::string word;
    // Each row opens with a word that is read and dropped before its four numbers; the shape line
    // below does too.
    for (auto& row : truth.affine) {
        text >> word;
        for (double& v : row)
            text >> v;
    }
    text >> word >> truth.shape[0] >> truth.shape[1] >> truth.shape[2];
    std::ifstream raw(file + ".f64", std::ios::binary);
    raw.seekg(0, std::ios::end);
    // The end position gives the count: 8000 bytes make 1000 doubles. The position must go back to
    // the start before the read.
    truth.values.resize(std::size_t(raw.tellg()) / sizeof(double));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(truth.values.data()), std::streamsize(truth.values.size() * sizeof(double)));
    return truth;
}

// The record's true value of voxel `at`, as its slope and intercept give it.
inline double trueValue(const zorvAcquisition& volume, std::size_t at)
{
    // Samples are taken as unsigned, and any depth other than 8 is read as 16 bits. A raw 100 with
    // slope 2 and intercept -1000 gives -800.
    const double raw = volume.getBitsAllocated() == 8
                           ? reinterpret_cast<const unsigned char*>(volume.getImageBuffer())[at]
                           : reinterpret_cast<const std::uint16_t*>(volume.getImageBuffer())[at];
    return raw * volume.getRescaleSlope() + volume.getRescaleIntercept();
}

// The record's LPS geometry as a RAS+ affine: x and y negated.
inline void expectAffineOf(const zorvAcquisition& volume, const NiftiTruth& truth)
{
    for (int r = 0; r < 3; ++r) {
        const double sign = r < 2 ? -1.0 : 1.0;
        for (int k = 0; k < 3; ++k) {
            // Column k is the direction of volume axis k times its spacing: 2 mm along patient x,
            // with cosines (1, 0, 0), puts -2 in row 0.
            EXPECT_NEAR(truth.affine[r][k], sign * volume.getPixelSpacing(k) * volume.getDirCos(k, r), 1e-4)
                << "row " << r << " column " << k;
        }
        EXPECT_NEAR(truth.affine[r][3], sign * volume.getOrigin(r), 1e-3) << "row " << r;
    }
}

inline void expectSameVoxels(const zorvAcquisition& volume, const NiftiTruth& truth)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Fatal, because the loop below indexes the volume's buffer by the truth's size.
        ASSERT_EQ(truth.shape[axis], int(volume.getDimensions(axis))) << "axis " << axis;
    }
    ASSERT_EQ(truth.values.size(), std::size_t(truth.shape[0]) * truth.shape[1] * truth.shape[2]);
    // Half a stored step absorbs rounding but not a wrong raw value: at slope 2 the limit is about
    // 1, while a raw value off by one differs by 2.
    const double step = std::fabs(volume.getRescaleSlope()) / 2 + 1e-6;
    std::size_t wrong = 0;
    for (std::size_t at = 0; at < truth.values.size(); ++at) {
        wrong += std::fabs(truth.values[at] - trueValue(volume, at)) > step ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
}

} // namespace zorvtest

#endif
