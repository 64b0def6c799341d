/*
 * Serves the loader from inside the helper process: one message is received, dispatched by its
 * kind and answered with one reply before the next is read. An open request reads the file with
 * GDCM and flattens what the loader needs into a zorvDicomHeader. A decode request then works on
 * the reader, stream and opened flag which that step left behind, so it has to follow a successful
 * open. Decoded voxels do not travel in the reply: they are written into shared memory whose size
 * must equal the requested length. Refusals go back as FAILED replies that carry a reason.
 */
#include "zorvDicomHelperServer.h"

#include "zorvDicomHeader.h"
#include "zorvDicomHelperMessage.h"

#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>

#include <algorithm>
#include <ext/stdio_filebuf.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

// With presenceOnly the tag and value representation are recorded but no bytes are copied, so the
// loader learns that the element exists without paying for its content.
zorvDicomHeader::Element elementOf(const gdcm::DataElement& element, bool presenceOnly)
{
    zorvDicomHeader::Element e;
    e.group = element.GetTag().GetGroup();
    e.element = element.GetTag().GetElement();
    e.vr = static_cast<std::uint64_t>(gdcm::VR::VRType(element.GetVR()));
    const gdcm::ByteValue* value = element.GetByteValue();
    if (value && !presenceOnly) {
        e.hasValue = true;
        // A longer value is cut to MAX_VALUE bytes, so one oversized element cannot swell the
        // reply.
        const std::size_t length = std::min<std::size_t>(std::size_t(value->GetLength()), zorvDicomHeader::MAX_VALUE);
        // An element of zero length can come without a pointer; hasValue is then set while bytes
        // stays empty, which keeps "present but empty" apart from "no value".
        if (value->GetPointer())
            e.bytes.assign(value->GetPointer(), length);
    }
    return e;
}

} // namespace

zorvDicomHelperServer::zorvDicomHelperServer(int requests, int replies, int voxels, int files,
                                             const std::string& unconfined)
    : requests(requests), replies(replies), voxels(voxels), files(files), unconfined(unconfined)
{
}

zorvDicomHelperMessage zorvDicomHelperServer::failure(const std::string& why)
{
    zorvDicomHelperMessage reply(zorvDicomHelperMessage::FAILED);
    reply.putText(why);
    return reply;
}

zorvDicomHelperMessage zorvDicomHelperServer::answer(zorvDicomHelperMessage& request)
{
    switch (request.kind()) {
    case zorvDicomHelperMessage::HELLO: {
        // The two texts must be read in the order they are put here: the build first, then the
        // reason for being unconfined, empty when there is none.
        zorvDicomHelperMessage ready(zorvDicomHelperMessage::READY);
        ready.putText(zorvDicomHelperMessage::build());
        ready.putText(unconfined);
        return ready;
    }
    case zorvDicomHelperMessage::OPEN: return open(request);
    case zorvDicomHelperMessage::DECODE: return decode(request);
    default: return failure("unknown request");
    }
}

int zorvDicomHelperServer::run()
{
    for (;;) {
        zorvDicomHelperMessage request;
        // Anything but a whole message ends the service with status 0, which covers the loader
        // closing its end of the pipe.
        if (request.receive(requests) != zorvDicomHelperMessage::RECEIVED)
            return 0;
        if (!answer(request).send(replies))
            return 0;
        // Tested after the send, so that a READY reply still carries the reason to the loader
        // before the process ends. A helper with such a reason serves one request and no more.
        if (!unconfined.empty())
            return 1;
    }
}

// The file comes as a descriptor: the helper opens no path. A file padded
// with zeros after its last element is read without the padding: GDCM
// takes a long time over every padding byte as if it were an element.
zorvDicomHelperMessage zorvDicomHelperServer::open(zorvDicomHelperMessage& request)
{
    // Cleared before anything can fail, so a refused open never leaves the previous image
    // available to decode. The old reader goes first, then the stream it reads from, then the
    // buffer under that stream: each is destroyed before what it points to.
    opened = false;
    reader = std::make_unique<gdcm::ImageReader>();
    stream.reset();
    source.reset();
    // Taken first, so that no request leaves its file behind for the next.
    const int fd = zorvDicomHelperMessage::receiveDescriptor(files);
    if (fd < 0)
        return failure("no file came with the request");
    // The buffer takes over the descriptor and closes it when destroyed, so the early returns
    // below do not leak it.
    auto file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
    std::uint64_t contentLength = 0;
    if (!request.getU64(contentLength) || !request.atEnd())
        return failure("malformed request");
    struct stat info{};
    // A length of 0, or one that reaches the file's end, reads the file directly. For a file of
    // 1000 bytes and a contentLength of 600, the first 600 are copied into memory and GDCM meets
    // the end of the stream there.
    if (contentLength > 0 && ::fstat(fd, &info) == 0 && contentLength < std::uint64_t(info.st_size)) {
        std::string content(contentLength, '\0');
        if (file->sgetn(&content[0], std::streamsize(contentLength)) != std::streamsize(contentLength))
            return failure("the file cannot be read");
        source = std::make_unique<std::stringbuf>(content, std::ios::in);
    } else {
        source = std::move(file);
    }
    // Held as members because the reader keeps using the stream, and the stream its buffer, after
    // this method returns.
    stream = std::make_unique<std::istream>(source.get());
    reader->SetStream(*stream);
    try {
        opened = reader->Read();
    } catch (const std::exception&) {
        opened = false;
    }
    // A failed read is still answered with HEADER, its read flag false, so the loader can judge
    // the file by whatever elements GDCM did get.
    zorvDicomHelperMessage reply(zorvDicomHelperMessage::HEADER);
    describe(reply);
    return reply;
}

