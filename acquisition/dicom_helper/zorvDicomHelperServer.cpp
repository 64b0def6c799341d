/*
 * Answers one request after another from a pipe. An open request turns a descriptor taken from a
 * socket into a stream that GDCM reads, and what was found goes back as a header; a decode request
 * then writes that image's samples into memory shared with the loader. Between the two, the
 * reader, its stream and buffer, and the bits found in the file stay in the object, so a decode
 * needs a successful open before it, and a new open discards the last image. A request that fails
 * is answered with its reason and the loop goes on.
 */
#include "zorvDicomHelperServer.h"

#include "zorvDicomFileCheck.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomHeader.h"
#include "zorvDicomHelperMessage.h"
#include "zorvGatheredFrames.h"
#include "zorvRelabelledMeta.h"
#include "zorvRleDecoder.h"
#include "zorvSyntaxUid.h"

#include <gdcmImageRegionReader.h>
#include <gdcmMediaStorage.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmSequenceOfFragments.h>

#include <algorithm>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared as text with what the file check finds, as the choice is made before GDCM has read
// anything.
const char* const RLE_LOSSLESS = "1.2.840.10008.1.2.5";

// An element GDCM holds no byte value for, such as a sequence, still gives its tag and VR.
zorvDicomHeader::Element elementOf(const gdcm::DataElement& element)
{
    zorvDicomHeader::Element e;
    e.group = element.GetTag().GetGroup();
    e.element = element.GetTag().GetElement();
    e.vr = static_cast<std::uint64_t>(gdcm::VR::VRType(element.GetVR()));
    const gdcm::ByteValue* value = element.GetByteValue();
    if (value) {
        e.hasValue = true;
        // A longer value is cut here, which bounds what one element adds to the reply.
        const std::size_t length = std::min<std::size_t>(std::size_t(value->GetLength()), zorvDicomHeader::MAX_VALUE);
        // A value without a pointer counts as present but empty: hasValue is set and no bytes are
        // copied.
        if (value->GetPointer())
            e.bytes.assign(value->GetPointer(), length);
    }
    return e;
}

// A failed fstat gives 0, the same as an empty file. contentOf then returns an empty string, and
// open does not take the file as cut.
std::uint64_t fileSizeOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

// The first length bytes of a file (all of it for 0), read from its start
// whatever the descriptor's offset; empty when they cannot be read.
std::string contentOf(int fd, std::uint64_t length)
{
    if (length == 0)
        length = fileSizeOf(fd);
    std::string content(length, '\0');
    std::uint64_t done = 0;
    while (done < length) {
        // pread may give fewer bytes than asked for, hence the loop. It leaves the descriptor's
        // offset where it was, which matters because open may afterwards let GDCM read through the
        // same descriptor.
        const ssize_t got = ::pread(fd, &content[done], std::size_t(length - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        // The file ended before length or the read failed. What was read so far is dropped, so a
        // caller never takes a part for the whole.
        if (got <= 0)
            return std::string();
        done += std::uint64_t(got);
    }
    return content;
}

// Whether a data set under Explicit VR Little Endian that starts without a
// VR walks as implicit VR is known from the whole of it, which a file's
// head may not hold.
std::string relabelledImplicit(int fd, std::uint64_t contentLength)
{
    const std::string content = contentOf(fd, contentLength);
    zorvDicomFileFacts facts;
    zorvDicomFileCheck::scan(reinterpret_cast<const unsigned char*>(content.data()), content.size(), facts);
    // An empty result tells contentForGdcm's caller that the file needs no new meta information.
    return facts.implicitUnderExplicitMeta ? zorvRelabelledMeta::naming(content, zorvSyntaxUid::IMPLICIT_LITTLE)
                                           : std::string();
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
        zorvDicomHelperMessage ready(zorvDicomHelperMessage::READY);
        ready.putText(zorvDicomHelperMessage::build());
        ready.putText(unconfined);
        return ready;
    }
    case zorvDicomHelperMessage::OPEN:
        return open(request);
    case zorvDicomHelperMessage::DECODE:
        return decode(request);
    default:
        return failure("unknown request");
    }
}

int zorvDicomHelperServer::run()
{
    for (;;) {
        zorvDicomHelperMessage request;
        // A closed pipe and a broken message end the loop alike, with status 0.
        if (request.receive(requests) != zorvDicomHelperMessage::RECEIVED)
            return 0;
        if (!answer(request).send(replies))
            return 0;
        // Tested after the reply is sent, so that a READY message has carried the reason out
        // before the process ends with status 1.
        if (!unconfined.empty())
            return 1;
    }
}

