// Fuzz driver of the gathering of frames from their fragments: the input's
// first byte gives the frames (1 to 8) and the kind of codestream, the next
// three the lengths of the Basic Offset Table, the Extended Offset Table
// and its lengths (in their numbers), whose bytes follow; the rest is the
// fragments, each a length byte and its bytes. Every fragment and table is
// allocated to its exact size, so that a read past one is a finding.

#include "zorvFrameFragments.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string take(const std::uint8_t*& data, std::size_t& size, std::size_t n)
{
    n = n < size ? n : size;
    std::string bytes(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t frames = 1 + (data[0] & 7);
    const auto codestream =
        data[0] & 8 ? zorvFrameFragments::Codestream::JPEG_2000 : zorvFrameFragments::Codestream::JPEG;
    const std::size_t basic = data[1] % 16, extended = data[2] % 16, lengths = data[3] % 16;
    data += 4;
    size -= 4;
    zorvFrameFragments::Tables tables;
    tables.basic = take(data, size, 4 * basic);
    tables.extended = take(data, size, 8 * extended);
    tables.extendedLengths = take(data, size, 8 * lengths);
    std::vector<std::unique_ptr<unsigned char[]>> kept;
    std::vector<zorvFrameFragments::Fragment> fragments;
    while (size > 0) {
        const std::string bytes = take(data, size, std::size_t(*data) + 1).substr(1);
        kept.emplace_back(new unsigned char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), kept.back().get());
        fragments.push_back({kept.back().get(), bytes.size()});
    }
    const zorvFrameFragments found = zorvFrameFragments::of(fragments, tables, frames, codestream);
    for (const zorvFrameFragments::Frame& frame : found.frames())
        if (frame.first > frame.end || frame.end > fragments.size())
            __builtin_trap();
    found.oneFragmentEach(fragments.size());
    return 0;
}
