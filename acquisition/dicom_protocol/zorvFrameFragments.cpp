/*
 * Works out which fragments of encapsulated pixel data make up each frame. The extended offset
 * table is tried first, then the basic one, and each is believed only if all its offsets meet
 * fragment starts where a codestream begins. Otherwise the frames are found by the start and end
 * markers in the fragments themselves. The result holds one range of fragments per frame, its end
 * exclusive, or the reason why none could be made.
 */
#include "zorvFrameFragments.h"

#include <algorithm>

namespace {

using Numbers = std::vector<unsigned long long>;

// The little-endian numbers of width bytes a table holds; none where its
// length is no multiple of the width.
Numbers numbersOf(const std::string& table, std::size_t width)
{
    Numbers numbers;
    if (table.size() % width)
        return numbers;
    for (std::size_t at = 0; at < table.size(); at += width) {
        unsigned long long value = 0;
        // Goes from the last byte, the most significant, to the first. With a width of 4 the bytes
        // 08 01 00 00 give 0x108, which is 264.
        for (std::size_t b = width; b-- > 0;)
            value = value << 8 | static_cast<unsigned char>(table[at + b]);
        numbers.push_back(value);
    }
    return numbers;
}

bool startsCodestream(const zorvFrameFragments::Fragment& f, zorvFrameFragments::Codestream codestream)
{
    static const unsigned char J2K[] = {0xFF, 0x4F, 0xFF, 0x51};
    static const unsigned char JPEG[] = {0xFF, 0xD8, 0xFF};
    const bool j2k = codestream == zorvFrameFragments::Codestream::JPEG_2000;
    const unsigned char* start = j2k ? J2K : JPEG;
    const std::size_t n = j2k ? sizeof J2K : sizeof JPEG;
    // The length is tested first, so a fragment shorter than the marker is not read past its end.
    return f.length >= n && std::equal(start, start + n, f.bytes);
}

// Both codestreams end with 0xFFD9 (JPEG 2000's EOC, JPEG's EOI), which
// padding to an even length may follow.
bool endsCodestream(const zorvFrameFragments::Fragment& f)
{
    std::size_t n = f.length;
    // Zero bytes at the end are taken as padding. A fragment of nothing but zeros leaves n at 0
    // and ends no codestream.
    while (n > 0 && f.bytes[n - 1] == 0)
        --n;
    return n >= 2 && f.bytes[n - 2] == 0xFF && f.bytes[n - 1] == 0xD9;
}

// The first fragment with bytes in it, or end where all of them are empty.
std::size_t firstFilled(const std::vector<zorvFrameFragments::Fragment>& fragments, std::size_t from, std::size_t end)
{
    while (from < end && fragments[from].length == 0)
        ++from;
    return from;
}

} // namespace

zorvFrameFragments zorvFrameFragments::of(const std::vector<Fragment>& fragments, const Tables& tables,
                                          std::size_t frames, Codestream codestream)
{
    zorvFrameFragments result;
    if (frames == 0 || fragments.empty()) {
        result.why = "holds no frames";
        return result;
    }
    const Numbers extended = numbersOf(tables.extended, 8);
    // A lengths table whose size is no multiple of 8 comes back empty, and the offsets are then
    // judged without lengths.
    if (!extended.empty() &&
        result.byTable(fragments, extended, numbersOf(tables.extendedLengths, 8), frames, codestream))
        return result;
    const Numbers basic = numbersOf(tables.basic, 4);
    if (!basic.empty() && result.byTable(fragments, basic, Numbers(), frames, codestream))
        return result;
    // The return value is not needed here, since a failure leaves its reason in why.
    result.byMarkers(fragments, frames, codestream);
    return result;
}

bool zorvFrameFragments::oneFragmentEach(std::size_t fragmentCount) const
{
    // Equal counts alone are not enough: one frame could span two fragments while an empty
    // fragment belongs to none.
    return why.empty() && found.size() == fragmentCount &&
           std::all_of(found.begin(), found.end(), [](const Frame& f) { return f.end == f.first + 1; });
}

