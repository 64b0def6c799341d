// Fuzz driver of the relabelling of a file's meta information, which the
// DICOM helper runs on a file's content before GDCM reads it: the input
// is the content, copied to a string of its exact size.

#include "zorvRelabelledMeta.h"
#include "zorvSyntaxUid.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    // Both relabellings the helper makes.
    zorvRelabelledMeta::naming(content, zorvSyntaxUid::IMPLICIT_LITTLE);
    zorvRelabelledMeta::naming(content, zorvSyntaxUid::EXPLICIT_LITTLE);
    return 0;
}
