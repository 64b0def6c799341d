// Registers a floating volume onto a reference volume the way the registration
// tab does: both loaded through the factory, each handed to the engine with
// a working copy of its voxels, the built-in options, a listener that counts
// the reports. Prints the engine's own output and, as its last line, the
// time the registration took (loading excluded), the number of reports and
// the forward matrix (floating voxel index to reference voxel index), row by
// row. The report "output.txt" goes to the working directory. A failure
// prints its error on standard error and exits with 1. The process keeps the
// memory it frees for its next volumes, in huge pages where the system
// grants them (see keepVolumeMemory).

#include "ImgFormat.h"
#include "RegistrationListener.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvBackgroundClearing.h"
#include "zorvRegistration.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace {

class CountingListener : public RegistrationListener {
public:
    void onProgressUpdate() override { ++reports; }
    long reports = 0;
};

std::unique_ptr<zorvAcquisitionAbstract> load(const char* path)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    return std::unique_ptr<zorvAcquisitionAbstract>(zorvAcquisitionFactory::createAcquisition(parameters));
}

// A process that registers once allocates, fills and frees volumes of tens
// of megabytes over and over (working copies, int images, resampling
// passes, pyramid levels); the first touch of a 4 KiB page costs about
// 20 us on a virtual machine, several times the work done in it. Freed
// blocks stay in the heap for the next ones, and the heap's next gigabyte
// of address space is laid in huge pages: 512 times fewer first touches there.
void keepVolumeMemory()
{
    const int largestFromHeap = 32 << 20;
    const std::size_t reserve = std::size_t(1) << 30;
    mallopt(M_MMAP_THRESHOLD, largestFromHeap);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve));
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* const probe = std::malloc(largestFromHeap / 2);
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    mallopt(M_TOP_PAD, 128 << 10);
    // Only the range the heap grew by to hold the probe, which nothing has
    // touched yet; a system without huge pages refuses the advice and
    // nothing changes.
    if (after <= before || address >= after)
        return;
    const std::uintptr_t hugePage = 2 << 20;
    const std::uintptr_t begin = (before + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = after & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zorv-register REFERENCE FLOATING" << std::endl;
        return 2;
    }
    keepVolumeMemory();
    try {
        const auto reference = load(argv[1]);
        const auto floating = load(argv[2]);
        // The records as the registration view fills them, with working copies
        // of the whole voxel buffers (the view also clears the background in
        // them); the engine releases the copies.
        std::unique_ptr<unsigned char[]> referenceCopy;
        std::unique_ptr<unsigned char[]> floatingCopy;
        ImgFormat referenceRecord =
            zorvBackgroundClearing::describe(static_cast<zorvAcquisition&>(*reference), referenceCopy);
        ImgFormat floatingRecord =
            zorvBackgroundClearing::describe(static_cast<zorvAcquisition&>(*floating), floatingCopy);
        double forward[4][4], inverse[4][4];
        CountingListener listener;
        const auto start = std::chrono::steady_clock::now();
        zorvRegistration().registering(&referenceRecord, &floatingRecord, forward, inverse, &listener);
        referenceCopy.release();
        floatingCopy.release();
        const auto end = std::chrono::steady_clock::now();
        std::cout.flush();
        std::printf("register ms %.0f reports %ld fwd", std::chrono::duration<double, std::milli>(end - start).count(),
                    listener.reports);
        for (int i = 0; i < 16; ++i)
            std::printf(" %.9g", forward[i / 4][i % 4]);
        std::printf("\n");
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    } catch (...) {
        std::cerr << "zorv-register: the registration failed with an unknown error" << std::endl;
    }
    return 1;
}