// Offsets count from the first byte of the first fragment's item, as
// items: each fragment adds its 8 bytes of tag and length.
bool zorvFrameFragments::byTable(const std::vector<Fragment>& fragments, const Numbers& offsets, const Numbers& lengths,
                                 std::size_t frames, Codestream codestream)
{
    // The size is compared before front is called. As of has turned away zero frames, equal sizes
    // mean the table is not empty.
    if (offsets.size() != frames || offsets.front() != 0 || (!lengths.empty() && lengths.size() != frames))
        return false;
    Numbers positions;
    unsigned long long at = 0;
    for (const Fragment& f : fragments) {
        positions.push_back(at);
        // Fragments of 100 and 50 bytes start at 0 and 108, and at ends as 166, the end of all
        // items.
        at += 8 + f.length;
    }
    std::vector<Frame> table(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        // Offsets must rise strictly, so each frame gets at least one fragment and no range runs
        // backwards.
        if (k > 0 && offsets[k] <= offsets[k - 1])
            return false;
        // The positions rise, so a binary search finds the place. An offset between two fragment
        // starts matches none and rejects the table.
        const auto place = std::lower_bound(positions.begin(), positions.end(), offsets[k]);
        if (place == positions.end() || *place != offsets[k])
            return false;
        table[k].first = std::size_t(place - positions.begin());
        if (k > 0)
            table[k - 1].end = table[k].first;
    }
    table.back().end = fragments.size();
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t filled = firstFilled(fragments, table[k].first, table[k].end);
        if (filled == table[k].end || !startsCodestream(fragments[filled], codestream))
            return false;
        const unsigned long long next = k + 1 < frames ? offsets[k + 1] : at;
        // A frame's length may not reach past the next frame's offset: with offsets 0 and 108 the
        // first frame may have at most 108 bytes. The subtraction cannot go below zero, as the
        // offsets rise and the last one lies before at.
        if (!lengths.empty() && (lengths[k] == 0 || lengths[k] > next - offsets[k]))
            return false;
    }
    // Stored only once all checks have passed, so a rejected table leaves nothing behind for the
    // next attempt.
    found = std::move(table);
    return true;
}

bool zorvFrameFragments::byMarkers(const std::vector<Fragment>& fragments, std::size_t frames, Codestream codestream)
{
    std::vector<Frame> streams;
    bool ended = true;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const Fragment& f = fragments[i];
        if (f.length == 0)
            continue;
        // A start marker counts only after the codestream before it has ended. A later fragment of
        // the same frame that happens to begin with those bytes is not taken for a new frame.
        if (ended && startsCodestream(f, codestream)) {
            // Empty fragments between two codestreams go to the earlier one. If fragments 0 and 1
            // form a frame, 2 is empty and 3 starts the next, the ranges are 0 to 3 and 3 to 4.
            if (!streams.empty())
                streams.back().end = i;
            streams.push_back({i, i + 1});
        } else if (streams.empty()) {
            why = "starts with a fragment that starts no codestream";
            return false;
        }
        streams.back().end = i + 1;
        // Looks at this fragment alone, so an end marker split across two fragments is not seen.
        ended = endsCodestream(f);
    }
    if (streams.empty()) {
        why = "holds no codestream";
        return false;
    }
    // Empty fragments after the last codestream are counted to its frame.
    streams.back().end = fragments.size();
    // Without a table the markers are the only evidence, so a count that differs from the frames
    // expected is refused, not guessed at.
    if (streams.size() != frames) {
        why = "holds " + std::to_string(streams.size()) + (streams.size() == 1 ? " codestream" : " codestreams") +
              " (by their markers) in " + std::to_string(fragments.size()) + " fragments, for " +
              std::to_string(frames) + (frames == 1 ? " frame" : " frames");
        return false;
    }
    found = std::move(streams);
    return true;
}