// The file comes as a descriptor: the helper opens no path. A file padded
// with zeros after its last element is read without the padding: GDCM
// takes a long time over every padding byte as if it were an element. A
// file whose pixel data the loader reads itself is read up to it only,
// so that GDCM never holds a large volume.
zorvDicomHelperMessage zorvDicomHelperServer::open(zorvDicomHelperMessage& request)
{
    // Cleared before anything can fail: after a refused open, decode finds no image rather than
    // the previous one. The reader goes first, then the stream it reads, then the buffer under
    // that stream.
    opened = false;
    withPixelData = true;
    reader.reset();
    stream.reset();
    source.reset();
    // Taken first, so that no request leaves its file behind for the next.
    const int fd = zorvDicomHelperMessage::receiveDescriptor(files);
    if (fd < 0)
        return failure("no file came with the request");
    // The buffer owns the descriptor from here and closes it when destroyed, so the early returns
    // below leak nothing. If GDCM is given content from memory instead, the descriptor is closed
    // when this method returns.
    auto file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
    std::uint64_t contentLength = 0;
    std::uint64_t pixelData = 1;
    // The request must hold exactly two numbers, the second 0 or 1; anything left over is refused
    // as well.
    if (!request.getU64(contentLength) || !request.getU64(pixelData) || !request.atEnd() || pixelData > 1)
        return failure("malformed request");
    withPixelData = pixelData == 1;
    // With a file of 1200 bytes, a contentLength of 1000 cuts it, while 0, 1200 or more means the
    // whole file and is passed on as 0.
    const bool cut = contentLength > 0 && contentLength < fileSizeOf(fd);
    std::string content = contentForGdcm(fd, cut ? contentLength : 0);
    // Nothing had to be rewritten, but the end must still be kept from GDCM, so the leading bytes
    // are read into memory. An uncut file is streamed from its descriptor instead.
    if (content.empty() && cut) {
        content = contentOf(fd, contentLength);
        if (content.empty())
            return failure("the file cannot be read");
    }
    if (!content.empty()) {
        source = std::make_unique<std::stringbuf>(std::move(content), std::ios::in);
    } else {
        source = std::move(file);
    }
    // The stream does not own its buffer, nor the reader its stream, so both are members and live
    // as long as the reader does.
    stream = std::make_unique<std::istream>(source.get());
    auto information = withPixelData ? nullptr : std::make_unique<gdcm::ImageRegionReader>();
    // Kept because ReadInformation belongs to the derived class, while reader holds the base. The
    // pointer stays good when ownership moves to reader below.
    gdcm::ImageRegionReader* const upToPixelData = information.get();
    reader = information ? std::move(information) : std::make_unique<gdcm::ImageReader>();
    reader->SetStream(*stream);
    try {
        opened = upToPixelData ? upToPixelData->ReadInformation() : reader->Read();
    } catch (const std::exception&) {
        opened = false;
    }
    // A file GDCM could not read is answered with a header too, marked as not read, with whatever
    // elements were reached.
    zorvDicomHelperMessage reply(zorvDicomHelperMessage::HEADER);
    describe(reply);
    return reply;
}

