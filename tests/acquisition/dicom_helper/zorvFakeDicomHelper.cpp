// A stand-in for the DICOM helper program, as a decoder taken over by a
// crafted file would behave: it speaks the helper's protocol with the real
// server's answers, then does one thing wrong, named by the name it is
// started under (a link to it named after the way). Unless the way tries
// the sandbox, it runs unconfined, as a decoder that escaped would.

#include "zorvDicomHeader.h"
#include "zorvDicomHelperMessage.h"
#include "zorvDicomHelperSandbox.h"
#include "zorvDicomHelperServer.h"

#include <gdcmTrace.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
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

zorvDicomHelperMessage swappedRowsAndColumns(zorvDicomHelperMessage reply)
{
    zorvDicomHeader header;
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !header.decode(reply))
        return reply;
    std::swap(header.dimensions[0], header.dimensions[1]);
    zorvDicomHelperMessage swapped(zorvDicomHelperMessage::HEADER);
    header.encode(swapped);
    return swapped;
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

// A header that places the image elsewhere than the file does: in GDCM's
// own geometry and in the elements the loader reads, alike.
zorvDicomHelperMessage liesAboutGeometry(zorvDicomHelperMessage reply, const std::string& way)
{
    zorvDicomHeader header;
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !header.decode(reply))
        return reply;
    if (way == "moves-the-origin") {
        header.origin[0] = 910;
        setElement(header, 0x0020, 0x0032, "910\\0\\0 ");
    } else if (way == "stretches-the-spacing") {
        header.spacing[0] = header.spacing[1] = header.spacing[2] = 7;
        setElement(header, 0x0028, 0x0030, "7\\7 ");
    } else if (way == "turns-the-orientation") {
        const double turned[6] = {0, 1, 0, 1, 0, 0};
        std::copy(turned, turned + 6, header.directionCosines);
        setElement(header, 0x0020, 0x0037, "0\\1\\0\\1\\0\\0 ");
    } else if (way == "gives-a-one-value-position") {
        setElement(header, 0x0020, 0x0032, "910 ");
    }
    zorvDicomHelperMessage lie(zorvDicomHelperMessage::HEADER);
    header.encode(lie);
    return lie;
}

// A header whose rescale values, those GDCM derived and the elements it
// read, would scale every value of the volume by 1000 and move it by 5000.
zorvDicomHelperMessage liesAboutRescale(zorvDicomHelperMessage reply)
{
    zorvDicomHeader header;
    if (reply.kind() != zorvDicomHelperMessage::HEADER || !header.decode(reply))
        return reply;
    header.slope = 1000;
    header.intercept = 5000;
    setElement(header, 0x0028, 0x1053, "1000");
    setElement(header, 0x0028, 0x1052, "5000");
    zorvDicomHelperMessage lie(zorvDicomHelperMessage::HEADER);
    header.encode(lie);
    return lie;
}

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

std::string failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

class Fake
{
public:
    Fake(const std::string& way, int replies)
        : way(way), replies(replies), server(STDIN_FILENO, replies, VOXELS, FILES, std::string())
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
        case zorvDicomHelperMessage::HELLO:
            return send(way == "another-build" ? anotherBuild() : server.answer(request));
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

    bool answerOpen(zorvDicomHelperMessage& request)
    {
        if (way == "swaps-rows-and-columns")
            return send(swappedRowsAndColumns(server.answer(request)));
        if (way == "moves-the-origin" || way == "stretches-the-spacing" || way == "turns-the-orientation" ||
            way == "gives-a-one-value-position")
            return send(liesAboutGeometry(server.answer(request), way));
        if (way == "lies-about-the-rescale")
            return send(liesAboutRescale(server.answer(request)));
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
    return Fake(way, replies).run();
}
