#ifndef ZORV_TESTS_MESH_BYTESOURCE_H
#define ZORV_TESTS_MESH_BYTESOURCE_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

// Every random choice of a generated scene is read from a string of bytes:
// a fuzzer's input, or bytes drawn from a seeded generator, so that a seed
// or an input file replays the same scene on every machine. Past the end
// every byte reads as 0.
class ByteSource {
public:
    explicit ByteSource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    static ByteSource fromSeed(std::uint32_t seed, std::size_t count = 2048)
    {
        // The raw output of mt19937 is fixed by the standard; its
        // distributions are not, so none is used.
        std::mt19937 generator(seed);
        std::vector<std::uint8_t> bytes(count);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(generator() >> 24);
        return ByteSource(std::move(bytes));
    }

    std::uint8_t byte() { return m_next < m_bytes.size() ? m_bytes[m_next++] : 0; }

    // [0, 1) in steps of 1/65536.
    float unit()
    {
        const unsigned high = byte();
        return static_cast<float>((high << 8) | byte()) / 65536.0f;
    }

    float between(float low, float high) { return low + (high - low) * unit(); }

    // [0, n).
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(unit() * static_cast<float>(n)); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_next = 0;
};

#endif
