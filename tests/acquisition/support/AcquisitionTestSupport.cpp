/*
 * Gives the acquisition tests their common tools: loading a path through the factory, turning an
 * expected load failure into its text, raw file access, and the voxels of an 8- or 16-bit record
 * as 16-bit numbers. loadError builds on load, and voxelsOf on voxels16. asUnprivileged stands
 * apart: it forks, and only the child's text comes back, over a pipe, so nothing else the work
 * changes in memory reaches the test.
 */
#include "AcquisitionTestSupport.h"

#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvtest {

std::string testData(const std::string& relative)
{
    return std::string(ZORV_TESTDATA_DIR) + "/" + relative;
}

std::unique_ptr<zorvAcquisition> load(const std::string& path)
{
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    return std::unique_ptr<zorvAcquisition>(
        static_cast<zorvAcquisition*>(zorvAcquisitionFactory::createAcquisition(parameters)));
}

std::vector<std::string> loaderLogCategories()
{
    return {"zorv.acquisition.record", "zorv.acquisition.dicom", "zorv.acquisition.series"};
}

std::string loadError(const std::string& path)
{
    try {
        load(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // ADD_FAILURE marks the test failed without ending it, so the caller still gets a string, an
    // empty one.
    ADD_FAILURE() << path << " loaded although it must not";
    return std::string();
}

bool endsWith(const std::string& text, const std::string& ending)
{
    // The size test comes first: with a text shorter than the ending, the unsigned subtraction
    // would wrap round.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::vector<unsigned char> fileBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint16_t> voxels16(const zorvAcquisition& record)
{
    std::vector<std::uint16_t> v(record.getImageBufferLength() / 2);
    std::memcpy(v.data(), record.getImageBuffer(), v.size() * 2);
    return v;
}

std::string asUnprivileged(const std::function<std::string()>& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(ends[0]);
        // The groups and the group id go first, since setuid gives up the right to change them. A
        // caller that is not root skips all three.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            text = std::string("the child threw: ") + error.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0)
                ::_exit(3);
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    // Read to the end before waiting: a text larger than the pipe holds would leave the child
    // blocked in write and the parent in waitpid.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(ends[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status);
    return text;
}

std::vector<std::uint16_t> voxelsOf(const zorvAcquisition& record)
{
    if (record.getBitsAllocated() != 8)
        return voxels16(record);
    // Each byte becomes one voxel; as unsigned char, a byte of 200 stays 200 and does not turn
    // negative.
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.getImageBuffer());
    return std::vector<std::uint16_t>(bytes, bytes + record.getImageBufferLength());
}

} // namespace zorvtest
