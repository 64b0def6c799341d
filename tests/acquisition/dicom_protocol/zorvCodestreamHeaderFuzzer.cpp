// Fuzz driver of the loader's reader of codestream headers: the input is
// the first fragment of a frame, read as each codec's stream. The bytes
// are copied to a buffer of their exact size, so that a read past them is
// a finding.

#include "zorvCodestreamHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    const zorvCodestreamHeader header = zorvCodestreamHeader::read(bytes.data(), bytes.size());
    (void)header.colour();
    (void)header.colourMarker();
    for (const auto codec :
         {zorvCodestreamHeader::JPEG, zorvCodestreamHeader::JPEG_LS, zorvCodestreamHeader::JPEG_2000})
        (void)zorvCodestreamHeader::begins(codec, bytes.data(), bytes.size());
    return 0;
}
