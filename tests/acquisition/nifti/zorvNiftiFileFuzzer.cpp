// Fuzz driver of the NIfTI reading: the input is written to a file named
// .nii (.nii.gz where it begins as gzip does) and opened as the viewer
// opens a file. Refusing it with the reader's error is fine; aborting,
// reading out of bounds, allocating beyond the limits or a record whose
// dimensions do not match its buffer is a finding.

#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvWorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

void removeInputs()
{
    std::remove((inputDirectory() + "/input.nii").c_str());
    std::remove((inputDirectory() + "/input.nii.gz").c_str());
    ::rmdir(inputDirectory().c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zorvWorkerPool::limitThreads(1);
    char folder[] = "nifti-fuzz-XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    inputDirectory() = folder;
    std::atexit(removeInputs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool gz = size >= 2 && data[0] == 0x1f && data[1] == 0x8b;
    const std::string path = inputDirectory() + (gz ? "/input.nii.gz" : "/input.nii");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    try {
        std::unique_ptr<zorvAcquisitionAbstract> loaded(zorvAcquisitionFactory::createAcquisition(parameters));
        const auto& record = static_cast<const zorvAcquisition&>(*loaded);
        const std::uint64_t needed = std::uint64_t(record.getDimensions(0)) * record.getDimensions(1) *
                                     record.getDimensions(2) * record.getSamplesPerPixel() *
                                     (record.getBitsAllocated() / 8);
        if (!record.getImageBuffer() || needed != record.getImageBufferLength())
            std::abort();
    } catch (const std::runtime_error&) {
    }
    std::remove(path.c_str());
    return 0;
}
