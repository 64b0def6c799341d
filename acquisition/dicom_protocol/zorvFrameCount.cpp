#include "zorvFrameCount.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"

#include <cstdlib>

namespace {

// What the Number of Frames says: a count (0 where it gives none), and
// how it gives none.
struct Given {
    std::uint64_t count = 0;
    const char* none = nullptr;
};

Given givenOf(const zorvDicomFileFacts& facts)
{
    if (!facts.numberOfFrames.present)
        return {0, "is absent"};
    const std::string text = zorvDecimalString::unpadded(facts.numberOfFrames.bytes);
    if (text.empty())
        return {0, "is empty"};
    char* end = nullptr;
    const long count = std::strtol(text.c_str(), &end, 10);
    if (end && *end)
        return {};
    return count == 0 ? Given{0, "is 0"} : Given{count > 0 ? std::uint64_t(count) : 0, nullptr};
}

// The items of the Per-frame Functional Groups, where the native Pixel
// Data holds as many frames (its odd length padded to an even one);
// 0 otherwise. Only data the loader reads where it lies: GDCM, which
// decodes the rest, counts one frame where Number of Frames gives none.
std::uint64_t agreeingItems(const zorvDicomFileFacts& facts)
{
    const std::uint64_t items = facts.frames.size();
    if (items < 1 || !zorvDicomWalkedFile::readableInPlace(facts) || facts.rows <= 0 || facts.columns <= 0 ||
        facts.bitsAllocated <= 0 || facts.bitsAllocated % 8)
        return 0;
    const std::uint64_t frame = std::uint64_t(facts.rows) * std::uint64_t(facts.columns) *
                                std::uint64_t(zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1)) *
                                std::uint64_t(facts.bitsAllocated / 8);
    const std::uint64_t data = items * frame;
    return facts.pixelDataLength == data || facts.pixelDataLength == data + data % 2 ? items : 0;
}

} // namespace

std::uint64_t zorvFrameCount::fromItems(const zorvDicomFileFacts& facts)
{
    const Given given = givenOf(facts);
    return given.none ? agreeingItems(facts) : 0;
}

std::string zorvFrameCount::warning(const zorvDicomFileFacts& facts, const std::string& name)
{
    const std::uint64_t items = fromItems(facts);
    if (items == 0)
        return std::string();
    return "The Number of Frames of " + name + " " + givenOf(facts).none + ": its " + std::to_string(items) +
           (items == 1 ? " frame is" : " frames are") +
           " counted from its Per-frame Functional Groups, an item a frame, which its Pixel Data holds.";
}

std::string zorvFrameCount::refusal(const zorvDicomFileFacts& facts, const std::string& name)
{
    const Given given = givenOf(facts);
    const std::uint64_t items = agreeingItems(facts);
    if (given.none || given.count == 0 || items == 0 || items == given.count)
        return std::string();
    return "The file " + name + " gives " + std::to_string(given.count) + " as its Number of Frames, but its " +
           "Per-frame Functional Groups and its Pixel Data hold " + std::to_string(items) +
           " frames: which of them make its image is not known!";
}
