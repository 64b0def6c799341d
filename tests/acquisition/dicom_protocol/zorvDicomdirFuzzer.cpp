// Fuzz driver of the DICOMDIR reader: the input is a DICOMDIR's bytes,
// copied to a buffer of their exact size, so that a read past them is a
// finding.

#include "zorvDicomdir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    const zorvDicomdir dicomdir = zorvDicomdir::read(bytes.data(), bytes.size());
    // Only records that reference a file are listed.
    for (const zorvDicomdir::File& file : dicomdir.files())
        if (file.id.empty())
            std::abort();
    return 0;
}
