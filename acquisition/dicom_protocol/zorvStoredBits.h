#ifndef ZORV_STORED_BITS_H
#define ZORV_STORED_BITS_H

struct zorvDicomFileFacts;

// Where a sample keeps its value: Bits Stored bits of its Bits Allocated,
// the highest at High Bit, as a file gives them. The loader and the DICOM
// helper read samples by the same rule.
struct zorvStoredBits {
    // What a file gives for samples of `allocated` bits: High Bit, when it
    // has none, just below Bits Stored. Not valid when it gives another
    // size of sample, no Bits Stored, or bits outside its samples.
    static zorvStoredBits of(const zorvDicomFileFacts& facts, unsigned allocated);

    unsigned allocated = 0;
    unsigned stored = 0;
    unsigned highBit = 0;

    // The stored bits lie inside the sample, as the standard allows.
    bool valid() const;
    // How far the stored bits lie above bit 0.
    unsigned shift() const;
    // GDCM cannot be left to take the stored bits out of such samples: it
    // keeps the low Bits Stored bits of a 16-bit sample, wherever High Bit
    // puts them, and asserts on 8-bit samples of fewer stored bits. It is
    // asked for the samples as stored, which the loader then masks.
    bool needsWholeSamples() const;
};

#endif