void zorvDicomHelperServer::describe(zorvDicomHelperMessage& reply) const
{
    zorvDicomHeader header;
    header.read = opened;
    const gdcm::File& file = reader->GetFile();
    const gdcm::DataSet& dataSet = file.GetDataSet();
    header.dataSetEmpty = dataSet.IsEmpty();
    if (!header.dataSetEmpty) {
        gdcm::MediaStorage mediaStorage;
        mediaStorage.SetFromFile(file);
        header.mediaStorageKnown = !mediaStorage.IsUndefined();
        header.mediaStorageIsImage = header.mediaStorageKnown && gdcm::MediaStorage::IsImage(mediaStorage);
    }
    // Wanted elements the data set lacks are left out of the list, so the loader must look them up
    // by tag and not by position.
    for (const zorvDicomHeader::Wanted& wanted : zorvDicomHeader::wanted()) {
        const gdcm::Tag tag(wanted.group, wanted.element);
        if (dataSet.FindDataElement(tag))
            header.elements.push_back(elementOf(dataSet.GetDataElement(tag), wanted.presenceOnly));
    }
    if (opened) {
        const gdcm::Image& image = reader->GetImage();
        header.numberOfDimensions = image.GetNumberOfDimensions();
        const unsigned int* dims = image.GetDimensions();
        // Missing dimensions count as 1: a flat 512 x 512 image is reported as 512, 512, 1.
        for (unsigned i = 0; i < 3; ++i)
            header.dimensions[i] = i < header.numberOfDimensions ? dims[i] : 1;
        for (unsigned i = 0; i < 3; ++i) {
            header.origin[i] = image.GetOrigin(i);
            header.spacing[i] = image.GetSpacing(i);
        }
        const double* cosines = image.GetDirectionCosines();
        std::copy(cosines, cosines + 6, header.directionCosines);
        header.slope = image.GetSlope();
        header.intercept = image.GetIntercept();
        const gdcm::PixelFormat& format = image.GetPixelFormat();
        header.samplesPerPixel = format.GetSamplesPerPixel();
        header.bitsAllocated = format.GetBitsAllocated();
        header.bitsStored = format.GetBitsStored();
        header.highBit = format.GetHighBit();
        header.pixelRepresentation = format.GetPixelRepresentation();
        header.scalarType = static_cast<int>(format.GetScalarType());
        header.scalarTypeName = format.GetScalarTypeAsString();
        header.photometric = static_cast<int>(image.GetPhotometricInterpretation().GetType());
        const char* pi = gdcm::PhotometricInterpretation::GetPIString(image.GetPhotometricInterpretation());
        header.photometricName = pi ? pi : "";
        const gdcm::TransferSyntax& syntax = image.GetTransferSyntax();
        header.encapsulated = syntax.IsEncapsulated();
        header.littleEndian = syntax.GetSwapCode() == gdcm::SwapCode::LittleEndian;
        header.bufferLength = image.GetBufferLength();
        const gdcm::ByteValue* raw = image.GetDataElement().GetByteValue();
        header.rawPixelData = raw != nullptr;
        header.rawPixelLength = raw ? std::uint64_t(raw->GetLength()) : 0;
        header.rawContentLength = header.rawPixelLength;
        // Trailing zero bytes are counted off to tell content from padding: ten bytes ending in
        // three zeros give 7, and all zeros give 0. Compressed pixel data is held as fragments,
        // not as one byte value, so both lengths are then 0.
        const char* bytes = raw ? raw->GetPointer() : nullptr;
        while (bytes && header.rawContentLength > 0 && bytes[header.rawContentLength - 1] == 0)
            --header.rawContentLength;
    }
    header.encode(reply);
}

// The loader sized the shared memory from the header; GDCM must decode
// exactly that many bytes, or its buffer would not be the one the loader
// checked.
zorvDicomHelperMessage zorvDicomHelperServer::decode(zorvDicomHelperMessage& request) const
{
    std::uint64_t length = 0;
    // Zero is refused here because a mapping of no bytes cannot be made.
    if (!request.getU64(length) || length == 0)
        return failure("malformed request");
    if (!opened)
        return failure("no image is open");
    const gdcm::Image& image = reader->GetImage();
    if (image.GetBufferLength() != length)
        return failure("GDCM would decode another length than the header gives");
    struct stat info{};
    // The object must have exactly the image's size: touching mapped pages past the end of a
    // shorter one would end the process with a signal.
    if (::fstat(voxels, &info) != 0 || std::uint64_t(info.st_size) != length)
        return failure("the shared memory does not fit the image");
    void* out = ::mmap(nullptr, std::size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, voxels, 0);
    if (out == MAP_FAILED)
        return failure("the shared memory cannot be mapped");
    bool decoded = false;
    try {
        // GDCM writes straight into the shared pages, so the loader sees the voxels without
        // another copy. A false result and an exception are both answered as a failure, after the
        // mapping is released.
        decoded = image.GetBuffer(static_cast<char*>(out));
    } catch (const std::exception&) {
        decoded = false;
    }
    ::munmap(out, std::size_t(length));
    return decoded ? zorvDicomHelperMessage(zorvDicomHelperMessage::DECODED) : failure("GDCM cannot decode the pixel data");
}
