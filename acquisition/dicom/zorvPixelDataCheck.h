#ifndef ZORV_PIXEL_DATA_CHECK_H
#define ZORV_PIXEL_DATA_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

struct zorvDicomFileFacts;
struct zorvDicomFileHandle;
struct zorvDicomImageDescription;

// What the loader checks of a file's pixel data before it reads or decodes
// any of it.
class zorvPixelDataCheck {
public:
    // Why an image's pixel data cannot be what its header says, or
    // nothing; loaded is what the record is to hold of it.
    static std::string problem(const zorvDicomFileHandle& file, const std::string& name, std::uint64_t loaded);
    // Whether raw pixel data holds more than the image needs (zero bytes
    // after it aside, which some writers pad with), in any transfer
    // syntax: the image is read from its first bytes, with a warning.
    static bool longer(const zorvDicomFileHandle& file, const std::string& name);
    static bool longer(const zorvDicomFileFacts& facts, const std::string& name, std::uint64_t stored);
    // That warning, of name and of more files of a series.
    static std::string longerWarning(const std::string& name, std::size_t more = 0);
    // Whether the count bytes of a file from offset on are all zero (or
    // cannot be read, which the read of the pixel data then reports).
    static bool zeroAt(const std::string& fileName, std::uint64_t offset, std::uint64_t count);
    // Why the viewer does not show an image of these samples.
    static std::string unshownSamples(const zorvDicomImageDescription& image);
};

#endif
