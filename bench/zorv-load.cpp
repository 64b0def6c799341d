// Loads a DICOM file or directory the way the viewer does, prints the
// record's dump and, as its last line, the volume's geometry, value range,
// a hash of its voxel bytes (64-bit FNV-1a over 8-byte little-endian
// words, the last word padded with zeros), the time the load took and the
// peak memory (resident) of this process and of the largest of the DICOM
// helpers the load started, which have ended by then.
// What the loader warns of goes to standard error, each warning on a line
// of its own beginning with "Warning:".
// A failed load prints its error on standard error, and on standard output
// a last line "refused load_ms ... peak_mb ... helper_peak_mb ...", and
// exits with 1.
// With --nifti OUT (.nii or .nii.gz) it also writes what it loaded as
// the viewer saves a study's volume, timed on a line of its own after
// the summary ("nifti_ms"), so that a conversion can be checked and timed
// against a converter's.

#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvNiftiWriter.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <sys/resource.h>

namespace {

// Word by word, so that hashing a volume costs little beside loading it.
std::uint64_t fnv1aWords(const char* bytes, std::uint32_t length)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t i = 0; i < length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, std::min<std::uint32_t>(8, length - i));
        hash ^= word;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The peak resident size of this process or of its largest ended child, in
// MB.
double peakMegabytes(int who)
{
    rusage usage{};
    return getrusage(who, &usage) == 0 ? double(usage.ru_maxrss) / 1024.0 : 0.0;
}

void printSummary(const zorvAcquisition& v, double milliseconds)
{
    std::printf("volume %ux%ux%u spacing %g %g %g origin %g %g %g bits %u range %d %d hash %016" PRIx64
                " load_ms %g peak_mb %.1f helper_peak_mb %.1f\n",
                v.getDimensions(0), v.getDimensions(1), v.getDimensions(2), v.getPixelSpacing(0), v.getPixelSpacing(1),
                v.getPixelSpacing(2), v.getOrigin(0), v.getOrigin(1), v.getOrigin(2), v.getBitsAllocated(), v.getUmin(),
                v.getUmax(), fnv1aWords(v.getImageBuffer(), v.getImageBufferLength()), milliseconds,
                peakMegabytes(RUSAGE_SELF), peakMegabytes(RUSAGE_CHILDREN));
}

} // namespace

int main(int argc, char** argv)
{
    const bool writes = argc == 4 && std::strcmp(argv[2], "--nifti") == 0;
    if (argc != 2 && !writes) {
        std::cerr << "usage: zorv-load PATH [--nifti OUT.nii.gz]" << std::endl;
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        zorvAcquisitionParameters parameters;
        parameters.path = argv[1];
        std::unique_ptr<zorvAcquisitionAbstract> loaded(zorvAcquisitionFactory::createAcquisition(parameters));
        const auto end = std::chrono::steady_clock::now();
        const auto& volume = static_cast<const zorvAcquisition&>(*loaded);
        volume.printAttributes(std::cout);
        std::cout.flush();
        std::cerr << volume.loadWarningLines() << std::flush;
        printSummary(volume, std::chrono::duration<double, std::milli>(end - start).count());
        if (writes) {
            std::fflush(stdout);
            const auto before = std::chrono::steady_clock::now();
            zorvNiftiWriter::write(volume, argv[3], volume.getSeriesDescription());
            const auto after = std::chrono::steady_clock::now();
            std::printf("nifti %s nifti_ms %g\n", argv[3],
                        std::chrono::duration<double, std::milli>(after - before).count());
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        std::printf("refused load_ms %g peak_mb %.1f helper_peak_mb %.1f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    peakMegabytes(RUSAGE_SELF), peakMegabytes(RUSAGE_CHILDREN));
    } catch (...) {
        std::cerr << "zorv-load: the load failed with an unknown error" << std::endl;
    }
    return 1;
}
