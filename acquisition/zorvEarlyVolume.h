#ifndef ZORV_EARLY_VOLUME_H
#define ZORV_EARLY_VOLUME_H

#include <cstddef>
#include <memory>
#include <thread>

// A series' volume buffer, sized from what the scan learnt of its slices
// and faulted in on other threads while the first slice's header is on its
// way from the DICOM helper: the kernel's zeroing of its fresh pages, a
// large part of stacking a series, then overlaps that wait instead of
// following it.
class zorvEarlyVolume
{
public:
    // No buffer for a length of 0, nor where the load may use one thread
    // only.
    explicit zorvEarlyVolume(std::size_t length);
    ~zorvEarlyVolume();
    zorvEarlyVolume(const zorvEarlyVolume&) = delete;
    zorvEarlyVolume& operator=(const zorvEarlyVolume&) = delete;

    // The buffer (an array the caller then owns), once faulted in, when it
    // has exactly length bytes; null, and the buffer dropped, otherwise.
    char* take(std::size_t length);

private:
    void finish();

    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    std::thread faulting;
};

#endif
