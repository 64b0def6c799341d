/*
 * Joins the fragments of compressed pixel data so that one fragment holds one frame. The stored
 * fragments and up to three offset tables are collected, the frame search says which run of
 * fragments makes up which frame, and the joined runs replace the image's pixel data. The image is
 * changed only in that last step, so a fault or data already in order leaves it as it was.
 */
#include "zorvGatheredFrames.h"

#include "zorvFrameFragments.h"

#include <gdcmDataSet.h>
#include <gdcmImage.h>
#include <gdcmSequenceOfFragments.h>

#include <string>
#include <vector>

namespace {

// The value of a data set's element, empty where it holds none.
std::string valueOf(const gdcm::DataSet& dataSet, const gdcm::Tag& tag)
{
    if (!dataSet.FindDataElement(tag))
        return std::string();
    const gdcm::ByteValue* value = dataSet.GetDataElement(tag).GetByteValue();
    // Copied by length, as an offset table is binary and may hold zero bytes.
    return value && value->GetPointer() ? std::string(value->GetPointer(), value->GetLength()) : std::string();
}

bool isJpeg2000(const gdcm::TransferSyntax& syntax)
{
    return syntax == gdcm::TransferSyntax::JPEG2000Lossless || syntax == gdcm::TransferSyntax::JPEG2000 ||
           syntax == gdcm::TransferSyntax::JPEG2000Part2Lossless || syntax == gdcm::TransferSyntax::JPEG2000Part2;
}

// Works by exclusion: an encapsulated syntax not named here is searched as JPEG.
bool isJpegFamily(const gdcm::TransferSyntax& syntax)
{
    return syntax.IsEncapsulated() && !isJpeg2000(syntax) && syntax != gdcm::TransferSyntax::RLELossless &&
           syntax != gdcm::TransferSyntax::MPEG2MainProfile &&
           syntax != gdcm::TransferSyntax::MPEG2MainProfileHighLevel &&
           syntax != gdcm::TransferSyntax::MPEG4AVCH264HighProfileLevel4_1 &&
           syntax != gdcm::TransferSyntax::MPEG4AVCH264BDcompatibleHighProfileLevel4_1;
}

} // namespace

std::string zorvGatheredFrames::gather(gdcm::Image& image, const gdcm::DataSet& dataSet)
{
    const gdcm::TransferSyntax& syntax = image.GetTransferSyntax();
    const gdcm::SequenceOfFragments* stored = image.GetDataElement().GetSequenceOfFragments();
    if (!stored || (!isJpeg2000(syntax) && !isJpegFamily(syntax)))
        return std::string();
    std::vector<zorvFrameFragments::Fragment> fragments;
    for (unsigned f = 0; f < stored->GetNumberOfFragments(); ++f) {
        const gdcm::ByteValue* value = stored->GetFragment(f).GetByteValue();
        // An empty fragment keeps its place in the list, so that the indices found below match the
        // stored fragments.
        if (value && value->GetPointer())
            fragments.push_back({reinterpret_cast<const unsigned char*>(value->GetPointer()), value->GetLength()});
        else
            fragments.push_back({nullptr, 0});
    }
    zorvFrameFragments::Tables tables;
    const gdcm::ByteValue* basic = stored->GetTable().GetByteValue();
    if (basic && basic->GetPointer())
        tables.basic.assign(basic->GetPointer(), basic->GetLength());
    tables.extended = valueOf(dataSet, gdcm::Tag(0x7FE0, 0x0001));
    tables.extendedLengths = valueOf(dataSet, gdcm::Tag(0x7FE0, 0x0002));
    const unsigned frames = image.GetNumberOfDimensions() == 3 ? image.GetDimensions()[2] : 1;
    const zorvFrameFragments found = zorvFrameFragments::of(
        fragments, tables, frames,
        isJpeg2000(syntax) ? zorvFrameFragments::Codestream::JPEG_2000 : zorvFrameFragments::Codestream::JPEG);
    // Returned before the image is touched, so the caller can still try to decode it.
    if (!found.fault().empty())
        return found.fault();
    if (found.oneFragmentEach(fragments.size()))
        return std::string();
    gdcm::SmartPointer<gdcm::SequenceOfFragments> gathered = new gdcm::SequenceOfFragments;
    for (const zorvFrameFragments::Frame& frame : found.frames()) {
        std::string codestream;
        // The end is exclusive: a frame with first 2 and end 5 joins fragments 2, 3 and 4.
        for (std::size_t f = frame.first; f < frame.end; ++f)
            if (fragments[f].length > 0)
                codestream.append(reinterpret_cast<const char*>(fragments[f].bytes), fragments[f].length);
        // DICOM values have even length, so a codestream of 1001 bytes gets one zero byte and
        // becomes 1002.
        if (codestream.size() % 2)
            codestream.push_back('\0');
        gdcm::Fragment fragment;
        fragment.SetByteValue(codestream.data(), gdcm::VL(std::uint32_t(codestream.size())));
        gathered->AddFragment(fragment);
    }
    // The copy keeps the element's tag and VR and only its value is exchanged. This comes last
    // because fragments points into the old value, which may be freed once it is replaced.
    gdcm::DataElement pixelData(image.GetDataElement());
    pixelData.SetValue(*gathered);
    image.SetDataElement(pixelData);
    return std::string();
}