// What the file gives of its samples is read first, from its head, by the
// loader's own walk: GDCM's reading of a part of a file loops on some files
// it reads whole. An RLE file of 8-bit samples with fewer bits stored has
// Bits Stored and High Bit, which follow Bits Allocated, set to 8 and 7 in
// what GDCM reads; a file where they do not lie so is read as it is.
std::string zorvDicomHelperServer::contentForGdcm(int fd, std::uint64_t contentLength)
{
    constexpr std::uint64_t HEAD = 64 * 1024;
    // The size is the upper bound because contentOf gives nothing when asked for more than the
    // file holds: a file of 10000 bytes is asked for 10000, not 65536.
    const std::string head = contentOf(fd, std::min(HEAD, fileSizeOf(fd)));
    zorvDicomFileFacts facts;
    zorvDicomFileCheck::scan(reinterpret_cast<const unsigned char*>(head.data()), head.size(), facts);
    // Set before the returns below, so decodeWithGdcm has this file's bits whichever way the
    // content is chosen. A negative bitsAllocated would become a huge unsigned number, so it is
    // passed as 0.
    fileBits = zorvStoredBits::of(facts, facts.bitsAllocated < 0 ? 0 : unsigned(facts.bitsAllocated));
    if (facts.explicitUnderImplicitMeta)
        return zorvRelabelledMeta::naming(contentOf(fd, contentLength), zorvSyntaxUid::EXPLICIT_LITTLE);
    if (facts.dataSetStartsWithoutVR)
        return relabelledImplicit(fd, contentLength);
    if (facts.transferSyntax != RLE_LOSSLESS || !fileBits.valid() || fileBits.allocated != 8 || fileBits.stored == 8)
        return std::string();
    // An element a row: its tag, VR, length and value.
    // clang-format off
    const unsigned char description[] = {0x28, 0, 0x00, 0x01, 'U', 'S', 2, 0, 8, 0,
                                         0x28, 0, 0x01, 0x01, 'U', 'S', 2, 0, std::uint8_t(fileBits.stored), 0,
                                         0x28, 0, 0x02, 0x01, 'U', 'S', 2, 0, std::uint8_t(fileBits.highBit), 0};
    // clang-format on
    std::string content = contentOf(fd, contentLength);
    // The three elements must follow one another exactly, 30 bytes in all. Matching them together
    // makes it unlikely that other bytes are changed by mistake.
    const std::size_t at = content.find(std::string(reinterpret_cast<const char*>(description), sizeof description));
    if (at == std::string::npos)
        return std::string();
    // A row is 10 bytes with its value at offset 8, so the second row's value is at 10 + 8 = 18
    // and the third's at 20 + 8 = 28. With 6 bits stored, the bytes 6 and 5 become 8 and 7; their
    // high bytes are 0 already.
    content[at + 18] = 8;
    content[at + 28] = 7;
    return content;
}

// Also runs after a failed read, so the part that asks for the image is kept behind opened.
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
    for (const zorvDicomHeader::Wanted& wanted : zorvDicomHeader::wanted()) {
        const gdcm::Tag tag(wanted.group, wanted.element);
        // An element the file lacks is left out of the list, which keeps it apart from one present
        // without a value.
        if (dataSet.FindDataElement(tag))
            header.elements.push_back(elementOf(dataSet.GetDataElement(tag)));
    }
    if (opened) {
        const gdcm::Image& image = reader->GetImage();
        header.numberOfDimensions = image.GetNumberOfDimensions();
        const unsigned int* dims = image.GetDimensions();
        // A flat image of 512 by 512 is given as 512, 512, 1; dims is not read beyond the number
        // of dimensions.
        for (unsigned i = 0; i < 3; ++i)
            header.dimensions[i] = i < header.numberOfDimensions ? dims[i] : 1;
        for (unsigned i = 0; i < 3; ++i) {
            header.origin[i] = image.GetOrigin(i);
            header.spacing[i] = image.GetSpacing(i);
        }
        const double* cosines = image.GetDirectionCosines();
        // Six numbers: the direction of the rows, then that of the columns.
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
        // A string cannot be built from a null pointer, so an unnamed interpretation gives an
        // empty name.
        header.photometricName = pi ? pi : "";
        const gdcm::TransferSyntax& syntax = image.GetTransferSyntax();
        header.encapsulated = syntax.IsEncapsulated();
        header.littleEndian = syntax.GetSwapCode() == gdcm::SwapCode::LittleEndian;
        header.bufferLength = image.GetBufferLength();
        // Null for encapsulated pixel data, which GDCM holds as a sequence of fragments; both raw
        // lengths are then 0.
        const gdcm::ByteValue* raw = image.GetDataElement().GetByteValue();
        header.rawPixelData = raw != nullptr;
        header.rawPixelLength = raw ? std::uint64_t(raw->GetLength()) : 0;
        header.rawContentLength = header.rawPixelLength;
        const char* bytes = raw ? raw->GetPointer() : nullptr;
        // Counts back over trailing zeros: the bytes 5 0 7 0 0 0 give a length of 6 and a content
        // length of 3. Data of zeros alone gives 0.
        while (bytes && header.rawContentLength > 0 && bytes[header.rawContentLength - 1] == 0)
            --header.rawContentLength;
    }
    header.encode(reply);
}

