#include "zorvKeptFrames.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameVolumes.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

namespace {

using Facts = zorvDicomFileFacts;
// Each frame's number along an index, from 1, by the tag of its vector.
using Numbers = std::map<std::uint32_t, std::vector<std::uint16_t>>;

// The indices of the NM Multi-frame module, by the tag of their vector
// (their count is the element after it), named as the file's elements
// are.
struct Kind {
    std::uint32_t vector;
    const char* name;
    const char* title;
};

const Kind KINDS[] = {{0x00540010, "energy window", "Energy Window"},
                      {0x00540020, "detector", "Detector"},
                      {0x00540030, "phase", "Phase"},
                      {0x00540050, "rotation", "Rotation"},
                      {0x00540060, "R-R interval", "R-R Interval"},
                      {0x00540070, "time slot", "Time Slot"},
                      {0x00540080, "slice", "Slice"},
                      {0x00540100, "time slice", "Time Slice"}};
const std::uint32_t SLICES = 0x00540080;
// More frames than a volume holds are refused elsewhere.
const std::size_t MOST_FRAMES = 65535;

// The index whose vector has that tag, or null.
const Kind* findKind(std::uint32_t vector)
{
    const Kind* found =
        std::find_if(std::begin(KINDS), std::end(KINDS), [&](const Kind& k) { return k.vector == vector; });
    return found == std::end(KINDS) ? nullptr : found;
}

const Kind& kindOf(std::uint32_t vector)
{
    return *findKind(vector);
}

std::string counted(std::size_t n, const Kind& kind)
{
    return std::to_string(n) + " " + kind.name + (n == 1 ? "" : "s");
}

std::string numberOf(const Kind& kind)
{
    return "Number of " + std::string(kind.title) + "s";
}

const Facts::FrameIndex* indexOf(const Facts& facts, std::uint32_t vector)
{
    const auto found = facts.frameIndices.find(vector);
    return found == facts.frameIndices.end() ? nullptr : &found->second;
}

int countOf(const Facts& facts, std::uint32_t vector)
{
    const Facts::FrameIndex* index = indexOf(facts, vector);
    return index ? index->count : -1;
}

bool listed(const Facts& facts, std::uint32_t vector)
{
    const std::vector<std::uint32_t>& pointer = facts.frameIncrementPointer;
    return std::find(pointer.begin(), pointer.end(), vector) != pointer.end();
}

// The file says its frames hold several sets: more frames than its Number
// of Slices, a vector that numbers them along another index than the
// slice, or a Frame Increment Pointer that lists one.
bool claimsSets(const Facts& facts, std::size_t frames)
{
    const int slices = countOf(facts, SLICES);
    if (slices > 0 && std::size_t(slices) != frames)
        return true;
    for (const Kind& kind : KINDS) {
        const Facts::FrameIndex* index = indexOf(facts, kind.vector);
        const bool numbersSeveral =
            index && std::set<std::uint16_t>(index->vector.begin(), index->vector.end()).size() > 1;
        if (kind.vector != SLICES && (numbersSeveral || listed(facts, kind.vector)))
            return true;
    }
    return false;
}

// The sets the file's counts give, " (2 time slots)", or nothing.
std::string countedSets(const Facts& facts)
{
    std::string sets;
    for (const Kind& kind : KINDS) {
        const int count = countOf(facts, kind.vector);
        if (kind.vector != SLICES && count > 1)
            sets += (sets.empty() ? "" : " x ") + counted(std::size_t(count), kind);
    }
    return sets.empty() ? sets : " (" + sets + ")";
}

// The numbers the file's vectors give its frames, or why they give none.
std::string numbersOfVectors(const Facts& facts, std::size_t frames, Numbers& numbers)
{
    for (const Kind& kind : KINDS) {
        const Facts::FrameIndex* index = indexOf(facts, kind.vector);
        if (!index || !index->vectorGiven)
            continue;
        const std::string vector = "its " + std::string(kind.title) + " Vector";
        if (index->vector.size() != frames)
            return vector + " gives " + std::to_string(index->vector.size()) + " values for its " +
                   std::to_string(frames) + " frames";
        for (std::size_t f = 0; f < frames; ++f) {
            const std::uint16_t n = index->vector[f];
            if (n == 0 || (index->count > 0 && n > index->count))
                return vector + " numbers frame " + std::to_string(f + 1) + " as " + std::to_string(n) +
                       (n == 0 ? ", where numbers count from 1"
                               : ", beyond its " + numberOf(kind) + " (" + std::to_string(index->count) + ")");
        }
        numbers[kind.vector] = index->vector;
    }
    return std::string();
}

// The numbers of the indices the Frame Increment Pointer lists and no
// vector gives, from their counts (the last listed varying fastest; one
// count it does not give is what the frames leave for it), or why they
// cannot be known, in words that follow "The file ... holds N frames".
std::string numbersOfPointer(const Facts& facts, std::size_t frames, Numbers& numbers)
{
    std::vector<std::uint32_t> runs;
    for (const std::uint32_t tag : facts.frameIncrementPointer)
        if (findKind(tag) && std::find(runs.begin(), runs.end(), tag) == runs.end())
            runs.push_back(tag);
    if (std::all_of(runs.begin(), runs.end(), [&](std::uint32_t tag) { return numbers.count(tag) > 0; }))
        return std::string();
    std::vector<std::size_t> counts;
    std::vector<std::string> missing;
    std::size_t product = 1;
    for (const std::uint32_t tag : runs) {
        const int count = countOf(facts, tag);
        counts.push_back(count > 0 ? std::size_t(count) : 0);
        if (count > 0)
            product = std::min(product * std::size_t(count), frames + 1);
        else
            missing.push_back(numberOf(kindOf(tag)));
    }
    const auto unknown = std::find(counts.begin(), counts.end(), 0);
    if (missing.size() == 1 && frames % product == 0) {
        *unknown = frames / product;
        product = frames;
        missing.clear();
    }
    if (!missing.empty()) {
        std::string names = missing.front();
        for (std::size_t m = 1; m < missing.size(); ++m)
            names += " nor a " + missing[m];
        return " of reconstructed NM slices, but not how many sets of how many slices: it gives " +
               std::string(missing.size() == 1 ? "no " : "neither a ") + names;
    }
    if (product > frames) {
        std::string factors;
        for (std::size_t r = 0; r < runs.size(); ++r)
            if (counts[r] > 1)
                factors += (factors.empty() ? "" : " x ") + counted(counts[r], kindOf(runs[r]));
        // Counts of up to 65535 each, held below 2^64.
        const std::size_t most = std::numeric_limits<std::uint32_t>::max();
        std::size_t made = 1;
        for (const std::size_t count : counts)
            made = std::min(made * count, most);
        return ", where its counts (" + factors + ") make " + (made == most ? "more than " : "") + std::to_string(made);
    }
    std::size_t stride = 1;
    for (std::size_t r = runs.size(); r-- > 0; stride *= counts[r]) {
        if (numbers.count(runs[r]))
            continue;
        std::vector<std::uint16_t>& run = numbers[runs[r]];
        for (std::size_t f = 0; f < frames; ++f)
            run.push_back(static_cast<std::uint16_t>(f / stride % counts[r] + 1));
    }
    return std::string();
}

// The frames whose numbers along every index but the slice are those of
// the first frame.
std::vector<std::size_t> firstSetOf(const Numbers& numbers, std::size_t frames)
{
    std::vector<std::size_t> first;
    for (std::size_t f = 0; f < frames; ++f)
        if (std::all_of(numbers.begin(), numbers.end(), [&](const Numbers::value_type& index) {
                return index.first == SLICES || index.second[f] == index.second[0];
            }))
            first.push_back(f);
    return first;
}

// Why the first set is not one set of slices (more frames than its Number
// of Slices, a slice number twice), or nothing: holds says how many frames
// the file holds, and unsaid begins the reason where a count names the
// index that would tell them apart.
std::string hiddenSet(const Facts& facts, const Numbers& numbers, const std::vector<std::size_t>& first,
                      const std::string& holds, const std::string& unsaid)
{
    const auto slices = numbers.find(SLICES);
    std::set<std::uint16_t> sliceNumbers;
    if (slices != numbers.end())
        for (const std::size_t f : first)
            sliceNumbers.insert(slices->second[f]);
    const int numberOfSlices = countOf(facts, SLICES);
    if ((numberOfSlices <= 0 || first.size() == std::size_t(numberOfSlices)) &&
        (slices == numbers.end() || sliceNumbers.size() == first.size()))
        return std::string();
    for (const Kind& kind : KINDS)
        if (kind.vector != SLICES && countOf(facts, kind.vector) > 1 && !numbers.count(kind.vector))
            return unsaid + "it gives no " + kind.title + " Vector, " +
                   (facts.frameIncrementPointerGiven ? "and its Frame Increment Pointer does not list one"
                                                     : "nor a Frame Increment Pointer");
    return holds + " of reconstructed NM slices " +
           (numberOfSlices > 0 ? "where its Number of Slices is " + std::to_string(numberOfSlices)
                               : std::string("whose first set numbers a slice twice")) +
           ", and does not say what the others are: it counts no other set of slices";
}

// The warning of a file whose first set of kept slices is shown: how many
// sets, along which indices, which is shown.
std::string leftOutOf(const Numbers& numbers, std::size_t frames, std::size_t kept, const std::string& name)
{
    std::set<std::vector<std::uint16_t>> sets;
    for (std::size_t f = 0; f < frames; ++f) {
        std::vector<std::uint16_t> set;
        for (const auto& index : numbers)
            if (index.first != SLICES)
                set.push_back(index.second[f]);
        sets.insert(set);
    }
    std::string across;
    std::string firstSet;
    for (const auto& index : numbers) {
        const std::size_t distinct = std::set<std::uint16_t>(index.second.begin(), index.second.end()).size();
        if (index.first == SLICES || distinct < 2)
            continue;
        const Kind& kind = kindOf(index.first);
        across += (across.empty() ? "" : " x ") + counted(distinct, kind);
        firstSet += (firstSet.empty() ? "" : ", ") + std::string(kind.name) + " " + std::to_string(index.second[0]);
    }
    const std::size_t others = sets.size() - 1;
    return "The file " + name + " holds " + std::to_string(sets.size()) + " sets of " + std::to_string(kept) +
           " reconstructed NM slices (" + across + "), not one volume: its first set (" + firstSet +
           ") is shown, the other " + std::to_string(others) + (others == 1 ? " is" : " are") + " left out.";
}

} // namespace

