/*
 * Turns a header into the payload of a helper message and back. encode and decode mirror each
 * other: the payload names no fields, so both must go through the same fields in the same order
 * and widths, and a field added to one needs the same place in the other. The booleans travel
 * packed into one number, followed by the counted elements and then the image description. The
 * table of wanted attributes also limits how many elements decode accepts, and find looks one of
 * them up by its tag.
 */
#include "zorvDicomHeader.h"

#include "zorvDicomHelperMessage.h"

#include <algorithm>
#include <utility>

namespace {

// The flags of a header, one bit each.
constexpr std::uint64_t FLAG_READ = 1;
constexpr std::uint64_t FLAG_DATA_SET_EMPTY = 2;
constexpr std::uint64_t FLAG_MEDIA_STORAGE_KNOWN = 4;
constexpr std::uint64_t FLAG_MEDIA_STORAGE_IS_IMAGE = 8;
constexpr std::uint64_t FLAG_ENCAPSULATED = 16;
constexpr std::uint64_t FLAG_LITTLE_ENDIAN = 32;
constexpr std::uint64_t FLAG_RAW_PIXEL_DATA = 64;

bool getUnsigned(zorvDicomHelperMessage& message, unsigned& value)
{
    // Numbers travel as 64 bits, so a value too large for unsigned is refused rather than cut:
    // 0x100000000 would otherwise arrive as 0. On failure the caller's value stays as it was.
    std::uint64_t v = 0;
    if (!message.getU64(v) || v > 0xFFFFFFFFu)
        return false;
    value = unsigned(v);
    return true;
}

bool getDoubles(zorvDicomHelperMessage& message, double* values, int count)
{
    // Stops at the first value that is missing; those before it are already overwritten. The array
    // must have room for count values.
    for (int i = 0; i < count; ++i)
        if (!message.getDouble(values[i]))
            return false;
    return true;
}

} // namespace

const std::vector<zorvDicomHeader::Wanted>& zorvDicomHeader::wanted()
{
    using F = zorvDicomFileFacts;
    // Built once, on the first call, and shared by all later ones. Its 19 rows are also the limit
    // decode puts on the element count, so a header with more elements than rows can be encoded
    // but is refused on arrival.
    static const std::vector<Wanted> tags = {{0x0008, 0x0060, "Modality", &F::modality},
                                             {0x0008, 0x9209, "Acquisition Contrast", &F::acquisitionContrast},
                                             {0x0008, 0x0080, "Institution Name", &F::institutionName},
                                             {0x0008, 0x1090, "Manufacturer's Model Name", &F::manufacturerModel},
                                             {0x0008, 0x103E, "Series Description", &F::seriesDescription},
                                             {0x0010, 0x0010, "Patient's Name", &F::patientName},
                                             {0x0010, 0x0020, "Patient ID", &F::patientId},
                                             {0x0010, 0x0030, "Patient's Birth Date", &F::patientBirthDate},
                                             {0x0008, 0x1030, "Study Description", &F::studyDescription},
                                             {0x0020, 0x000E, "Series Instance UID", &F::seriesUid},
                                             {0x0020, 0x1041, "Slice Location", &F::sliceLocation},
                                             {0x0020, 0x0032, "Image Position", &F::imagePosition},
                                             {0x0020, 0x0037, "Image Orientation", &F::imageOrientation},
                                             {0x0028, 0x0030, "Pixel Spacing", &F::pixelSpacing},
                                             {0x0018, 0x0050, "Slice Thickness", &F::sliceThickness},
                                             {0x0018, 0x0088, "Spacing Between Slices", &F::spacingBetweenSlices},
                                             {0x0028, 0x1052, "Rescale Intercept", &F::rescaleIntercept},
                                             {0x0028, 0x1053, "Rescale Slope", &F::rescaleSlope},
                                             {0x0008, 0x0005, "Specific Character Set", &F::specificCharacterSet}};
    return tags;
}

const zorvDicomHeader::Element* zorvDicomHeader::find(std::uint16_t group, std::uint16_t element) const
{
    // The first match wins if a tag occurs twice. The pointer leads into elements, so it holds
    // only until that vector is changed; null means the tag is not there.
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [&](const Element& e) { return e.group == group && e.element == element; });
    return found == elements.end() ? nullptr : &*found;
}