// The loader sized the shared memory from the header; GDCM must decode
// exactly that many bytes, or its buffer would not be the one the loader
// checked.
zorvDicomHelperMessage zorvDicomHelperServer::decode(zorvDicomHelperMessage& request)
{
    std::uint64_t length = 0;
    // A length of 0 is refused here, as mmap cannot map nothing.
    if (!request.getU64(length) || length == 0)
        return failure("malformed request");
    if (!opened)
        return failure("no image is open");
    if (!withPixelData)
        return failure("the image was opened without its pixel data");
    gdcm::Image& image = reader->GetImage();
    if (image.GetBufferLength() != length)
        return failure("GDCM would decode another length than the header gives");
    struct stat info {};
    // Writing to pages past the end of a shorter object would raise SIGBUS, so the size is checked
    // before mapping.
    if (::fstat(voxels, &info) != 0 || std::uint64_t(info.st_size) != length)
        return failure("the shared memory does not fit the image");
    // MAP_SHARED is what lets the loader see the samples; a private mapping would keep them in
    // this process.
    void* out = ::mmap(nullptr, std::size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED, voxels, 0);
    if (out == MAP_FAILED)
        return failure("the shared memory cannot be mapped");
    // Both ways return an empty string for success. The mapping is removed after either result,
    // before the reply is made.
    const std::string why = image.GetTransferSyntax() == gdcm::TransferSyntax::RLELossless
                                ? decodeRle(image, static_cast<char*>(out), length)
                                : decodeWithGdcm(image, static_cast<char*>(out));
    ::munmap(out, std::size_t(length));
    return why.empty() ? zorvDicomHelperMessage(zorvDicomHelperMessage::DECODED) : failure(why);
}

std::string zorvDicomHelperServer::decodeWithGdcm(gdcm::Image& image, char* out) const
{
    // With 16 bits allocated, the format becomes 16 bits stored with high bit 15, so GDCM has no
    // unused bits to clear. The header was sent by open and is not affected.
    if (fileBits.needsWholeSamples()) {
        gdcm::PixelFormat whole = image.GetPixelFormat();
        whole.SetBitsStored(static_cast<unsigned short>(fileBits.allocated));
        whole.SetHighBit(static_cast<unsigned short>(fileBits.allocated - 1));
        image.SetPixelFormat(whole);
    }
    // A fault found here does not stop decoding: the image is then unchanged and GDCM still tries
    // it. The fault is only told if GDCM fails too.
    const std::string ungathered = zorvGatheredFrames::gather(image, reader->GetFile().GetDataSet());
    bool decoded = false;
    try {
        decoded = image.GetBuffer(out);
    } catch (const std::exception&) {
        decoded = false;
    }
    if (decoded)
        return std::string();
    return ungathered.empty() ? "GDCM cannot decode the pixel data"
                              : "GDCM cannot decode the pixel data: it " + ungathered;
}

// Every frame is one fragment, as the standard has RLE data stored.
std::string zorvDicomHelperServer::decodeRle(const gdcm::Image& image, char* out, std::uint64_t length) const
{
    const gdcm::SequenceOfFragments* fragments = image.GetDataElement().GetSequenceOfFragments();
    const unsigned* dims = image.GetDimensions();
    const std::uint64_t frames = image.GetNumberOfDimensions() == 3 ? dims[2] : 1;
    const gdcm::PixelFormat& format = image.GetPixelFormat();
    // GDCM gives the columns first, so dims[1], the rows, leads here. 16 bits allocated make 2
    // bytes a sample.
    const zorvRleDecoder::Image layout{dims[1], dims[0], format.GetSamplesPerPixel(),
                                       unsigned(format.GetBitsAllocated() / 8)};
    const std::uint64_t frameLength = zorvRleDecoder::frameLength(layout);
    // A sample of 12 bits would pass as 12 / 8 = 1 byte, so sizes that are not whole bytes are
    // refused. The frames must fill length exactly, since they are written one behind another into
    // a mapping of that size.
    if (!fragments || format.GetBitsAllocated() % 8 != 0 || frameLength * frames != length)
        return "its RLE data does not fit the image";
    // Checked before the loop, so that f is always a fragment that exists. A frame split in two
    // makes one fragment too many and is refused.
    if (fragments->GetNumberOfFragments() != frames)
        return "its RLE data holds " + std::to_string(fragments->GetNumberOfFragments()) + " fragments for " +
               std::to_string(frames) + " frames";
    for (std::uint64_t f = 0; f < frames; ++f) {
        const gdcm::ByteValue* frame = fragments->GetFragment(unsigned(f)).GetByteValue();
        if (!frame || !frame->GetPointer())
            return "its RLE data holds an empty fragment";
        // With a frame length of 1000, frame 2 is written from byte 2000. A failure leaves the
        // frames before it in the shared memory, and the reply tells the loader not to use them.
        const std::string why =
            zorvRleDecoder::decodeFrame(layout, reinterpret_cast<const unsigned char*>(frame->GetPointer()),
                                        frame->GetLength(), reinterpret_cast<unsigned char*>(out + f * frameLength));
        if (!why.empty())
            return "its RLE data " + why;
    }
    return std::string();
}
