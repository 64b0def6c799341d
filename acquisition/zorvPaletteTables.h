#ifndef ZORV_PALETTE_TABLES_H
#define ZORV_PALETTE_TABLES_H

#include <cstddef>
#include <cstdint>

// The colour lookup tables of a palette image, as far as GDCM's image
// reader uses them: each colour's descriptor (entries, first mapped value,
// bits per entry) and the length of its table data, plain or segmented.
// GDCM fills its colour table from them with assertions where the sizes
// disagree; this tells which files would trip one.
class zorvPaletteTables
{
public:
    enum Colour
    {
        RED,
        GREEN,
        BLUE
    };

    // The three values of a colour's descriptor; fewer than three (a
    // shorter value) count as none.
    void describe(Colour colour, const std::uint16_t* values, std::size_t count);
    void plainData(Colour colour, std::size_t length);
    void segmentedData(Colour colour, std::size_t length);

    // Why GDCM would abort on an image of these tables and the given Bits
    // Allocated as stored, or null when it would not.
    const char* problem(int bitsAllocated) const;

private:
    struct Table
    {
        bool described = false;
        bool shortDescriptor = false;
        std::uint16_t entries = 0;
        std::uint16_t firstMapped = 0;
        std::uint16_t bits = 0;
        // -1 while the element is absent.
        long plain = -1;
        long segmented = -1;
    };

    const char* fillProblem(unsigned bitSample) const;
    const char* segmentedProblem(unsigned bitSample) const;
    static const char* entryProblem(unsigned bitSample, unsigned entries, unsigned bits, std::size_t length);

    Table tables[3];
};

#endif
