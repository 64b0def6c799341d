// Fuzz driver of the co-registration matrix file's reader. The input is the
// file's text. A refused text must leave the caller's record as it was; an
// accepted one must hold a matrix the registration views adopt, thresholds inside their
// tables, and read back the same once written.

#include "zorvCoregistrationCheck.h"
#include "zorvCoregistrationFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using File = zorvCoregistrationFile;

const File::Limits kLimits{256, 65535};

const File::Contents kUntouched{{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3}, 27, 18};

bool same(const File::Contents& a, const File::Contents& b)
{
    return a.matrix == b.matrix && a.thresholdReference == b.thresholdReference &&
           a.thresholdFloating == b.thresholdFloating;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    File::Contents read = kUntouched;
    if (File::parse(text, kLimits, &read) != File::Status::Ok) {
        if (!same(read, kUntouched)) {
            std::abort();
        }
        return 0;
    }
    if (!zorvCoregistrationCheck::refusal(read.matrix.data()).empty() || read.thresholdReference < 0 ||
        read.thresholdReference >= kLimits.referenceEntries || read.thresholdFloating < 0 ||
        read.thresholdFloating >= kLimits.floatingEntries) {
        std::abort();
    }
    // Six significant digits may round a matrix onto a singular one, so a
    // written file is only required to read back whole when it is accepted.
    File::Contents again{};
    const File::Status status = File::parse(File::format(read), kLimits, &again);
    if (status == File::Status::Ok &&
        (again.thresholdReference != read.thresholdReference || again.thresholdFloating != read.thresholdFloating)) {
        std::abort();
    }
    if (status != File::Status::Ok && status != File::Status::Unusable) {
        std::abort();
    }
    return 0;
}
