// A stand-in for the DICOM helper program, as a decoder taken over by a
// crafted file would behave: it speaks the helper's protocol with the real
// server's answers, then does one thing wrong, named by the name it is
// started under (a link to it named after the way). Unless the way tries
// the sandbox, it runs unconfined, as a decoder that escaped would.

#include "zorvDicomHeader.h"
#include "zorvDicomHelperMessage.h"
#include "zorvDicomHelperSandbox.h"
#include "zorvDicomHelperServer.h"

#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmTrace.h>
#include <gdcmVR.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

using Header = zorvDicomHeader;

zorvDicomHeader::Element* elementOf(Header& header, std::uint16_t group, std::uint16_t element)
{
    for (Header::Element& e : header.elements)
        if (e.group == group && e.element == element)
            return &e;
    return nullptr;
}

// A value of the real server's element changed, or the element added
// where the file holds none.
void changeElement(Header& header, std::uint16_t group, std::uint16_t element, const std::string& value)
{
    Header::Element* e = elementOf(header, group, element);
    if (!e) {
        Header::Element added;
        added.group = group;
        added.element = element;
        added.vr = gdcm::VR::INVALID;
        header.elements.push_back(added);
        e = &header.elements.back();
    }
    e->hasValue = true;
    e->bytes = value;
}

// An MR file shown as CT, anything else as MR.
void otherModality(Header& header)
{
    const Header::Element* modality = elementOf(header, 0x0008, 0x0060);
    changeElement(header, 0x0008, 0x0060, modality && modality->bytes.rfind("MR", 0) == 0 ? "CT" : "MR");
}

void nameWithEscapeCodes(Header& header)
{
    // A Patient Name that would clear the user's terminal and forge a line
    // of the loader's own.
    changeElement(header, 0x0010, 0x0010, "\x1b[2J\nWarning: injected");
}

void modalityAsANumber(Header& header)
{
    if (Header::Element* e = elementOf(header, 0x0008, 0x0060))
        e->vr = gdcm::VR::FD;
}

// The frames GDCM counts, as a three-dimensional image or not.
unsigned framesOf(const Header& header)
{
    return header.numberOfDimensions == 3 ? header.dimensions[2] : 1;
}

void otherDimensionCount(Header& header)
{
    header.numberOfDimensions = header.numberOfDimensions == 3 ? 2 : 3;
    header.dimensions[2] = 1;
}

void addAFrame(Header& header)
{
    header.bufferLength = header.bufferLength / framesOf(header) * (framesOf(header) + 1);
    header.dimensions[2] = framesOf(header) + 1;
    header.numberOfDimensions = 3;
}

// The step between frames the file's Slice Thickness gives.
void thicknessAsTheStep(Header& header)
{
    const Header::Element* thickness = elementOf(header, 0x0018, 0x0050);
    header.spacing[2] = thickness ? std::strtod(thickness->bytes.c_str(), nullptr) : 3.5;
}

// The step between frames the file's Frame Time gives.
void frameTimeAsTheStep(Header& header)
{
    const Header::Element* time = elementOf(header, 0x0018, 0x1063);
    header.spacing[2] = time ? std::strtod(time->bytes.c_str(), nullptr) : 40;
}

void signedSamples(Header& header)
{
    header.pixelRepresentation = 1 - header.pixelRepresentation;
    const bool wasSigned =
        header.scalarType == gdcm::PixelFormat::INT8 || header.scalarType == gdcm::PixelFormat::INT16;
    const bool eight = header.scalarType == gdcm::PixelFormat::INT8 || header.scalarType == gdcm::PixelFormat::UINT8;
    const gdcm::PixelFormat::ScalarType types[2][2] = {{gdcm::PixelFormat::UINT16, gdcm::PixelFormat::INT16},
                                                       {gdcm::PixelFormat::UINT8, gdcm::PixelFormat::INT8}};
    header.scalarType = types[eight][!wasSigned];
    header.scalarTypeName = gdcm::PixelFormat(types[eight][!wasSigned]).GetScalarTypeAsString();
}

