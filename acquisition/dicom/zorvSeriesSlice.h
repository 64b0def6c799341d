#ifndef ZORV_SERIES_SLICE_H
#define ZORV_SERIES_SLICE_H

#include "zorvCodestreamCheck.h"
#include "zorvDicomWalkedFile.h"
#include "zorvPixelLayout.h"
#include "zorvSampleConverter.h"

#include <cstdint>
#include <string>

// One file of a series, in stacking order, as the series assembly stacks
// it and the processor reads its pixel data.
struct zorvSeriesSlice {
    const zorvDicomWalkedFile* entry = nullptr;
    // Its bytes' place in the stacked volume.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    // As the file gives it.
    zorvSampleConverter::Rescale rescale{1.0, 0.0};
    // Its own samples and layout.
    zorvSampleConverter::Format format{};
    zorvPixelLayout layout;
    // The values copied out of it.
    zorvSampleConverter::Range range;
    // Why it could not be read, where it could not.
    std::string error;
    // Its Pixel Data holds more than its image (zorvPixelDataCheck::longer).
    bool longer = false;
    // What its compressed frames say of themselves.
    zorvCodestreamCheck codestreams;
};

#endif
