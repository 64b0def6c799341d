// Fuzz driver of the directory entry: a small series of three ch2 slices
// whose middle one is the input, loaded as the viewer loads a folder. The
// scan, the sort, the series choice and the stacking (in place or through
// GDCM in the DICOM helper) meet the mutated file among sound ones. A
// load must either refuse with the loader's error or give a record whose
// dimensions and bytes match its buffer.

#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvDicomHelperPool.h"
#include "zorvDicomHelperProcess.h"
#include "zorvDicomProcessor.h"
#include "zorvWorkerPool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

struct Series {
    std::string directory;
    std::string input;
    // Kept across inputs, so that every load finds its helpers running.
    std::shared_ptr<zorvDicomHelperPool> helpers;
};

Series& series()
{
    static Series s;
    return s;
}

void removeSeries()
{
    std::error_code ignored;
    std::filesystem::remove_all(series().directory, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    // One thread, and paths of the same length in every run and on every
    // machine: what an input covers then depends on its bytes alone.
    zorvWorkerPool::limitThreads(1);
    // A file that makes GDCM loop costs this much, half the minute libFuzzer
    // gives an input. It stands far above the time of any file that GDCM
    // gets through (the slowest make GDCM allocate and fill gigabytes), even
    // on a core shared with the helper while a build runs on the others: a
    // file near the limit would end in time in one run and be stopped in
    // another, and the coverage, and with it the inputs the gate tries,
    // would differ.
    zorvDicomHelperProcess::limits().time = std::chrono::milliseconds(30000);
    char directory[] = "/tmp/zorv-fuzz-series-XXXXXX";
    if (!::mkdtemp(directory))
        std::abort();
    Series& s = series();
    s.directory = directory;
    const std::string ch2 = std::string(ZORV_TESTDATA_DIR) + "/ch2/axial/";
    for (const char* slice : {"IM0089.dcm", "IM0091.dcm"})
        std::filesystem::copy_file(ch2 + slice, s.directory + "/" + slice,
                                   std::filesystem::copy_options::overwrite_existing);
    s.input = s.directory + "/IM0090.dcm";
    s.helpers = zorvDicomHelperPool::acquire();
    std::atexit(removeSeries);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(series().input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zorvAcquisitionParameters parameters;
    parameters.path = series().directory;
    try {
        std::unique_ptr<zorvAcquisitionAbstract> volume(zorvAcquisitionFactory::createAcquisition(parameters));
        if (!zorvDicomProcessor::matchesItsBuffer(static_cast<const zorvAcquisition&>(*volume)))
            std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
