// A stand-in for the DICOM helper program, as a decoder taken over by a
// crafted file would behave: it speaks the helper's protocol with the real
// server's answers, then does one thing wrong, named by the name it is
// started under (a link to it named after the way). Unless the way tries
// the sandbox, it runs unconfined, as a decoder that escaped would.

#include "zorvDicomHeader.h"
#include "zorvDicomHelperMessage.h"
#include "zorvDicomHelperSandbox.h"
#include "zorvDicomHelperServer.h"

#include <gdcmPixelFormat.h>
#include <gdcmTrace.h>
#include <gdcmVR.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int VOXELS = 3;
constexpr int FILES = 4;

[[noreturn]] void waitForever()
{
    for (;;)
        ::pause();
}

void spin(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The real server's header, changed by lie.
zorvDicomHelperMessage altered(zorvDicomHelperMessage reply, const std::function<void(zorvDicomHeader&)>& lie)
{
    zorvDicomHeader header;
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !header.decode(reply))
        return reply;
    lie(header);
    zorvDicomHelperMessage changed(zorvDicomHelperMessage::HEADER);
    header.encode(changed);
    return changed;
}

void swapRowsAndColumns(zorvDicomHeader& header)
{
    std::swap(header.dimensions[0], header.dimensions[1]);
}

void addAFrame(zorvDicomHeader& header)
{
    header.numberOfDimensions = 3;
    header.dimensions[2] = 2;
    header.bufferLength *= 2;
}

void floatSamples(zorvDicomHeader& header)
{
    header.scalarType = gdcm::PixelFormat::FLOAT32;
    header.scalarTypeName = "FLOAT32";
}

void modalityAsANumber(zorvDicomHeader& header)
{
    for (zorvDicomHeader::Element& e : header.elements)
        if (e.group == 0x0008 && e.element == 0x0060)
            e.vr = gdcm::VR::FD;
}

// A Patient Name that would clear the user's terminal and forge a line of
// the loader's own.
void nameWithEscapeCodes(zorvDicomHeader& header)
{
    for (zorvDicomHeader::Element& e : header.elements)
        if (e.group == 0x0010 && e.element == 0x0010)
            e.bytes = "\x1b[2J\nWarning: injected";
}

