// Fuzz driver of the file entry: the input is written to a file and opened
// as the viewer opens a single file; GDCM reads it in the DICOM helper, the
// walk, the checks and the conversions run here. Refusing it with the
// loader's error is fine; aborting, hanging, reading out of bounds or a
// record whose dimensions and bytes do not match its buffer is a finding.

#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvDicomHelperPool.h"
#include "zorvDicomHelperProcess.h"
#include "zorvDicomProcessor.h"
#include "zorvWorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string& inputDirectory()
{
    static std::string path;
    return path;
}

std::string inputPath()
{
    return inputDirectory() + "/input.dcm";
}

// Kept across inputs, so that every load finds its helper running.
std::shared_ptr<zorvDicomHelperPool>& helpers()
{
    static std::shared_ptr<zorvDicomHelperPool> pool;
    return pool;
}

void removeInput()
{
    std::remove(inputPath().c_str());
    ::rmdir(inputDirectory().c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The loader's dumps and diagnostics would flood the fuzzer's output.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    // One thread, and a file name of the same length in every run and on
    // every machine: what an input covers then depends on its bytes alone.
    zorvWorkerPool::limitThreads(1);
    char directory[] = "/tmp/zorv-fuzz-XXXXXX";
    if (!::mkdtemp(directory))
        std::abort();
    inputDirectory() = directory;
    // A file that makes GDCM loop costs this much, half the minute libFuzzer
    // gives an input. It stands far above the time of any file that GDCM
    // gets through (the slowest make GDCM allocate and fill gigabytes), even
    // on a core shared with the helper while a build runs on the others: a
    // file near the limit would end in time in one run and be stopped in
    // another, and the coverage, and with it the inputs the gate tries,
    // would differ.
    zorvDicomHelperProcess::limits().time = std::chrono::milliseconds(30000);
    helpers() = zorvDicomHelperPool::acquire();
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zorvAcquisitionParameters parameters;
    parameters.path = inputPath();
    try {
        std::unique_ptr<zorvAcquisitionAbstract> volume(zorvAcquisitionFactory::createAcquisition(parameters));
        // Every voxel of a volume that loads must be readable, and no more
        // nor fewer than its dimensions give.
        const auto& loaded = static_cast<const zorvAcquisition&>(*volume);
        if (!zorvDicomProcessor::matchesItsBuffer(loaded))
            std::abort();
        volatile unsigned char sink = 0;
        for (std::uint32_t i = 0; i < loaded.getImageBufferLength(); ++i)
            sink = sink ^ static_cast<unsigned char>(loaded.getImageBuffer()[i]);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