std::string zorvKeptFrames::planarKindOf(const zorvDicomFileFacts& facts)
{
    if (zorvDicomWalkedFile::modalityOf(facts) != "NM")
        return std::string();
    const std::vector<std::string> type = zorvDecimalString::values(facts.imageType.bytes);
    if (type.size() < 3 || type[2].empty()) {
        const Facts::FrameIndex* slices = indexOf(facts, SLICES);
        return slices && slices->vectorGiven ? std::string() : "no Image Type of reconstructed slices";
    }
    return type[2].find("RECON") != std::string::npos && type[2].find("TOMO") != std::string::npos ? std::string()
                                                                                                   : type[2];
}

zorvKeptFrames zorvKeptFrames::of(const zorvDicomFileFacts& facts, std::size_t frames, const std::string& name)
{
    zorvKeptFrames kept;
    if (facts.functionalGroups && frames <= MOST_FRAMES) {
        const zorvFrameVolumes volumes = zorvFrameVolumes::of(facts, frames, name);
        kept.kept = volumes.kept();
        kept.leftOut = volumes.warning();
        return kept;
    }
    if (frames < 2 || frames > MOST_FRAMES || zorvDicomWalkedFile::modalityOf(facts) != "NM" ||
        !planarKindOf(facts).empty() || !claimsSets(facts, frames))
        return kept;
    const std::string holds = "The file " + name + " holds " + std::to_string(frames) + " frames";
    const std::string unsaid = holds + " of reconstructed NM slices in several sets" + countedSets(facts) +
                               ", but does not say which frames are the first: ";
    Numbers numbers;
    std::string why = numbersOfVectors(facts, frames, numbers);
    if (!why.empty())
        return refused(unsaid + why + "!");
    why = numbersOfPointer(facts, frames, numbers);
    if (!why.empty())
        return refused(holds + why + "!");

    std::vector<std::size_t> first = firstSetOf(numbers, frames);
    why = hiddenSet(facts, numbers, first, holds, unsaid);
    if (!why.empty())
        return refused(why + "!");
    if (first.size() == frames)
        return kept;
    const auto slices = numbers.find(SLICES);
    if (slices != numbers.end()) {
        const std::vector<std::uint16_t>& slice = slices->second;
        std::stable_sort(first.begin(), first.end(), [&](std::size_t a, std::size_t b) { return slice[a] < slice[b]; });
        kept.offset = long(slice[first.front()]) - long(slice[0]);
    }
    kept.leftOut = leftOutOf(numbers, frames, first.size(), name);
    kept.kept = std::move(first);
    return kept;
}

zorvKeptFrames zorvKeptFrames::refused(const std::string& why)
{
    zorvKeptFrames kept;
    kept.why = why;
    return kept;
}
