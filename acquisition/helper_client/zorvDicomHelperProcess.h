#ifndef ZORV_DICOM_HELPER_PROCESS_H
#define ZORV_DICOM_HELPER_PROCESS_H

#include "zorvDicomHeader.h"
#include "zorvSharedVoxels.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class zorvDicomHelperMemory;
class zorvDicomHelperMessage;
struct zorvDicomFileFacts;

// One running DICOM helper program, which does every call into GDCM's
// reader and codecs for the loader: a malformed file can then end that
// process, never the viewer. GDCM parses untrusted bytes, so the helper is
// treated as hostile once it has read any: it runs in a process group of
// its own, confined (see zorvDicomHelperSandbox), with an empty
// environment, under limits of its address space (growing with the file,
// within what the load's other helpers leave of its share:
// zorvDicomHelperMemory), its files' size (none may grow), its processes
// and its core dumps (none). Every answer has a deadline, bounded from the
// bytes the request reads or decodes, so that a helper stuck on a file is
// caught on that file; a load that goes on being answered is never ended
// for its length (the user may cancel it: zorvLoadProgress), and a helper
// that can no longer answer is ended as soon as that shows. Nothing it
// sends is taken unchecked: its header must fit the loader's own reading
// of the file, its voxels are copied out of the shared memory, never
// mapped, and its texts are bounded and printable. Started with posix_spawn (the
// viewer runs threads, so it is never forked), it serves one request at a
// time; a helper that ended, however it ended, is ended with everything it
// started and started afresh for the next request. Used by one thread at a
// time.
class zorvDicomHelperProcess {
public:
    struct Limits {
        // Time for a request: base, and more for every byte read or decoded.
        std::chrono::milliseconds time{20000};
        double bytesPerSecond = 20e6;
        // Address space: base (the program, its libraries and GDCM's
        // dictionaries, many times what they take), and so many times the
        // bytes read and decoded. The base is what every helper of a load
        // is counted at in its share, so it is kept small enough for one
        // helper per core.
        std::uint64_t addressSpace = std::uint64_t(512) << 20;
        unsigned fileFactor = 4;
        unsigned decodedFactor = 8;
        // The address space of a load's helpers together; 0 for half of
        // the machine's memory (see zorvDicomHelperMemory).
        std::uint64_t loadAddressSpace = 0;
    };
    // The limits every helper of the process works under. Only tests
    // change them, to meet a limit quickly.
    static Limits& limits();

    // The program: beside the running executable, and nowhere else, so a
    // program copied away from its build finds none rather than another
    // build's.
    static std::string programPath();
    // Stands another program in for the helper, or the real one again when
    // empty. Only tests call it.
    static void useProgram(const std::string& program);

    // Starts the helper at once, so that it loads GDCM while the loader
    // does other work. A helper of a load's pool shares the load's memory.
    explicit zorvDicomHelperProcess(std::shared_ptr<zorvDicomHelperMemory> loadMemory = nullptr);
    ~zorvDicomHelperProcess();
    zorvDicomHelperProcess(const zorvDicomHelperProcess&) = delete;
    zorvDicomHelperProcess& operator=(const zorvDicomHelperProcess&) = delete;

    struct Reply {
        enum Status {
            DONE,
            // GDCM answered that it cannot do it.
            DECLINED,
            // The helper ended, was ended or could not be started.
            STOPPED
        };
        Status status = STOPPED;
        // Why, for a refusal or a stop, in words a user understands.
        std::string reason;
    };

    // What GDCM makes of fileName, of which it reads the first
    // contentLength bytes (all when 0), up to its pixel data only unless
    // withPixelData (for a file whose pixel data the loader reads itself).
    // The same file asked for again is answered from the last reply.
    // walked, when given, is the loader's own reading of the file, which
    // the answer must agree with.
    Reply open(const std::string& fileName, std::uint64_t contentLength, std::shared_ptr<const zorvDicomHeader>& header,
               const zorvDicomFileFacts* walked = nullptr, bool withPixelData = true);
    // GDCM's decoding of fileName's pixel data, length bytes as the header
    // gave them, opening the file first unless it is the open one. The
    // voxels stay until the next decoding or the object's end.
    Reply decode(const std::string& fileName, std::uint64_t contentLength, std::uint64_t length,
                 const zorvSharedVoxels*& decoded);

    // Drops what is known of the open file: a later load may find another
    // file under its name.
    void forgetOpenFile();

    // The pid of the running helper, 0 when none runs.
    pid_t pid() const { return child; }

private:
    struct Exchange;

    bool start();
    // A helper ready for a request, started when none runs; false when it
    // cannot be started.
    bool running();
    // posix_spawn of the program; 0 or the error.
    int spawn(int in, int out, int filesEnd);
    // Ends the helper and its process group; the helper's wait status.
    int stop();
    void limitFixed() const;
    // The address space of the next request, in the hard limit set at the
    // open (which covers reserve bytes decoded); false when that limit
    // would have to rise and cannot.
    bool limitAddressSpace(std::uint64_t fileBytes, std::uint64_t decodedBytes, std::uint64_t reserve);
    // The deadlines of a request that reads or decodes bytes, with file to
    // hand over (-1 for none).
    Exchange timeFor(std::uint64_t bytes, int file) const;
    // One request and its reply; reserve as for limitAddressSpace.
    Reply exchange(const zorvDicomHelperMessage& request, zorvDicomHelperMessage& reply, std::uint64_t fileBytes,
                   std::uint64_t decodedBytes, std::uint64_t reserve, int file);
    Reply againIfLost(const std::function<Reply()>& request);
    Reply openOnce(const std::string& fileName, std::uint64_t contentLength,
                   std::shared_ptr<const zorvDicomHeader>& header, const zorvDicomFileFacts* walked,
                   bool withPixelData);
    Reply decodeOnce(const std::string& fileName, std::uint64_t contentLength, std::uint64_t length,
                     const zorvSharedVoxels*& decoded);
    Reply greet(const Exchange& what);
    Reply stopped(const std::string& reason);
    // Why the helper cannot answer, or empty while it may.
    std::string silence(bool requestSent) const;
    // The reason for a transfer that did not complete.
    Reply failed(int outcome, const Exchange& what, const std::string& silent, std::uint64_t claimed);
    std::string endingOf(int status) const;
    static std::string endingBetweenFiles(int status);
    // Whether the last request still lies in the helper's pipe, unread.
    bool requestUnread() const;

    pid_t child = 0;
    bool greeted = false;
    // The last request lost its helper to no doing of the file's.
    bool lost = false;
    // The hard limit of the helper's address space, and the one it was
    // started with; 0 before the first request.
    std::uint64_t addressCeiling = 0;
    std::uint64_t startedCeiling = 0;
    int requests = -1;
    int replies = -1;
    int files = -1;
    int voxels = -1;
    std::string program;
    std::string startFailure;
    std::string openName;
    std::shared_ptr<const zorvDicomHeader> openHeader;
    bool openWithPixelData = true;
    zorvSharedVoxels copied;
    std::shared_ptr<zorvDicomHelperMemory> memory;
};

#endif
