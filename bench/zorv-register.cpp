// Registers a floating volume onto a reference volume the way the registration
// tab does: both loaded through the factory, each handed to the engine with
// a working copy of its voxels, the built-in options, a listener that counts
// the reports. Prints the engine's own output and, as its last line, the
// time the registration took (loading excluded), the number of reports and
// the forward matrix (floating voxel index to reference voxel index), row by
// row. The report "output.txt" goes to the working directory. A failure
// prints its error on standard error and exits with 1. The process holds its
// volumes' memory as the viewer does (zorvVolumeMemory).

#include "ImgFormat.h"
#include "RegistrationListener.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvBackgroundClearing.h"
#include "zorvRegistration.h"
#include "zorvVolumeMemory.h"

#include <chrono>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zorv-register REFERENCE FLOATING" << std::endl;
        return 2;
    }
    zorvVolumeMemory::keepFreedVolumes();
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