void zorvDicomHeader::encode(zorvDicomHelperMessage& message) const
{
    const std::pair<bool, std::uint64_t> flags[] = {{read, FLAG_READ},
                                                    {dataSetEmpty, FLAG_DATA_SET_EMPTY},
                                                    {mediaStorageKnown, FLAG_MEDIA_STORAGE_KNOWN},
                                                    {mediaStorageIsImage, FLAG_MEDIA_STORAGE_IS_IMAGE},
                                                    {encapsulated, FLAG_ENCAPSULATED},
                                                    {littleEndian, FLAG_LITTLE_ENDIAN},
                                                    {rawPixelData, FLAG_RAW_PIXEL_DATA}};
    // A header that was read and is little endian, with no other flag, gives 1 | 32 = 33.
    std::uint64_t set = 0;
    for (const auto& [on, flag] : flags)
        set |= on ? flag : 0;
    message.putU64(set);
    // The count goes ahead of the elements so that decode knows how many to take before the fixed
    // fields start.
    message.putU64(elements.size());
    for (const Element& e : elements) {
        // Group and element share one number, the group in the upper half: (0008,0060) becomes
        // 0x00080060.
        message.putU64(std::uint64_t(e.group) << 16 | e.element);
        message.putU64(e.vr);
        message.putU64(e.hasValue);
        message.putText(e.bytes);
    }
    // From here on the fields have a fixed number, so the arrays go without a count; decode relies
    // on their sizes of 3, 3, 3 and 6.
    message.putU64(numberOfDimensions);
    for (const unsigned d : dimensions)
        message.putU64(d);
    for (const double v : origin)
        message.putDouble(v);
    for (const double v : spacing)
        message.putDouble(v);
    for (const double v : directionCosines)
        message.putDouble(v);
    message.putDouble(slope);
    message.putDouble(intercept);
    for (const unsigned v : {samplesPerPixel, bitsAllocated, bitsStored, highBit, pixelRepresentation})
        message.putU64(v);
    // Sent as signed, since the type is -1 until it is set.
    message.putI64(scalarType);
    message.putText(scalarTypeName);
    message.putI64(photometric);
    message.putText(photometricName);
    message.putU64(bufferLength);
    message.putU64(rawPixelLength);
    message.putU64(rawContentLength);
}

// Gives true only when every field was there, in range, and nothing follows the last one. Fields
// are filled in as they are read, so after false the header is a mix of old and new values and
// must not be used.
bool zorvDicomHeader::decode(zorvDicomHelperMessage& message)
{
    std::uint64_t flags = 0;
    std::uint64_t count = 0;
    // The count is checked before elements is sized by it, so a damaged message cannot ask for a
    // huge allocation.
    if (!message.getU64(flags) || !message.getU64(count) || count > wanted().size())
        return false;
    read = flags & FLAG_READ;
    dataSetEmpty = flags & FLAG_DATA_SET_EMPTY;
    mediaStorageKnown = flags & FLAG_MEDIA_STORAGE_KNOWN;
    mediaStorageIsImage = flags & FLAG_MEDIA_STORAGE_IS_IMAGE;
    encapsulated = flags & FLAG_ENCAPSULATED;
    littleEndian = flags & FLAG_LITTLE_ENDIAN;
    rawPixelData = flags & FLAG_RAW_PIXEL_DATA;
    elements.assign(std::size_t(count), Element());
    for (Element& e : elements) {
        std::uint64_t tag = 0;
        std::uint64_t hasValue = 0;
        if (!message.getU64(tag) || !message.getU64(e.vr) || !message.getU64(hasValue) || !message.getText(e.bytes))
            return false;
        // Undoes the packing: 0x00080060 >> 16 gives group 0x0008, and the cast to 16 bits keeps
        // element 0x0060.
        e.group = std::uint16_t(tag >> 16);
        e.element = std::uint16_t(tag);
        e.hasValue = hasValue != 0;
    }
    if (!getUnsigned(message, numberOfDimensions))
        return false;
    for (unsigned& d : dimensions)
        if (!getUnsigned(message, d))
            return false;
    if (!getDoubles(message, origin, 3) || !getDoubles(message, spacing, 3) ||
        !getDoubles(message, directionCosines, 6) || !message.getDouble(slope) || !message.getDouble(intercept))
        return false;
    // Pointers, so that the loop writes to the members themselves; the order is that of the list
    // in encode.
    for (unsigned* v : {&samplesPerPixel, &bitsAllocated, &bitsStored, &highBit, &pixelRepresentation})
        if (!getUnsigned(message, *v))
            return false;
    // Both enum values are read at full width into locals and narrowed once the last field has
    // arrived.
    std::int64_t type = 0;
    std::int64_t pi = 0;
    if (!message.getI64(type) || !message.getText(scalarTypeName) || !message.getI64(pi) ||
        !message.getText(photometricName) || !message.getU64(bufferLength) || !message.getU64(rawPixelLength) ||
        !message.getU64(rawContentLength))
        return false;
    scalarType = int(type);
    photometric = int(pi);
    // Bytes left over mean that the two ends disagree about the layout, so they count as a failure
    // too.
    return message.atEnd();
}
