/*
 * Works out where a sample's value lies from what the file gives; shift and needsWholeSamples both
 * ask valid first, so an invalid layout gives 0 and false.
 */
#include "zorvStoredBits.h"

#include "zorvDicomFileFacts.h"

zorvStoredBits zorvStoredBits::of(const zorvDicomFileFacts& facts, unsigned allocated)
{
    if (facts.bitsAllocated < 0 || unsigned(facts.bitsAllocated) != allocated || facts.bitsStored < 0)
        return zorvStoredBits();
    return zorvStoredBits{allocated, unsigned(facts.bitsStored),
                          unsigned(facts.highBit >= 0 ? facts.highBit : facts.bitsStored - 1)};
}

bool zorvStoredBits::valid() const
{
    return stored >= 1 && stored <= allocated && highBit + 1 >= stored && highBit < allocated;
}

// With 12 bits stored and High Bit 15, the shift is 15 + 1 - 12 = 4.
unsigned zorvStoredBits::shift() const
{
    return valid() ? highBit + 1 - stored : 0;
}

bool zorvStoredBits::needsWholeSamples() const
{
    return valid() && (highBit + 1 != stored || (allocated == 8 && stored < 8));
}