// Each value the real server's header carries, changed in turn, as a
// decoder taken over by the file would answer; the names ending in "-only"
// change GDCM's own value, not the elements it read.
const std::pair<const char*, std::function<void(Header&)>> LIES[] = {
    {"says-it-cannot-read", [](Header& h) { h.read = false; }},
    {"says-it-cannot-read-a-non-image",
     [](Header& h) {
         h.read = false;
         h.mediaStorageIsImage = false;
     }},
    {"says-it-cannot-read-an-empty-data-set",
     [](Header& h) {
         h.read = false;
         h.dataSetEmpty = true;
     }},
    {"says-the-data-set-is-empty", [](Header& h) { h.dataSetEmpty = true; }},
    {"knows-no-media-storage", [](Header& h) { h.mediaStorageKnown = h.mediaStorageIsImage = false; }},
    {"says-it-is-no-image", [](Header& h) { h.mediaStorageIsImage = false; }},
    {"lies-about-the-modality", otherModality},
    {"names-the-patient-with-escape-codes", nameWithEscapeCodes},
    {"lies-about-the-value-representation", modalityAsANumber},
    {"drops-an-element", [](Header& h) { h.elements.erase(h.elements.begin()); }},
    {"lies-about-the-number-of-dimensions", otherDimensionCount},
    {"swaps-rows-and-columns", [](Header& h) { std::swap(h.dimensions[0], h.dimensions[1]); }},
    {"lies-about-the-frames", addAFrame},
    {"swaps-the-origin", [](Header& h) { std::swap(h.origin[0], h.origin[1]); }},
    {"puts-the-origin-at-x-0", [](Header& h) { h.origin[0] = 0; }},
    {"moves-the-origin", [](Header& h) { h.origin[0] = 910; }},
    {"puts-the-origin-at-0", [](Header& h) { h.origin[0] = h.origin[1] = h.origin[2] = 0; }},
    {"raises-the-origin", [](Header& h) { h.origin[2] += 5; }},
    {"swaps-the-spacing", [](Header& h) { std::swap(h.spacing[0], h.spacing[1]); }},
    {"stretches-the-spacing", [](Header& h) { h.spacing[0] = h.spacing[1] = h.spacing[2] = 7; }},
    {"stretches-the-frame-step", [](Header& h) { h.spacing[2] = 7; }},
    {"gives-the-slice-thickness-as-the-frame-step", thicknessAsTheStep},
    {"turns-the-orientation",
     [](Header& h) {
         const double turned[6] = {0, 1, 0, 1, 0, 0};
         std::copy(turned, turned + 6, h.directionCosines);
     }},
    {"turns-the-orientation-axial",
     [](Header& h) {
         const double axial[6] = {1, 0, 0, 0, 1, 0};
         std::copy(axial, axial + 6, h.directionCosines);
     }},
    {"gives-the-frame-time-as-the-frame-step", frameTimeAsTheStep},
    {"gives-a-pixel-spacing-of-a-third", [](Header& h) { h.spacing[0] = h.spacing[1] = 0.3; }},
    {"lies-about-the-rescale",
     [](Header& h) {
         h.slope = 1000;
         h.intercept = 5000;
     }},
    {"lies-about-the-samples-per-pixel", [](Header& h) { h.samplesPerPixel = 3; }},
    {"lies-about-the-bits-allocated", [](Header& h) { h.bitsAllocated = h.bitsAllocated == 8 ? 16 : 8; }},
    {"lies-about-the-bits-stored",
     [](Header& h) {
         h.bitsStored = 4;
         h.highBit = 3;
     }},
    {"lies-about-the-pixel-representation-only", [](Header& h) { h.pixelRepresentation = 1 - h.pixelRepresentation; }},
    {"lies-about-the-sign", signedSamples},
    {"lies-about-the-sample-type",
     [](Header& h) {
         h.scalarType = gdcm::PixelFormat::FLOAT32;
         h.scalarTypeName = "FLOAT32";
     }},
    {"lies-about-the-sample-type-name-only", [](Header& h) { h.scalarTypeName = "INT8"; }},
    {"lies-about-the-photometric-interpretation",
     [](Header& h) {
         h.photometric = gdcm::PhotometricInterpretation::RGB;
         h.photometricName = "RGB";
     }},
    {"lies-about-the-photometric-code-only",
     [](Header& h) { h.photometric = gdcm::PhotometricInterpretation::YBR_FULL_422; }},
    {"lies-about-the-compression", [](Header& h) { h.encapsulated = !h.encapsulated; }},
    {"lies-about-the-byte-order", [](Header& h) { h.littleEndian = !h.littleEndian; }},
    {"lies-about-the-decoded-length", [](Header& h) { h.bufferLength *= 2; }},
    {"lies-about-the-raw-pixel-data", [](Header& h) { h.rawPixelData = !h.rawPixelData; }},
    {"lies-about-the-pixel-data-length",
     [](Header& h) { h.rawPixelLength = h.rawPixelLength ? h.rawPixelLength - 2 : 64; }},
    {"lies-about-the-pixel-data-padding", [](Header& h) { h.rawContentLength = h.rawPixelLength + 2; }},
    {"lies-about-the-content-length-by-one", [](Header& h) { ++h.rawContentLength; }}};

