#include "zorvDicomFileHandle.h"

#include "zorvDicomHelperProcess.h"
#include "zorvDicomHelperReplyCheck.h"
#include "zorvImageKind.h"
#include "zorvStoredFrames.h"
#include "zorvTransferSyntax.h"
#include "zorvWalkedHeader.h"

namespace {

// The attributes the header extraction reads, every one of them as the
// walk read it: the helper's elements only had to match them.
gdcm::DataSet dataSetOf(const zorvDicomFileFacts& walked)
{
    gdcm::DataSet dataSet;
    for (const zorvDicomHeader::Wanted& wanted : zorvDicomHeader::wanted()) {
        const zorvDicomFileFacts::Value& value = walked.*wanted.value;
        if (value.present)
            dataSet.Insert(zorvDicomFileHandle::elementOf(gdcm::Tag(wanted.group, wanted.element), value));
    }
    return dataSet;
}

} // namespace

// Pixel data of a transfer syntax the viewer does not decode is refused
// by its name, before GDCM sees it, and so are the tiles of a picture and
// fragments under a syntax of samples as they are. A palette colour image
// lacking a whole lookup table for one of its colours makes GDCM assert,
// so it is refused before GDCM sees it; one with its tables is refused
// too, as the voxels would be the palette's indices shown as grey values.
std::string zorvDicomFileHandle::refusalOf(const zorvDicomFileFacts& facts)
{
    const std::string undecoded = facts.hasPixelData ? zorvTransferSyntax::refusalOf(facts.transferSyntax) : "";
    if (!undecoded.empty())
        return undecoded;
    const std::string tiled = zorvImageKind::tiles(facts);
    if (!tiled.empty())
        return tiled;
    const std::string mislabelled = zorvTransferSyntax::encapsulatedRefusalOf(facts.transferSyntax, facts.encapsulated);
    if (!mislabelled.empty())
        return mislabelled;
    if (zorvDicomWalkedFile::photometricOf(facts) != "PALETTE COLOR")
        return std::string();
    const unsigned whole = facts.paletteDescriptors & facts.paletteData;
    std::string missing;
    const char* const colours[] = {"red", "green", "blue"};
    for (unsigned c = 0; c < 3; ++c)
        if (!(whole & 1u << c))
            missing += (missing.empty() ? "" : ", ") + std::string(colours[c]);
    return missing.empty() ? "it is a PALETTE COLOR image, whose colour lookup tables the viewer does not apply"
                           : "it is a PALETTE COLOR image without the lookup table (descriptor and data) of its " +
                                 missing + " values";
}

namespace {

// What a file GDCM reads no image from holds instead of Pixel Data.
std::string withoutPixelData(const zorvDicomFileFacts& facts)
{
    if (facts.floatPixelBits)
        return std::string(facts.floatPixelBits == 32 ? "it holds Float" : "it holds Double Float") +
               " Pixel Data, samples of " + std::to_string(facts.floatPixelBits) +
               "-bit floating point; the viewer shows images of 8- or 16-bit integer samples";
    const std::string wrongOrder = zorvDicomFileCheck::byteOrderProblem(facts);
    return wrongOrder.empty() ? "it holds no pixel data" : wrongOrder;
}

} // namespace

std::unique_ptr<zorvDicomFileHandle> zorvDicomFileHandle::open(const std::function<zorvDicomHelperProcess&()>& helper,
                                                               const zorvDicomWalkedFile& walked, std::string& why)
{
    if (walked.verdict != zorvDicomFileCheck::READABLE) {
        why = walked.reason;
        return nullptr;
    }
    why = refusalOf(walked.facts);
    if (!why.empty())
        return nullptr;
    zorvCodestreamCheck codestreams = zorvCodestreamCheck::of(walked.name, walked.facts);
    why = codestreams.refusal();
    if (!why.empty())
        return nullptr;
    std::shared_ptr<const zorvDicomHeader> header = zorvWalkedHeader::of(walked);
    if (header) {
        auto handle = std::make_unique<zorvDicomFileHandle>(walked, std::move(header));
        handle->codestreams = std::move(codestreams);
        return handle;
    }
    const zorvDicomHelperProcess::Reply reply =
        helper().open(walked.name, walked.facts.contentLength, header, &walked.facts, !readsItsPixelData(walked));
    if (reply.status != zorvDicomHelperProcess::Reply::DONE) {
        why = reply.reason;
        return nullptr;
    }
    auto handle = std::make_unique<zorvDicomFileHandle>(walked, std::move(header));
    handle->codestreams = std::move(codestreams);
    if (!handle->header->read && !handle->readAsNonImage()) {
        why = walked.facts.hasPixelData ? zorvDicomHelperReplyCheck::READ_NO_IMAGE : withoutPixelData(walked.facts);
        return nullptr;
    }
    return handle;
}

zorvDicomFileHandle::zorvDicomFileHandle(const zorvDicomWalkedFile& walked, std::shared_ptr<const zorvDicomHeader> read)
    : walk(walked)
    , header(std::move(read))
    , dataSet(dataSetOf(walked.facts))
    , description(zorvDicomImageDescription::of(walked.facts))
{
}

unsigned zorvDicomFileHandle::frames() const
{
    if (description.frames > 0)
        return unsigned(description.frames);
    return header->numberOfDimensions == 3 ? header->dimensions[2] : 1;
}

gdcm::DataElement zorvDicomFileHandle::elementOf(const gdcm::Tag& tag, const zorvDicomFileFacts::Value& value)
{
    gdcm::DataElement element(tag);
    if (value.vr[0])
        element.SetVR(gdcm::VR::GetVRTypeFromFile(value.vr));
    element.SetByteValue(value.bytes.data(), static_cast<std::uint32_t>(value.bytes.size()));
    return element;
}

// A multi-frame image may be large: the loader reads its frames where
// they lie itself, and GDCM never holds them. (GDCM read up to the pixel
// data takes big-endian data for little-endian and RLE data for native:
// such files have it read theirs where the helper reads them.)
bool zorvDicomFileHandle::readsItsPixelData(const zorvDicomWalkedFile& walked)
{
    return walked.verdict == zorvDicomFileCheck::READABLE && zorvDicomWalkedFile::readableInPlace(walked.facts) &&
           zorvDicomWalkedFile::framesOf(walked.facts) > 1;
}

bool zorvDicomFileHandle::readAsNonImage() const
{
    return !header->dataSetEmpty && header->mediaStorageKnown && !header->mediaStorageIsImage;
}

bool zorvDicomFileHandle::pixelDataInPlace() const
{
    return walk.verdict == zorvDicomFileCheck::READABLE && zorvStoredFrames::native(walk.facts);
}
