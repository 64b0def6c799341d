// The DICOM helper program: runs GDCM's reader and codecs for the loader,
// which starts it with its requests on standard input, its replies on
// standard output, the shared memory for decoded voxels as descriptor 3
// and the socket its files' descriptors come over as descriptor 4.

#include "zorvDicomHelperMessage.h"
#include "zorvDicomHelperSandbox.h"
#include "zorvDicomHelperServer.h"

#include <gdcmTrace.h>

#include <csignal>
#include <fcntl.h>
#include <new>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int VOXELS = 3;
constexpr int FILES = 4;

// Under its address-space limit an allocation that fails ends the helper
// with a status the loader reads as "out of memory"; GDCM would otherwise
// meet std::bad_alloc wherever it allocates.
void outOfMemory()
{
    ::_exit(zorvDicomHelperMessage::OUT_OF_MEMORY_STATUS);
}

} // namespace

int main()
{
    // A helper outlives no loader, however the loader ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() == 1)
        return 1;
    // Some real files make GDCM print a warning for every element it reads.
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    std::set_new_handler(outOfMemory);
    // A loader that went away closes the pipes; the helper then just ends.
    std::signal(SIGPIPE, SIG_IGN);
    // The replies leave standard output, where a library's message would
    // break into them.
    const int replies = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (replies < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0)
        return 1;
    ::close(nowhere);
    // GDCM's dictionaries are loaded with the program; from here on the
    // helper may read a user's bytes, and is confined before it does.
    const std::string unconfined = zorvDicomHelperSandbox::enter(FILES);
    return zorvDicomHelperServer(STDIN_FILENO, replies, VOXELS, FILES, unconfined).run();
}
