#ifndef ZORV_TESTS_ACQUISITION_TEST_SUPPORT_H
#define ZORV_TESTS_ACQUISITION_TEST_SUPPORT_H

#include "zorvAcquisition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvtest {

// A file or folder of the prepared test data.
std::string testData(const std::string& relative);

// Loads through the factory, as the viewer does.
std::unique_ptr<zorvAcquisition> load(const std::string& path);

// The log categories of the loader's libraries, for a LogCapture of all
// that a load logs.
std::vector<std::string> loaderLogCategories();

// The error text of a load that must fail; fails the test when it loads.
std::string loadError(const std::string& path);

// Whether `text` ends with `ending`.
bool endsWith(const std::string& text, const std::string& ending);

// A file's bytes, and a file of the given bytes.
std::vector<unsigned char> fileBytes(const std::string& name);
void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes);

// The voxels of a 16-bit record.
std::vector<std::uint16_t> voxels16(const zorvAcquisition& record);
// The voxels of an 8- or 16-bit record.
std::vector<std::uint16_t> voxelsOf(const zorvAcquisition& record);

// What work returns when it runs as a user without privileges: the tests
// run as root in CI, to whom permissions deny nothing, so work runs in a
// child process that has given up root (for the user nobody) before it
// starts. A failure of the child is returned as its text.
std::string asUnprivileged(const std::function<std::string()>& work);

} // namespace zorvtest

#endif