// The first helper started under this name only: the link's marker file
// says whether one was.
bool firstOfItsName(const std::string& name)
{
    const int marker = ::open((name + ".started").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (marker < 0)
        return false;
    ::close(marker);
    return true;
}

void setElement(zorvDicomHeader& header, std::uint16_t group, std::uint16_t element, const std::string& value)
{
    for (zorvDicomHeader::Element& e : header.elements) {
        if (e.group == group && e.element == element) {
            e.hasValue = true;
            e.bytes = value;
        }
    }
}

// Headers that place the image elsewhere than the file does: in GDCM's
// own geometry and in the elements the loader reads, alike.
void moveTheOrigin(zorvDicomHeader& header)
{
    header.origin[0] = 910;
    setElement(header, 0x0020, 0x0032, "910\\0\\0 ");
}

void stretchTheSpacing(zorvDicomHeader& header)
{
    header.spacing[0] = header.spacing[1] = header.spacing[2] = 7;
    setElement(header, 0x0028, 0x0030, "7\\7 ");
}

// Only GDCM's step between frames: the loader takes the spacing across
// the image from the file where it gives one.
void stretchTheFrameStep(zorvDicomHeader& header)
{
    header.spacing[2] = 7;
}

// A Grid Frame Offset Vector the file does not hold: GDCM's default step
// between frames would then pass for the file's own.
void claimADoseGrid(zorvDicomHeader& header)
{
    zorvDicomHeader::Element grid;
    grid.group = 0x3004;
    grid.element = 0x000C;
    grid.vr = gdcm::VR::DS;
    grid.hasValue = true;
    grid.bytes = "0\\1\\2 ";
    header.elements.push_back(grid);
}

void turnTheOrientation(zorvDicomHeader& header)
{
    const double turned[6] = {0, 1, 0, 1, 0, 0};
    std::copy(turned, turned + 6, header.directionCosines);
    setElement(header, 0x0020, 0x0037, "0\\1\\0\\1\\0\\0 ");
}

void giveAOneValuePosition(zorvDicomHeader& header)
{
    setElement(header, 0x0020, 0x0032, "910 ");
}

// Rescale values, those GDCM derived and the elements it read, that would
// scale every value of the volume by 1000 and move it by 5000.
void scaleTheValues(zorvDicomHeader& header)
{
    header.slope = 1000;
    header.intercept = 5000;
    setElement(header, 0x0028, 0x1053, "1000");
    setElement(header, 0x0028, 0x1052, "5000");
}

const std::pair<const char*, void (*)(zorvDicomHeader&)> LIES[] = {
    {"swaps-rows-and-columns", swapRowsAndColumns},
    {"lies-about-the-frames", addAFrame},
    {"lies-about-the-sample-type", floatSamples},
    {"lies-about-the-value-representation", modalityAsANumber},
    {"names-the-patient-with-escape-codes", nameWithEscapeCodes},
    {"moves-the-origin", moveTheOrigin},
    {"stretches-the-spacing", stretchTheSpacing},
    {"stretches-the-frame-step", stretchTheFrameStep},
    {"claims-a-dose-grid", claimADoseGrid},
    {"turns-the-orientation", turnTheOrientation},
    {"gives-a-one-value-position", giveAOneValuePosition},
    {"lies-about-the-rescale", scaleTheValues}};

// A reason of a MiB that would rewrite the user's terminal and forge a
// result line of its own.
std::string longReason()
{
    std::string reason =
        "a reason\n\rvolume 1x1x1 spacing 1 1 1 origin 0 0 0 bits 16 range 0 0 hash 0 load_ms 1\n\x1b[2J";
    reason.resize(std::size_t(1) << 20, 'x');
    return reason;
}

// Fills the helper's own request pipe, through /proc, so that the loader's
// next request cannot be written.
void fillRequests()
{
    const int pipe = ::open("/proc/self/fd/0", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string junk(4096, 'j');
    while (pipe >= 0 && ::write(pipe, junk.data(), junk.size()) > 0) {
    }
}

// Takes address space in 16 MiB pieces until its limit refuses more, and
// keeps it; the MiB it holds in all.
std::size_t holdWhatItMay()
{
    static std::size_t held = 0;
    constexpr std::size_t PIECE = std::size_t(16) << 20;
    while (::mmap(nullptr, PIECE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) !=
           MAP_FAILED)
        held += PIECE >> 20;
    return held;
}

std::string failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

class Fake
{
public:
    Fake(const std::string& way, int replies, bool first)
        : way(way), replies(replies), first(first), server(STDIN_FILENO, replies, VOXELS, FILES, std::string())
    {
    }

    int run()
    {
        for (;;) {
            zorvDicomHelperMessage request;
            if (request.receive(STDIN_FILENO) != zorvDicomHelperMessage::RECEIVED)
                return 0;
            if (way == "spins-before-each-answer" && request.kind() != zorvDicomHelperMessage::HELLO)
                spin(std::chrono::milliseconds(2000));
            if (!answer(request))
                return 0;
        }
    }

private:
    bool send(const zorvDicomHelperMessage& reply) const { return reply.send(replies); }

    bool answer(zorvDicomHelperMessage& request)
    {
        switch (request.kind()) {
        case zorvDicomHelperMessage::HELLO: return greet(request);
        case zorvDicomHelperMessage::OPEN: return answerOpen(request);
        default: return answerDecode(request);
        }
    }

    static zorvDicomHelperMessage anotherBuild()
    {
        zorvDicomHelperMessage ready(zorvDicomHelperMessage::READY);
        ready.putText("another build");
        ready.putText(std::string());
        return ready;
    }

    // The first helper of its name greets late, as the loader already
    // waits for it, and is killed from outside as soon as it has.
    bool greet(zorvDicomHelperMessage& request)
    {
        if (way == "another-build")
            return send(anotherBuild());
        const bool killed = way == "is-killed-after-its-greeting" && first;
        if (killed)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const bool sent = send(server.answer(request));
        if (killed)
            ::kill(::getpid(), SIGKILL);
        return sent;
    }

    bool answerOpen(zorvDicomHelperMessage& request)
    {
        for (const auto& [name, lie] : LIES)
            if (way == name)
                return send(altered(server.answer(request), lie));
        if (way == "waits-for-another-request")
            return true;
        if (way == "stops-itself")
            ::raise(SIGSTOP);
        if (way == "forks-and-exits") {
            if (::fork() == 0)
                waitForever();
            ::_exit(0);
        }
        if (way == "closes-its-output") {
            ::close(replies);
            ::close(STDOUT_FILENO);
            waitForever();
        }
        if (way == "sends-an-oversized-answer") {
            const std::uint32_t frame[] = {zorvDicomHelperMessage::HEADER, 0xFFFFFFFFu};
            if (::write(replies, frame, sizeof frame) < 0)
                return false;
            waitForever();
        }
        if (way == "holds-what-it-may")
            return send(zorvDicomHelperServer::failure("held " + std::to_string(holdWhatItMay()) + " MiB"));
        if (way == "answers-with-a-long-reason")
            return send(zorvDicomHelperServer::failure(longReason()));
        if (way == "tries-to-kill-its-parent" && ::kill(::getppid(), SIGSEGV) != 0)
            return send(zorvDicomHelperServer::failure(failed("kill")));
        if (way == "tries-to-open-a-file") {
            const std::string memory = "/proc/" + std::to_string(::getppid()) + "/mem";
            if (::open(memory.c_str(), O_RDWR | O_CLOEXEC) < 0)
                return send(zorvDicomHelperServer::failure(failed("opening " + memory)));
        }
        if (way == "tries-to-fork" && ::fork() < 0)
            return send(zorvDicomHelperServer::failure(failed("fork")));
        // A path that exists on every machine; as an ordinary user the
        // loader's open files under /proc would do too.
        struct stat info{};
        if (way == "tries-to-look-up-a-path" && ::fstatat(AT_FDCWD, "/etc/passwd", &info, AT_EMPTY_PATH) != 0)
            return send(zorvDicomHelperServer::failure(failed("looking up /etc/passwd")));
        if (way == "tries-to-start-a-thread") {
            pthread_t thread{};
            const int error = ::pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
            if (error != 0)
                return send(zorvDicomHelperServer::failure(std::string("starting a thread: ") + std::strerror(error)));
            ::pthread_join(thread, nullptr);
        }
        const bool sent = send(server.answer(request));
        if (way == "fills-its-requests") {
            fillRequests();
            waitForever();
        }
        return sent;
    }

    bool answerDecode(zorvDicomHelperMessage& request)
    {
        const zorvDicomHelperMessage reply = server.answer(request);
        if (way == "shrinks-its-voxels" && ::ftruncate(VOXELS, 0) != 0)
            return false;
        if (way == "grows-its-voxels")
            ::posix_fallocate(VOXELS, 0, off_t(64) << 20);
        return send(reply);
    }

    const std::string way;
    const int replies;
    const bool first;
    zorvDicomHelperServer server;
};

} // namespace

int main(int, char** argv)
{
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
    std::signal(SIGPIPE, SIG_IGN);
    const std::string name = argv[0];
    const std::string way = name.substr(name.rfind('/') + 1);
    const int replies = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (replies < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0)
        return 1;
    ::close(nowhere);
    if (way.rfind("tries-", 0) == 0 && !zorvDicomHelperSandbox::enter(FILES).empty())
        return 1;
    return Fake(way, replies, way == "is-killed-after-its-greeting" && firstOfItsName(name)).run();
}
