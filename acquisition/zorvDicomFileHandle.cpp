/*
 * Turns a file the directory walk found readable into a handle, from the header a helper process
 * read. open refuses on the walk's verdict first, then asks the helper, then builds the handle,
 * whose constructor makes a GDCM data set out of the header's elements. The queries below weigh
 * what the walk found against what the header says.
 */
#include "zorvDicomFileHandle.h"

#include "zorvDicomHelperProcess.h"


namespace {

gdcm::DataSet dataSetOf(const zorvDicomHeader& header)
{
    gdcm::DataSet dataSet;
    for (const zorvDicomHeader::Element& e : header.elements) {
        gdcm::DataElement element(gdcm::Tag(e.group, e.element));
        element.SetVR(gdcm::VR(static_cast<gdcm::VR::VRType>(e.vr)));
        // An element without a value stays distinct from one whose value is empty, which still
        // gets a byte value of length 0.
        if (e.hasValue)
            element.SetByteValue(e.bytes.data(), static_cast<std::uint32_t>(e.bytes.size()));
        dataSet.Insert(element);
    }
    return dataSet;
}

} // namespace

std::unique_ptr<zorvDicomFileHandle> zorvDicomFileHandle::open(zorvDicomHelperProcess& helper,
                                                               const zorvDicomDirectoryScan::Entry& walked,
                                                               std::string& why)
{
    if (walked.verdict != zorvDicomFileCheck::READABLE) {
        why = walked.reason;
        return nullptr;
    }
    std::shared_ptr<const zorvDicomHeader> header;
    const zorvDicomHelperProcess::Reply reply =
        helper.open(walked.name, walked.facts.contentLength, header, &walked.facts);
    if (reply.status != zorvDicomHelperProcess::Reply::DONE) {
        why = reply.reason;
        return nullptr;
    }
    auto handle = std::make_unique<zorvDicomFileHandle>(walked, std::move(header));
    // A failed image read is final only if the header does not show a known storage class that is
    // no image.
    if (!handle->header->read && !handle->readAsNonImage()) {
        why = walked.facts.hasPixelData ? "GDCM cannot read it as an image" : "it holds no pixel data";
        return nullptr;
    }
    return handle;
}

// The data set is built from the member header, since read has been moved from by then: header
// must be initialised before dataSet, and read must not be null.
zorvDicomFileHandle::zorvDicomFileHandle(const zorvDicomDirectoryScan::Entry& walked,
                                         std::shared_ptr<const zorvDicomHeader> read)
    : walk(walked), header(std::move(read)), dataSet(dataSetOf(*header))
{
}

bool zorvDicomFileHandle::readAsNonImage() const
{
    return !header->dataSetEmpty && header->mediaStorageKnown && !header->mediaStorageIsImage;
}

bool zorvDicomFileHandle::pixelDataInPlace() const
{
    const zorvDicomFileFacts& facts = walk.facts;
    return walk.verdict == zorvDicomFileCheck::READABLE && zorvDicomDirectoryScan::readableInPlace(facts) &&
           header->rawPixelData && !header->encapsulated && header->littleEndian &&
           header->rawPixelLength == facts.pixelDataLength;
}
