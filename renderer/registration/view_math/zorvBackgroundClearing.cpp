/*
 * Copies a volume's voxels into a working buffer and zeroes there, line by line, the voxels in
 * front of a measured depth. describe comes first, because clear writes through the record's
 * workingBuffer and takes the dimensions and voxel size from the same record. The passes can
 * follow one another on one buffer, since each only writes zeros and the source voxels stay as
 * they were.
 */
#include "zorvBackgroundClearing.h"

#include "zorvAcquisition.h"
#include "zorvRendererRegistrationViewMathLog.h"
#include "zorvWorkerPool.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t bytesPerVoxel(const ImgFormat& volume)
{
    // Anything but 8 allocated bits is addressed as two bytes per voxel.
    return volume.bitsAllocated == 8 ? 1 : 2;
}

// The voxel count along the pass's depth axis.
int depthVoxels(const ImgFormat& volume, zorvBackgroundClearing::Pass pass)
{
    return pass == zorvBackgroundClearing::AlongZ ? volume.dimensions[2] : volume.dimensions[1];
}

const char* prefixOf(zorvBackgroundClearing::Pass pass)
{
    switch (pass) {
    case zorvBackgroundClearing::AlongZ:
        return "0depthBuffer3D[";
    case zorvBackgroundClearing::AlongYFromLastRow:
        return "1depthBuffer3D[";
    case zorvBackgroundClearing::AlongYFromFirstRow:
        break;
    }
    return "2depthBuffer3D[";
}

} // namespace

ImgFormat zorvBackgroundClearing::describe(zorvAcquisition& volume, std::unique_ptr<unsigned char[]>& workingBuffer)
{
    ImgFormat record{};
    static_cast<zorvVolumeGeometry&>(record) = volume.getGeometry();
    static_cast<zorvVoxelFormat&>(record) = volume.getVoxelFormat();
    record.imageBufferLength = volume.getImageBufferLength();
    record.imageBuffer = reinterpret_cast<unsigned char*>(volume.getImageBuffer());
    workingBuffer.reset(new unsigned char[record.imageBufferLength]);
    if (record.imageBuffer) {
        // The copy is cut into blocks of 1 MiB, their count rounded up: 2.5 MiB makes three, and
        // the min shortens the last to 0.5 MiB. Blocks never overlap, so the workers need no lock.
        const std::size_t block = 1 << 20;
        const std::size_t length = record.imageBufferLength;
        unsigned char* to = workingBuffer.get();
        const unsigned char* from = record.imageBuffer;
        zorvWorkerPool().forEachIndex((length + block - 1) / block, [&](std::size_t i) {
            const std::size_t begin = i * block;
            std::memcpy(to + begin, from + begin, std::min(block, length - begin));
        });
    }
    // A plain pointer: clear can use it only as long as the buffer's owner keeps it alive.
    record.workingBuffer = workingBuffer.get();
    record.umin = volume.getUmin();
    record.umax = volume.getUmax();
    return record;
}

int zorvBackgroundClearing::mapWidth(const ImgFormat& volume, Pass)
{
    return volume.dimensions[0];
}

int zorvBackgroundClearing::mapHeight(const ImgFormat& volume, Pass pass)
{
    return pass == AlongZ ? volume.dimensions[1] : volume.dimensions[2];
}

void zorvBackgroundClearing::clear(ImgFormat& volume, const std::vector<float>& depth, Pass pass)
{
    const std::size_t nx = volume.dimensions[0];
    const std::size_t ny = volume.dimensions[1];
    const int width = mapWidth(volume, pass);
    const int height = mapHeight(volume, pass);
    const int axis = depthVoxels(volume, pass);
    const std::size_t bytes = bytesPerVoxel(volume);
    // The loops below have no bounds checks of their own, so the map must hold one depth per line
    // and the buffer every voxel. With nx leading, the product is taken in std::size_t rather than
    // int.
    if (depth.size() != static_cast<std::size_t>(width) * height || !volume.workingBuffer ||
        volume.imageBufferLength < nx * ny * volume.dimensions[2] * bytes) {
        return;
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Not a number or below 0 clears nothing; the count is kept in
            // range before it is made an integer.
            const double share = depth[static_cast<std::size_t>(r) * width + c];
            if (!(share > 0.0)) {
                continue;
            }
            // Rounded down: a depth of 0.25 on an axis of 100 voxels gives 25, so voxels 0 to 24
            // are cleared and voxel 25 is kept.
            long long n = static_cast<long long>(std::min(share, 1e6) * axis);
            if (n > axis) {
                zorvRendererRegistrationViewMathLog().debug() << prefixOf(pass) << c << "," << r << "]:" << n;
                n = axis;
            }
            for (long long k = 0; k < n; ++k) {
                std::size_t x = 0;
                std::size_t y = 0;
                std::size_t z = 0;
                // k counts away from the side the map was seen from, so AlongYFromLastRow starts
                // at y = ny - 1. Columns run against x in the first two passes and with x in the
                // third: for nx = 4, column 0 is x = 3, x = 3 and x = 0.
                switch (pass) {
                case AlongZ:
                    x = nx - 1 - c, y = r, z = static_cast<std::size_t>(k);
                    break;
                case AlongYFromLastRow:
                    x = nx - 1 - c, y = ny - 1 - static_cast<std::size_t>(k), z = r;
                    break;
                case AlongYFromFirstRow:
                    x = c, y = static_cast<std::size_t>(k), z = r;
                    break;
                }
                // x runs fastest, then y, then z: with nx = 4 and ny = 3, voxel (1, 2, 1) has
                // index 1 + 4 * (2 + 3 * 1) = 21, byte 42 at two bytes per voxel.
                std::memset(volume.workingBuffer + (x + nx * (y + ny * z)) * bytes, 0, bytes);
            }
        }
    }
}
