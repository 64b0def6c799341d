// Fuzz driver of the DICOM helper's RLE decoder: the input's first four
// bytes give the image (rows and columns of 1 to 16, 1 to 3 samples of 1 or
// 2 bytes), the rest is one frame. The frame and the output are allocated
// to their exact sizes, so that a read or write past either is a finding.

#include "zorvRleDecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const zorvRleDecoder::Image image{1u + data[0] % 16u, 1u + data[1] % 16u, 1u + data[2] % 3u, 1u + data[3] % 2u};
    const std::vector<unsigned char> frame(data + 4, data + size);
    std::vector<unsigned char> out(zorvRleDecoder::frameLength(image));
    zorvRleDecoder::decodeFrame(image, frame.data(), frame.size(), out.data());
    return 0;
}
