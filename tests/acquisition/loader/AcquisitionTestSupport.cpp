/*
 * Helpers for loader tests: they build data paths, load acquisitions quietly or for their error
 * text, and move raw bytes between files, image buffers and vectors.
 */
#include "AcquisitionTestSupport.h"

#include "StreamCapture.h"
#include "zorvAcquisitionFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zorvtest {

std::string testData(const std::string& relative)
{
    return std::string(ZORV_TESTDATA_DIR) + "/" + relative;
}

std::unique_ptr<zorvAcquisition> load(const std::string& path)
{
    // Named objects keep both captures alive until the factory call has finished.
    const StreamCapture out(std::cout);
    const StreamCapture err(std::cerr);
    zorvAcquisitionParameters parameters;
    parameters.path = path;
    // The cast is unchecked, so the factory must really yield this type; the caller owns the
    // result.
    return std::unique_ptr<zorvAcquisition>(
        static_cast<zorvAcquisition*>(zorvAcquisitionFactory::createAcquisition(parameters)));
}

std::string loadError(const std::string& path)
{
    try {
        load(path);
    } catch (const std::runtime_error& error) {
        // Other exception types pass through to the test.
        return error.what();
    }
    // Records a non-fatal failure, so execution goes on to the empty return.
    ADD_FAILURE() << path << " loaded although it must not";
    return std::string();
}

bool endsWith(const std::string& text, const std::string& ending)
{
    // Checking the size first keeps the unsigned subtraction from wrapping.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::vector<unsigned char> fileBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

std::vector<std::uint16_t> voxels16(const zorvAcquisition& record)
{
    // An odd last byte is dropped: 7 bytes give 3 voxels.
    std::vector<std::uint16_t> v(record.getImageBufferLength() / 2);
    std::memcpy(v.data(), record.getImageBuffer(), v.size() * 2);
    return v;
}

} // namespace zorvtest
