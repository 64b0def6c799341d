#ifndef ZORV_DICOM_HELPER_SANDBOX_H
#define ZORV_DICOM_HELPER_SANDBOX_H

#include <string>

// The confinement the DICOM helper program enters once GDCM is loaded and
// before it reads a byte of a user's file, so that a file that takes the
// decoder over gains nothing of the viewer's: no new privileges through
// exec, no capabilities, an empty root where the kernel allows the
// namespaces for it, and a seccomp allow-list of what decoding calls.
// Memory, reading and writing the descriptors the helper holds, its own
// signals (abort) and the time are allowed. Opening or looking at paths,
// asking which devices it runs on and starting a thread fail with an
// error, which the libraries live with (the count of processors, say, is
// then taken from the scheduler, and openjpeg decodes on one thread). A
// thread fails as under the limit of no processes the loader sets, which
// binds every user but root, so that it binds a viewer run as root too. Anything
// else (kill, fork, exec, sockets, ptrace, resizing files, setting limits,
// another process's memory) ends the helper with SIGSYS, which the loader
// reports as a forbidden system call.
class zorvDicomHelperSandbox {
public:
    // filesSocket is the socket the loader hands each file's descriptor
    // over; it is the one socket the helper may receive from. Empty when
    // the helper is confined, else why it could not be.
    static std::string enter(int filesSocket);
};

#endif
