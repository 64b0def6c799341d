/*
 * Registers a floating volume onto a reference volume. Both inputs are checked first; then a
 * starting transform is built from the direction cosines and from the centroids of the non-zero
 * voxels, and the framework refines it. The centroid step depends on the checks having passed,
 * because it reads the voxel buffers without testing them again. The results are copied out and
 * the buffers freed only at the very end, so an exception on the way leaves both buffers with the
 * caller.
 */
#include "zorvRegistration.h"

#include "FloatingAxisAlignment.h"
#include "RegistrationConfig.h"
#include "RegistrationFramework.h"
#include "zorvRegistrationLog.h"
#include "zorvThreadStart.h"
#include "zorvWorkerPool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The first factor is widened before multiplying, so the whole product is computed as size_t: 2048
// x 2048 x 1024 gives 4294967296, more than 32 bits hold.
std::size_t voxelCount(const ImgFormat& volume)
{
    return std::size_t(volume.dimensions[0]) * volume.dimensions[1] * volume.dimensions[2];
}

void reject(const std::string& operation, const std::string& message)
{
    throw std::runtime_error("zorvRegistration::" + operation + " -> " + message);
}

// A spacing of 0 collapses the transform's matrices, and a non-finite
// direction cosine leaves the axis alignment without an answer: either would
// come back as a degenerate or NaN result.
void checkGeometry(const ImgFormat& volume, const std::string& name)
{
    for (int axis = 0; axis < 3; ++axis) {
        const double spacing = volume.pixelSpacing[axis];
        // Zero, negative, infinite and NaN spacings all fail this one test.
        if (!(std::isfinite(spacing) && spacing > 0.0))
            reject("registering", "the " + name + " volume's voxel spacing along " + "xyz"[axis] + " is " +
                                      std::to_string(spacing) + "; it must be positive and finite");
        for (int column = 0; column < 3; ++column)
            if (!std::isfinite(volume.dirCos[axis][column]))
                reject("registering", "the " + name + " volume's direction cosines are not finite");
    }
}

// The checks that keep every read of the working buffer inside it.
void checkVolume(const ImgFormat* volume, const std::string& name)
{
    // The order matters: the pointer is tested before anything is read through it, and the voxel
    // width before it is used to compute the size.
    if (!volume)
        reject("registering", "no " + name + " volume was given");
    if (!volume->workingBuffer)
        reject("registering", "the " + name + " volume has no working buffer");
    if (volume->bitsAllocated != 8 && volume->bitsAllocated != 16)
        reject("registering", "the " + name + " volume has " + std::to_string(volume->bitsAllocated) +
                                  " bits allocated; only 8 and 16 can be registered");
    // Only 8 or 16 bits get this far, so the factor is 1 or 2: 512 x 512 x 100 voxels of 16 bits
    // need 52428800 bytes. A longer buffer is accepted.
    const std::size_t needed = voxelCount(*volume) * (volume->bitsAllocated / 8);
    if (volume->imageBufferLength < needed)
        reject("registering", "the " + name + " volume's buffer holds " + std::to_string(volume->imageBufferLength) +
                                  " bytes, its dimensions need " + std::to_string(needed));
    checkGeometry(*volume, name);
}

// The index counts voxels, not bytes. Every width other than 8 is read as unsigned 16-bit, so
// checkVolume must have accepted the volume.
unsigned voxelAt(const ImgFormat& volume, std::size_t index)
{
    if (volume.bitsAllocated == 8)
        return volume.workingBuffer[index];
    return reinterpret_cast<const std::uint16_t*>(volume.workingBuffer)[index];
}

} // namespace

