#ifndef ZORV_DICOM_HELPER_PROCESS_H
#define ZORV_DICOM_HELPER_PROCESS_H

#include "zorvDicomHeader.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

class zorvSharedVoxels;
class zorvDicomHelperMessage;

// One running DICOM helper program, which does every call into GDCM's
// reader and codecs for the loader: a malformed file can then end that
// process, never the viewer. Started with posix_spawn (the viewer runs
// threads, so it is never forked), it serves one request at a time under
// an address-space limit and a time limit that grow with the file; one
// that does not answer in time is killed. A helper that ended, however it
// ended, is started afresh for the next request. Used by one thread at a
// time.
class zorvDicomHelperProcess
{
public:
    struct Limits
    {
        // Time for a request: base, and more for every byte read or decoded.
        std::chrono::milliseconds time{20000};
        double bytesPerSecond = 20e6;
        // Address space: base (the program, its libraries and GDCM's
        // dictionaries), and so many times the bytes read and decoded.
        std::uint64_t addressSpace = std::uint64_t(2) << 30;
        unsigned fileFactor = 4;
        unsigned decodedFactor = 8;
    };
    // The limits every helper of the process works under. Only tests
    // change them, to meet a limit quickly.
    static Limits& limits();

    // The program: beside the running executable, or where the build put
    // it.
    static std::string programPath();

    // Starts the helper at once, so that it loads GDCM while the loader
    // does other work.
    zorvDicomHelperProcess();
    ~zorvDicomHelperProcess();
    zorvDicomHelperProcess(const zorvDicomHelperProcess&) = delete;
    zorvDicomHelperProcess& operator=(const zorvDicomHelperProcess&) = delete;

    struct Reply
    {
        enum Status
        {
            DONE,
            // GDCM answered that it cannot do it.
            DECLINED,
            // The helper ended, was killed or could not be started.
            STOPPED
        };
        Status status = STOPPED;
        // Why, for a refusal or a stop, in words a user understands.
        std::string reason;
    };

    // What GDCM makes of fileName, of which it reads the first
    // contentLength bytes (all when 0). The same file asked for again is
    // answered from the last reply.
    Reply open(const std::string& fileName, std::uint64_t contentLength,
               std::shared_ptr<const zorvDicomHeader>& header);
    // GDCM's decoding of fileName's pixel data, length bytes as the header
    // gave them, opening the file first unless it is the open one. The
    // voxels stay mapped until the next decoding or the helper's end.
    Reply decode(const std::string& fileName, std::uint64_t contentLength, std::uint64_t length,
                 const zorvSharedVoxels*& decoded);

    // Drops what is known of the open file: a later load may find another
    // file under its name.
    void forgetOpenFile();

    // The pid of the running helper, 0 when none runs.
    pid_t pid() const { return child; }

private:
    bool start();
    // posix_spawn of the program; 0 or the error.
    int spawn(const std::string& program, int in, int out);
    void stop();
    Reply exchange(const zorvDicomHelperMessage& request, zorvDicomHelperMessage& reply, std::uint64_t fileBytes,
                   std::uint64_t decodedBytes);
    Reply stopped(const std::string& reason);
    std::string endingOf(int status) const;

    pid_t child = 0;
    int requests = -1;
    int replies = -1;
    int voxels = -1;
    std::string startFailure;
    std::string openName;
    std::shared_ptr<const zorvDicomHeader> openHeader;
    std::unique_ptr<zorvSharedVoxels> mapping;
};

#endif