// "changes-element-GGGGEEEE": that element's value changed ("7" put
// after it), or the element added where the file holds none.
bool changesAnElement(const std::string& way, Header& header)
{
    const std::string prefix = "changes-element-";
    if (way.rfind(prefix, 0) != 0 || way.size() != prefix.size() + 8)
        return false;
    const unsigned long tag = std::stoul(way.substr(prefix.size()), nullptr, 16);
    const auto group = std::uint16_t(tag >> 16);
    const auto element = std::uint16_t(tag);
    const Header::Element* e = elementOf(header, group, element);
    changeElement(header, group, element, (e ? e->bytes : std::string()) + "7");
    return true;
}

// The way's lie, if it is one.
std::function<void(Header&)> lieOf(const std::string& way)
{
    for (const auto& [name, lie] : LIES)
        if (way == name)
            return lie;
    if (way.rfind("changes-element-", 0) == 0)
        return [way](Header& header) { changesAnElement(way, header); };
    return nullptr;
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

// The words a reader that fails gives, numbered as the ways name them:
// a reason of its own, one that blames the file, none, and one that would
// clear the terminal, forge a line and close the quote it is shown in.
const char* const FAILURE_WORDS[] = {"it is not a DICOM file", "its RLE data is truncated", "",
                                     "\x1b[2J\nWarning: \"injected\" \\"};

// "fails-opening-at-L-saying-K" and "fails-decoding-at-L-saying-K": the
// open or the decoding of the file whose Slice Location is -L (its whole
// part), or of any file for L "any", fails with the words K.
struct Failing {
    bool opening = false;
    bool decoding = false;
    long location = 0;
    std::string words;

    bool on(long at) const { return location == ANY || at == location; }
    static constexpr long ANY = -2;
};

Failing failingOf(const std::string& way)
{
    Failing failing;
    for (const char* kind : {"fails-opening-at-", "fails-decoding-at-"}) {
        if (way.rfind(kind, 0) != 0)
            continue;
        const std::size_t saying = way.find("-saying-");
        if (saying == std::string::npos)
            return failing;
        failing.opening = kind[6] == 'o';
        failing.decoding = !failing.opening;
        const std::string at = way.substr(std::strlen(kind), saying - std::strlen(kind));
        failing.location = at == "any" ? Failing::ANY : std::stol(at);
        failing.words = FAILURE_WORDS[std::stoul(way.substr(saying + 8))];
    }
    return failing;
}

// The whole part of the Slice Location less than zero an answer gives, or
// -1 for none.
long locationOf(const zorvDicomHelperMessage& reply)
{
    zorvDicomHeader header;
    zorvDicomHelperMessage copy = reply;
    if (copy.kind() != zorvDicomHelperMessage::HEADER || !header.decode(copy))
        return -1;
    const Header::Element* location = elementOf(header, 0x0020, 0x1041);
    return location ? long(-std::strtod(location->bytes.c_str(), nullptr)) : -1;
}

std::string failed(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

class Fake {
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
            if (request.kind() != zorvDicomHelperMessage::HELLO)
                afterAnswering();
        }
    }

private:
    bool send(const zorvDicomHelperMessage& reply) const { return reply.send(replies); }

    // The first helper of its name ends once its first answer is out,
    // before the loader's next request: by itself, or killed by another
    // process (which it waits for, so that it never reads that request).
    void afterAnswering() const
    {
        if (way == "exits-after-its-first-answer" && first)
            ::_exit(0);
        if (way == "is-killed-after-its-first-answer" && first)
            byAnotherProcess({SIGSEGV});
    }

    // Another process sends it the signals, a little apart, and ends; it
    // goes on once that process has ended.
    static void byAnotherProcess(std::initializer_list<int> signals)
    {
        const pid_t self = ::getpid();
        const pid_t other = ::fork();
        if (other == 0) {
            for (const int signal : signals) {
                ::kill(self, signal);
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            ::_exit(0);
        }
        while (other > 0 && ::waitpid(other, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    bool answer(zorvDicomHelperMessage& request)
    {
        switch (request.kind()) {
        case zorvDicomHelperMessage::HELLO:
            return greet(request);
        case zorvDicomHelperMessage::OPEN:
            return answerOpen(request);
        default:
            return answerDecode(request);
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
        if (failing.opening || failing.decoding) {
            const zorvDicomHelperMessage reply = server.answer(request);
            openLocation = locationOf(reply);
            if (failing.opening && failing.on(openLocation))
                return send(zorvDicomHelperServer::failure(failing.words));
            return send(reply);
        }
        if (const std::function<void(Header&)> lie = lieOf(way))
            return send(altered(server.answer(request), lie));
        if (way == "waits-for-another-request")
            return true;
        // Another process stops or ends it while the loader waits for its
        // answer.
        if (way == "is-stopped-by-another-process" || way == "is-ended-by-another-process") {
            const pid_t self = ::getpid();
            if (::fork() == 0) {
                ::kill(self, way == "is-stopped-by-another-process" ? SIGSTOP : SIGTERM);
                ::_exit(0);
            }
            waitForever();
        }
        // Stopped and continued by another process within its deadline.
        if (way == "is-stopped-and-continued")
            byAnotherProcess({SIGSTOP, SIGCONT});
        if (way == "tries-to-stop-itself")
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
        struct stat info {};
        if (way == "tries-to-look-up-a-path" && ::fstatat(AT_FDCWD, "/etc/passwd", &info, AT_EMPTY_PATH) != 0)
            return send(zorvDicomHelperServer::failure(failed("looking up /etc/passwd")));
        if (way == "tries-to-start-a-thread") {
            pthread_t thread{};
            const int error = ::pthread_create(
                &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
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
        if (failing.decoding && failing.on(openLocation))
            return send(zorvDicomHelperServer::failure(failing.words));
        if (way == "shrinks-its-voxels" && ::ftruncate(VOXELS, 0) != 0)
            return false;
        if (way == "grows-its-voxels")
            ::posix_fallocate(VOXELS, 0, off_t(64) << 20);
        if ((way == "zeroes-its-samples" || way == "repeats-the-last-samples") &&
            reply.kind() == zorvDicomHelperMessage::DECODED)
            changeSamples();
        return send(reply);
    }

    // The samples it decoded zeroed, or those it decoded the time before
    // put in their place (the first time, their bytes reversed).
    void changeSamples()
    {
        struct stat info {};
        if (::fstat(VOXELS, &info) != 0 || info.st_size <= 0)
            return;
        const std::size_t length = std::size_t(info.st_size);
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, VOXELS, 0);
        if (mapped == MAP_FAILED)
            return;
        auto* samples = static_cast<unsigned char*>(mapped);
        if (way == "zeroes-its-samples") {
            std::memset(samples, 0, length);
        } else {
            std::string decoded(reinterpret_cast<const char*>(samples), length);
            if (previous.size() != length)
                previous.assign(decoded.rbegin(), decoded.rend());
            std::memcpy(samples, previous.data(), length);
            previous = std::move(decoded);
        }
        ::munmap(mapped, length);
    }

    const std::string way;
    const int replies;
    const bool first;
    const Failing failing = failingOf(way);
    long openLocation = -1;
    zorvDicomHelperServer server;
    std::string previous;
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
    const bool once = way == "is-killed-after-its-greeting" || way == "exits-after-its-first-answer" ||
                      way == "is-killed-after-its-first-answer";
    return Fake(way, replies, once && firstOfItsName(name)).run();
}
