// What loading PATH cannot go below on this machine: every file of PATH (a
// file, or a directory's files, listed as the loader lists a tree) read
// whole into its own place in one fresh buffer of their total size, through
// the worker pool the loader shares its slices out with, on as many
// threads as it takes; the kernel zeroes the buffer's pages as the reads
// first touch them, as it does the volume's. With --decode, also the time
// GDCM's own decoder takes for the files' pixel data, one file after the
// other in one thread, into one fresh buffer of the decoded volume's size.
// The last line is
// `floor read_ms <t> files <n> bytes <n> threads <n> [decode_ms <t> cores <n>]`.

#include "zorvThreadStart.h"
#include "zorvVolumeMemory.h"
#include "zorvWorkerPool.h"

#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The regular files of path, in name order.
std::vector<std::string> filesOf(const std::string& path)
{
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(path))
        return {path};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Each file read whole to its place; false when one cannot be.
bool readAll(const std::vector<std::string>& files, zorvWorkerPool& pool, std::size_t& total, unsigned& threads)
{
    std::vector<std::size_t> sizes(files.size());
    std::vector<int> descriptors(files.size(), -1);
    std::atomic<bool> failed{false};
    pool.forEachIndex(files.size(), [&](std::size_t k) {
        descriptors[k] = ::open(files[k].c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (descriptors[k] < 0 || ::fstat(descriptors[k], &info) != 0)
            failed = true;
        else
            sizes[k] = std::size_t(info.st_size);
    });
    std::vector<std::size_t> offsets(files.size() + 1, 0);
    for (std::size_t k = 0; k < files.size(); ++k)
        offsets[k + 1] = offsets[k] + sizes[k];
    total = offsets.back();
    std::unique_ptr<char[]> buffer(new char[std::max<std::size_t>(total, 1)]);
    zorvVolumeMemory::adviseHugePages(buffer.get(), total);
    pool.forEachIndex(files.size(), [&](std::size_t k) {
        std::size_t got = 0;
        while (descriptors[k] >= 0 && got < sizes[k]) {
            const ssize_t n = ::pread(descriptors[k], buffer.get() + offsets[k] + got, sizes[k] - got, off_t(got));
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        if (got != sizes[k])
            failed = true;
        if (descriptors[k] >= 0)
            ::close(descriptors[k]);
    });
    threads = zorvWorkerPool::threadsFor(files.size());
    return !failed;
}

// GDCM's decoding of every image file, one after the other; false when
// it decodes one not.
bool decodeAll(const std::vector<std::string>& files)
{
    std::size_t total = 0;
    std::unique_ptr<char[]> volume;
    std::size_t at = 0;
    for (const std::string& file : files) {
        gdcm::ImageReader reader;
        reader.SetFileName(file.c_str());
        // What is no image (the stamp beside the bench's series) is
        // passed over, as the loader passes it over.
        if (!reader.Read())
            continue;
        const std::size_t length = reader.GetImage().GetBufferLength();
        if (!volume) {
            total = length * files.size();
            volume.reset(new char[total]);
            zorvVolumeMemory::adviseHugePages(volume.get(), total);
        }
        if (at + length > total || !reader.GetImage().GetBuffer(volume.get() + at))
            return false;
        at += length;
    }
    return volume != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const bool decode = argc == 3 && std::strcmp(argv[2], "--decode") == 0;
    if (argc != 2 && !decode) {
        std::cerr << "usage: zorv-load-floor PATH [--decode]" << std::endl;
        return 2;
    }
    gdcm::Trace::SetWarning(false);
    zorvWorkerPool pool;
    const Clock::time_point start = Clock::now();
    const std::vector<std::string> files = filesOf(argv[1]);
    std::size_t total = 0;
    unsigned threads = 0;
    if (!readAll(files, pool, total, threads)) {
        std::cerr << "zorv-load-floor: a file of " << argv[1] << " cannot be read" << std::endl;
        return 1;
    }
    const double readMs = millisecondsSince(start);
    std::printf("floor read_ms %g files %zu bytes %zu threads %u", readMs, files.size(), total, threads);
    if (decode) {
        const Clock::time_point decodeStart = Clock::now();
        if (!decodeAll(files)) {
            std::cerr << "\nzorv-load-floor: GDCM cannot decode a file of " << argv[1] << std::endl;
            return 1;
        }
        std::printf(" decode_ms %g cores %d", millisecondsSince(decodeStart), zorvThreadStart::availableCores());
    }
    std::printf("\n");
    return 0;
}
