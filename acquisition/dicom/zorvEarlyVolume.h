#ifndef ZORV_EARLY_VOLUME_H
#define ZORV_EARLY_VOLUME_H

#include <pthread.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// A series' volume buffer, laid out from what the scan learnt of its
// slices and filled on other threads while the first slice's header is on
// its way from the DICOM helper: the stored bytes of every slice that lies
// in its file as the voxels need it are read to where the slice goes when
// the slices stack one after the other, and the rest of the buffer is
// faulted in. The reading and the kernel's zeroing of fresh pages, the
// larger part of stacking a series, then overlap that wait instead of
// following it; the header decides later whether what was read is used.
class zorvEarlyVolume {
public:
    struct Slice {
        std::string file;
        // Where its stored bytes lie in the file, when they are to be read.
        std::size_t offset = 0;
        bool readAhead = false;
    };

    // slices[k] goes to k x sliceLength. Nothing at all where the load may
    // use one thread only, or where the system refuses the filling thread.
    zorvEarlyVolume(std::size_t sliceLength, std::vector<Slice> slices);
    ~zorvEarlyVolume();
    zorvEarlyVolume(const zorvEarlyVolume&) = delete;
    zorvEarlyVolume& operator=(const zorvEarlyVolume&) = delete;

    std::size_t sliceLength() const { return slice; }
    // The buffer (an array the caller then owns), once filled, when it has
    // exactly length bytes; null, and the buffer dropped, otherwise.
    char* take(std::size_t length);
    // After a take: whether the stored bytes of file, as the k-th slice,
    // lie at k x sliceLength.
    bool holds(std::size_t k, const std::string& file) const;

private:
    static void* fillEntry(void* volume);
    void fill();
    void finish();

    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    std::size_t slice = 0;
    std::vector<Slice> slices;
    std::vector<char> read;
    pthread_t filling{};
    bool fillingStarted = false;
    // Set by the filling thread, read once it has ended.
    bool failed = false;
};

#endif