void zorvRegistration::registering(ImgFormat* reference, ImgFormat* floating, double forward[4][4],
                                   double inverse[4][4], RegistrationListener* listener)
{
    checkVolume(reference, "reference");
    checkVolume(floating, "floating");

    std::vector<double> preAlign(16, 0.0);
    RegistrationConfig config;
    config.verbose(false);
    RegistrationFramework framework(config);
    framework.setObserver(listener);

    double rotation[4][4];
    initiaRotTransf(*reference, *floating, rotation);
    // Flattens row by row: i = 6 is row 1, column 2. The translation entries 3, 7 and 11 are still
    // zero here and are filled in below.
    for (int i = 0; i < 16; ++i)
        preAlign[i] = rotation[i / 4][i % 4];

    double rc[3], fc[3];
    // A volume without non-zero voxels throws here, before any image is loaded.
    getCentroid(reference, rc[0], rc[1], rc[2]);
    getCentroid(floating, fc[0], fc[1], fc[2]);

    // The floating centroid as a physical position along the aligned axes,
    // carried onto the physical reference centroid.
    const FloatingAxisAlignment alignment(reference->dirCos, floating->dirCos);
    double alignedCentroid[3], alignedSpacing[3];
    // The centroid was counted in the floating volume's own index order, but the rotation expects
    // the aligned axes, so index and spacing are both converted before they are multiplied.
    alignment.alignIndex(fc, floating->dimensions, alignedCentroid);
    alignment.alignPerAxis(floating->pixelSpacing, alignedSpacing);
    for (int i = 0; i < 3; ++i) {
        double rotated = 0.0;
        for (int j = 0; j < 3; ++j)
            rotated += rotation[i][j] * alignedSpacing[j] * alignedCentroid[j];
        // The translation is what remains between the reference centroid and the rotated floating
        // one. Without rotation, reference spacing 1 and centroid 100 against floating spacing 2
        // and centroid 40 give 100 - 80 = 20.
        preAlign[4 * i + 3] = reference->pixelSpacing[i] * rc[i] - rotated;
    }

    framework.loadImages(reference->bitsAllocated, reference->dimensions, reference->pixelSpacing, reference->dirCos,
                         rc[0], rc[1], rc[2], reference->workingBuffer, floating->bitsAllocated, floating->dimensions,
                         floating->pixelSpacing, floating->dirCos, floating->workingBuffer, preAlign);
    framework.run(preAlign);
    framework.getTransformMatrix(forward);
    framework.getTransformInverseMatrix(inverse);

    // Reached only when nothing above threw. The pointers in the volumes are not reset, so the
    // caller must neither read nor free these buffers afterwards.
    delete[] reference->workingBuffer;
    delete[] floating->workingBuffer;
}

void zorvRegistration::getCentroid(ImgFormat* volume, double& cx, double& cy, double& cz)
{
    const std::size_t width = volume->dimensions[0];
    const std::size_t height = volume->dimensions[1];
    const int depth = volume->dimensions[2];
    // Counted by slices on the cores; whole-number sums, so that the
    // centroid does not depend on how the slices were shared out.
    struct Sums {
        std::uint64_t index[3] = {0, 0, 0};
        std::uint64_t count = 0;
    };
    // The slice function takes no lock, so it relies on concurrent calls never sharing a record.
    // The totals are put together after the loop.
    std::vector<Sums> records(zorvWorkerPool::workerCount(zorvThreadStart::availableCores(), depth));
    zorvWorkerPool().forEachSlice(depth, records, [&](Sums& sums, int z) {
        // The start is computed from z alone, so slices can be handled in any order: with width 4
        // and height 3, slice 2 starts at voxel 24.
        std::size_t index = width * height * z;
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x, ++index) {
                if (voxelAt(*volume, index) == 0)
                    continue;
                sums.index[0] += x;
                sums.index[1] += y;
                sums.index[2] += z;
                ++sums.count;
            }
    });
    Sums total;
    for (const Sums& sums : records) {
        for (int axis = 0; axis < 3; ++axis)
            total.index[axis] += sums.index[axis];
        total.count += sums.count;
    }
    const std::uint64_t count = total.count;
    zorvRegistrationLog().debug() << "Registration::getCentroid total_pixels = " << count;
    // This must come before the divisions, which would otherwise give NaN. The output arguments
    // are still unset when it throws.
    if (count == 0)
        reject("getCentroid", "the volume has no voxel above its background");
    // The cast makes this a floating-point division, so the centroid can fall between voxels: x
    // indices 2, 3 and 3 give 8 / 3, about 2.67.
    cx = double(total.index[0]) / count;
    cy = double(total.index[1]) / count;
    cz = double(total.index[2]) / count;
    zorvRegistrationLog().debug() << "Registration::getCentroid Centroid: (" << cx << "," << cy << "," << cz << ")";
}

void zorvRegistration::initiaRotTransf(ImgFormat& reference, ImgFormat& floating, double out[4][4])
{
    // Built from the same cosines as the alignment in registering, so the rotation and the aligned
    // centroid refer to the same axes.
    const FloatingAxisAlignment alignment(reference.dirCos, floating.dirCos);
    double aligned[3][3];
    alignment.alignDirCos(floating.dirCos, aligned);
    // Dr x transpose(Df'): element [i][j] is the agreement of reference axis
    // i with aligned floating axis j.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The last row and column come from the identity, which leaves the translation at zero
            // for registering to fill.
            if (i == 3 || j == 3) {
                out[i][j] = i == j ? 1.0 : 0.0;
                continue;
            }
            out[i][j] = 0.0;
            // A dot product of two axis directions: for unit vectors, parallel axes give 1,
            // perpendicular ones 0, and axes 10 degrees apart about 0.985.
            for (int k = 0; k < 3; ++k)
                out[i][j] += reference.dirCos[i][k] * aligned[j][k];
        }
}
