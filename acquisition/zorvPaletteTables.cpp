#include "zorvPaletteTables.h"

#include <algorithm>
#include <iterator>

namespace {

// GDCM takes a Bits Allocated written as a bit mask for what it means.
unsigned gdcmBitsAllocated(int stored)
{
    switch (stored) {
    case 0xFFFF: return 16;
    case 0x0FFF: return 12;
    case 0x00FF: return 8;
    default: return stored < 0 ? 0 : unsigned(stored);
    }
}

} // namespace

void zorvPaletteTables::describe(Colour colour, const std::uint16_t* values, std::size_t count)
{
    Table& t = tables[colour];
    t.described = true;
    t.shortDescriptor = count < 3;
    if (count >= 3) {
        t.entries = values[0];
        t.firstMapped = values[1];
        t.bits = values[2];
    }
}

void zorvPaletteTables::plainData(Colour colour, std::size_t length)
{
    tables[colour].plain = long(length);
}

void zorvPaletteTables::segmentedData(Colour colour, std::size_t length)
{
    tables[colour].segmented = long(length);
}

const char* zorvPaletteTables::problem(int bitsAllocated) const
{
    for (const Table& t : tables) {
        if (!t.described || (t.plain < 0 && t.segmented < 0))
            return "PALETTE COLOR without its lookup tables";
        if (t.shortDescriptor)
            return "a palette descriptor of fewer than three values";
        // GDCM empties the whole table on an empty one, and the image
        // fails to read.
        if ((t.plain >= 0 ? t.plain : t.segmented) == 0)
            return "PALETTE COLOR without its lookup tables";
    }
    // GDCM sizes its colour table by Bits Allocated, for 8 or 16 bits only.
    const unsigned bitSample = gdcmBitsAllocated(bitsAllocated);
    if (bitSample != 8 && bitSample != 16)
        return "a palette image of Bits Allocated other than 8 or 16";
    // Segmented tables, which GDCM expands by their own rules, are read
    // as such once red has one: in 16-bit images only, of 16-bit words.
    if (tables[RED].segmented >= 0)
        return segmentedProblem(bitSample);
    return fillProblem(bitSample);
}

const char* zorvPaletteTables::segmentedProblem(unsigned bitSample) const
{
    if (bitSample != 16)
        return "a segmented palette in an image of other than 16 bits";
    for (const Table& t : tables)
        if ((t.plain >= 0 ? t.plain : t.segmented) % 2 == 1)
            return "a segmented palette of odd length";
    return nullptr;
}

// GDCM's reading of the plain tables, colour by colour. A table of other
// than 256 entries marks the whole palette incomplete, which lifts the
// check that a table fills the colour table, from the next colour on too;
// a descriptor's 0, for 65536 entries, does not.
const char* zorvPaletteTables::fillProblem(unsigned bitSample) const
{
    bool incomplete = false;
    for (const Table& t : tables) {
        if (t.bits != 8 && t.bits != 16)
            continue;
        if (t.firstMapped != 0)
            return "a palette descriptor whose first mapped value is not 0";
        const unsigned entries = t.entries ? t.entries : 65536u;
        incomplete = incomplete || (t.entries != 0 && t.entries != 256);
        const std::size_t length = std::size_t(t.plain >= 0 ? t.plain : t.segmented);
        const unsigned tableEntries = bitSample == 8 ? 256u : 65536u;
        if (!incomplete && entries != tableEntries)
            return "a palette table of entries that do not fill its colours";
        if (const char* why = entryProblem(bitSample, entries, t.bits, length))
            return why;
    }
    // Once every colour is described, GDCM asserts that the last one's
    // plain data holds its entries of its bits.
    const Table& blue = tables[BLUE];
    const bool allDescribed = std::all_of(std::begin(tables), std::end(tables),
                                          [](const Table& t) { return t.bits == 8 || t.bits == 16; });
    if (allDescribed && blue.plain >= 0 && (blue.entries ? blue.entries : 65536u) * blue.bits / 8 != std::size_t(blue.plain))
        return "a palette table whose data does not match its descriptor";
    return nullptr;
}

// How GDCM copies a table's entries into an image of bitSample bits.
const char* zorvPaletteTables::entryProblem(unsigned bitSample, unsigned entries, unsigned bits,
                                            std::size_t length)
{
    const char* const mismatch = "a palette table whose data does not match its descriptor";
    if (bitSample == 16)
        return length == std::size_t(entries) * 2 ? nullptr : mismatch;
    // The colour table of an 8-bit image holds 256 entries.
    if (entries > 256)
        return "a palette table of more entries than 8-bit pixels address";
    const std::size_t perEntry = length / entries;
    if (perEntry * entries != length)
        return mismatch;
    const std::size_t entryBytes = bits / 8;
    if (entries * entryBytes == length || entries * entryBytes + 1 == length)
        return perEntry == 1 || perEntry == 2 ? nullptr : mismatch;
    return perEntry == 2 ? nullptr : mismatch;
}
