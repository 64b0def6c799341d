#ifndef ZORV_PIXEL_DATA_CHECK_H
#define ZORV_PIXEL_DATA_CHECK_H

#include <cstdint>
#include <string>

struct zorvDicomFileHandle;
struct zorvDicomImageDescription;

// What the loader checks of a file's pixel data before it reads or decodes
// any of it.
class zorvPixelDataCheck {
public:
    // Why an image's pixel data cannot be what its header says, or
    // nothing; loaded is what the record is to hold of it.
    static std::string problem(const zorvDicomFileHandle& file, const std::string& name, std::uint64_t loaded);
    // Whether the count bytes of a file from offset on are all zero (or
    // cannot be read, which the read of the pixel data then reports).
    static bool zeroAt(const std::string& fileName, std::uint64_t offset, std::uint64_t count);
    // Why the viewer does not show an image of these samples.
    static std::string unshownSamples(const zorvDicomImageDescription& image);
};

#endif
