// Fuzz driver of the CSA header reader: the input is the value of the
// private element, copied to a buffer of its exact size, so that a read
// past it is a finding.

#include "zorvCsaHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> value(data, data + size);
    const zorvCsaHeader header = zorvCsaHeader::read(value.data(), value.size());
    if (header.fault().empty())
        header.find("NumberOfImagesInMosaic");
    return 0;
}
