/*
 * Loads the first volume of a NIfTI file into a new record, in stages that each rely on the one
 * before. The header is converted and its sizes checked, then the library opens the image with its
 * extensions and the same checks run again, and only then are voxels read. The record next gets
 * its dimensions, geometry, voxels, description and modality, a warning about volumes left out,
 * and finally its reorientation. Refusals go through refuseOpen, which adds the path to a reason
 * worded as a clause.
 */
#include "zorvNiftiReader.h"

#include "zorvAcquisition.h"
#include "zorvAcquisitionNiftiLog.h"
#include "zorvNiftiGeometry.h"
#include "zorvNiftiImage.h"
#include "zorvNiftiSamples.h"
#include "zorvReorientImageVolumeToLPS.h"

#include <nifti2_io.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const READ_PREFIX = "zorvNiftiReader::read -> ";

// The reason must be a clause without a full stop, since the sentence is closed here. As this
// never returns, callers go on below it as if their check had passed.
[[noreturn]] void refuseOpen(const std::string& path, const std::string& reason)
{
    throw std::runtime_error(READ_PREFIX + std::string("The file ") + path + " cannot be opened: " + reason + "!");
}

std::int64_t fileSize(const std::string& path)
{
    // A missing file, a directory and a device all give -1, which checkSizes tells apart from an
    // empty regular file of size 0.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return std::int64_t(info.st_size);
}

// The bytes a process may take for one volume: half the machine's memory,
// as the DICOM helpers of a load hold together.
std::uint64_t memoryBound()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    // Where the system does not tell its memory, the largest number stands in, so the memory check
    // refuses nothing.
    if (pages <= 0 || page <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return std::uint64_t(pages) * std::uint64_t(page) / 2;
}

// Gives false where the product does not fit in 64 bits. The factors are taken by value, so out
// may be the variable that was passed as a.
bool product(std::uint64_t a, std::uint64_t b, std::uint64_t& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

std::string dimsText(const nifti_image& image)
{
    std::string text;
    // The count is clamped to 1 to 7 because this text also goes into messages about bad headers,
    // and dim has no entry beyond 7. A volume reads as "64 x 64 x 30".
    for (int k = 1; k <= std::clamp<int>(int(image.dim[0]), 1, 7); ++k)
        text += (k > 1 ? " x " : "") + std::to_string(image.dim[k]);
    return text;
}

// CIFTI-2's intent codes (connectivity, dense and parcellated data) and
// its extension.
constexpr int CIFTI_INTENTS_FIRST = 3000;
constexpr int CIFTI_INTENTS_LAST = 3099;

bool isCifti(const nifti_image& image)
{
    if (image.intent_code >= CIFTI_INTENTS_FIRST && image.intent_code <= CIFTI_INTENTS_LAST)
        return true;
    // A file with another intent code can still carry the extension. The header that headerOf
    // converts has no extensions, so this loop can find one only in the image opened later by
    // read.
    for (int k = 0; k < image.num_ext && image.ext_list; ++k)
        if (image.ext_list[k].ecode == NIFTI_ECODE_CIFTI)
            return true;
    return false;
}

// The library takes a voxel size of zero for one: the header's own are
// looked at where no sform places the voxels.
template <class Header>
void refuseZeroSizes(const std::string& path, const Header& header)
{
    // With an sform set the loop does not run at all, and setOn judges the matrix columns instead.
    // The negated comparison catches NaN as well as zero. A negative size passes, and setGeometry
    // drops its sign where it places by sizes alone.
    for (int k = 1; k <= 3 && header.sform_code <= 0; ++k)
        if (!(std::fabs(double(header.pixdim[k])) > 0) || !std::isfinite(double(header.pixdim[k])))
            refuseOpen(path, "its voxel size along axis " + std::to_string(k) + " (pixdim[" + std::to_string(k) + "] " +
                                 std::to_string(header.pixdim[k]) + ") is " +
                                 (header.pixdim[k] == 0 ? "zero" : "no number"));
}

// A value with its bytes in the other order.
template <class Integer>
Integer swapped(Integer value)
{
    // Takes bytes from the low end and pushes them up: the 16-bit value 768 (0x0300) gives 0
    // first, then 3, so a count of 3 in the other order is recognised.
    Integer result = 0;
    for (std::size_t k = 0; k < sizeof(Integer); ++k)
        result = Integer((result << 8) | ((value >> (8 * k)) & 0xff));
    return result;
}

// The library's conversion of a header trusts its count of dimensions (a
// count beyond 7 overruns its stack): the header's own is looked at first,
// in the file's byte order as the library tells it. For a NIfTI-1 header
// the count itself tells the order.
void refuseDimensionCount(const std::string& path, const nifti_1_header& header)
{
    const auto count = header.dim[0];
    const auto inRange = [](decltype(count) n) { return n >= 1 && n <= 7; };
    // No count from 1 to 7 stays in that range when its two bytes change places (3 becomes 768),
    // so at most one order can fit, and the header is refused when neither does.
    if (!inRange(count) && !inRange(swapped(count)))
        refuseOpen(path, "its header gives " + std::to_string(count) + " dimensions, where NIfTI has 1 to 7");
}

// A NIfTI-2 header's order is told by its size field alone, so its count
// must lie in range in that order.
void refuseDimensionCount(const std::string& path, const nifti_2_header& header)
{
    const std::int64_t count = NIFTI2_NEEDS_SWAP(header) ? swapped(header.dim[0]) : header.dim[0];
    if (count < 1 || count > 7)
        refuseOpen(path, "its header gives " + std::to_string(count) + " dimensions, where NIfTI has 1 to 7");
}

// The header alone, as the library converts it, without its extensions.
zorvNiftiImage headerOf(const std::string& path)
{
    int version = 0;
    // The library allocates the header with malloc, so it is released with free, also when one of
    // the checks below throws.
    std::unique_ptr<void, void (*)(void*)> header(nifti_read_header(path.c_str(), &version, 0), &std::free);
    if (!header)
        refuseOpen(path, "its header cannot be read (the file is cut short or damaged)");
    if (version == 2) {
        // Both checks look at the raw header and must come before the conversion: the first
        // protects the conversion itself, the second sees voxel sizes that the conversion would
        // replace.
        refuseDimensionCount(path, *static_cast<const nifti_2_header*>(header.get()));
        refuseZeroSizes(path, *static_cast<const nifti_2_header*>(header.get()));
    } else {
        refuseDimensionCount(path, *static_cast<const nifti_1_header*>(header.get()));
        refuseZeroSizes(path, *static_cast<const nifti_1_header*>(header.get()));
    }
    nifti_image* image = version == 2
                             ? nifti_convert_n2hdr2nim(*static_cast<const nifti_2_header*>(header.get()), path.c_str())
                             : nifti_convert_n1hdr2nim(*static_cast<const nifti_1_header*>(header.get()), path.c_str());
    if (!image)
        refuseOpen(path, "its header describes no image the NIfTI library reads (its dimensions or data type are "
                         "invalid)");
    return zorvNiftiImage(image);
}

// What the header says against what the files and the machine can hold,
// before anything is allocated for the voxels.
void checkSizes(const std::string& path, const nifti_image& image)
{
    // The order of the checks matters from here on: the count is checked before it bounds a loop
    // over dim, and each dimension is known to be positive before it is cast to an unsigned
    // number, where -1 would become a huge size.
    if (image.dim[0] < 1 || image.dim[0] > 7)
        refuseOpen(path, "its header gives " + std::to_string(image.dim[0]) + " dimensions, where NIfTI has 1 to 7");
    for (int k = 1; k <= image.dim[0]; ++k)
        if (image.dim[k] < 1)
            refuseOpen(path, "its dimensions (" + dimsText(image) + ") are no image's");
    if (isCifti(image))
        refuseOpen(path, "it is a CIFTI-2 file, which holds surface or greyordinate data and is not a volume");
    if (!zorvNiftiSamples::handles(image.datatype))
        refuseOpen(path, "its voxels are " + zorvNiftiSamples::refusal(image.datatype));
    // The record takes its dimensions as unsigned short, so a larger one would be cut by the casts
    // in read.
    for (const std::int64_t size : {image.nx, image.ny, image.nz})
        if (size > std::numeric_limits<std::uint16_t>::max())
            refuseOpen(path, "its volume (" + dimsText(image) + ") is larger than the " +
                                 std::to_string(std::numeric_limits<std::uint16_t>::max()) +
                                 " voxels along an axis the viewer holds");
    std::uint64_t voxels = 1;
    std::uint64_t all = 1;
    // Two products are kept: voxels covers the first three axes, which are loaded, and all covers
    // every axis, which the file must hold. For 64 x 64 x 30 x 2 they are 122880 and 245760.
    for (int k = 1; k <= image.dim[0]; ++k)
        if ((k <= 3 && !product(voxels, std::uint64_t(image.dim[k]), voxels)) ||
            !product(all, std::uint64_t(image.dim[k]), all))
            refuseOpen(path, "its dimensions (" + dimsText(image) + ") hold more voxels than can be counted");
    std::uint64_t volumeBytes = 0;
    std::uint64_t dataBytes = 0;
    std::uint64_t recordBytes = 0;
    // The record's size is bounded apart from the file's, as its voxels may be of another width.
    // It must fit in 32 bits because the buffer length is stored so.
    if (image.nbyper <= 0 || !product(voxels, std::uint64_t(image.nbyper), volumeBytes) ||
        !product(all, std::uint64_t(image.nbyper), dataBytes) ||
        !product(voxels, zorvNiftiSamples::recordBytesOf(image.datatype), recordBytes) ||
        recordBytes > std::numeric_limits<std::uint32_t>::max())
        refuseOpen(path, "its volume (" + dimsText(image) + ") is larger than the 4 GiB of voxels the viewer holds");
    // Both buffers exist at once while the samples are converted, so they are counted together. A
    // 512 x 512 x 300 volume of 4-byte floats takes 300 MiB as read and 150 MiB as 16-bit voxels,
    // 450 MiB in all.
    if (volumeBytes + recordBytes > memoryBound())
        refuseOpen(path, "its first volume needs " + std::to_string((volumeBytes + recordBytes) >> 20) +
                             " MiB, more than half of this machine's memory");
    if (image.iname_offset < 0)
        refuseOpen(path, "its header places its voxels before the start of the file");
    // For a header and image pair this is the image's own file, so the size compared below is that
    // of the file with the voxels.
    const std::string imagePath = image.iname ? image.iname : path;
    const std::int64_t size = fileSize(imagePath);
    if (size < 0)
        refuseOpen(path, "its voxels' file " + imagePath + " cannot be found or is no regular file");
    const bool compressed = nifti_is_gzfile(imagePath.c_str()) != 0;
    // For a compressed file this is only an upper bound: 1000 bytes are taken to hold at most
    // 1032000. A damaged or short stream can pass here and is caught by the byte count in read.
    const std::uint64_t held = compressed ? std::uint64_t(size) * zorvNiftiReader::MOST_INFLATED : std::uint64_t(size);
    const std::uint64_t needed = std::uint64_t(image.iname_offset) + dataBytes;
    // The first comparison catches an offset so large that the sum wrapped round. Otherwise 64 x
    // 64 x 30 x 2 voxels of 2 bytes from byte 352 need 491872 bytes.
    if (needed < dataBytes || needed > held)
        refuseOpen(path,
                   (compressed ? "compressed in " + std::to_string(size) + " bytes, " + imagePath + " cannot hold the "
                               : imagePath + " is " + std::to_string(size) + " bytes long, shorter than the ") +
                       std::to_string(needed) + " bytes its header says its voxels end at (" + dimsText(image) +
                       " voxels of " + std::to_string(image.nbyper) + " bytes from byte " +
                       std::to_string(image.iname_offset) + ")");
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Whether word stands in text as a word of its own.
bool holdsWord(const std::string& text, const std::string& word)
{
    // Every occurrence is tried, since an early one may lie inside a longer word: "ACTIVE CT"
    // fails at "ACTIVE" and matches at the end. An underscore counts as a border, so "BRAIN_CT"
    // matches too.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + word.size();
        const bool after = end >= text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
        if (before && after)
            return true;
    }
    return false;
}

std::string textOf(const char* field, std::size_t length)
{
    // A header field that is filled to its last byte has no terminator, so the search stops at the
    // field's length.
    return std::string(field, std::find(field, field + length, '\0'));
}

// The modality the volume is shown as, and the sentence that says why.
void setModality(zorvAcquisition& record, const nifti_image& image, const std::string& path, std::string given)
{
    const std::string description = textOf(image.descrip, sizeof image.descrip);
    // The space keeps the last word of the description and the first of the intent name from
    // running into one.
    const std::string words = upper(description + " " + textOf(image.intent_name, sizeof image.intent_name));
    std::string why;
    if (!given.empty())
        why = "as asked";
    else if (holdsWord(words, "CT")) {
        given = "CT";
        why = "as its description \"" + description + "\" suggests";
    } else if (holdsWord(words, "PET") || holdsWord(words, "PT")) {
        given = "PT";
        why = "as its description \"" + description + "\" suggests";
    } else {
        given = "MR";
        why = "the default, as its description suggests no other";
    }
    record.modality = given;
    // A modality other than "CT" or "PT" gets the MR type, also when the caller gave it.
    record.type = given == "CT" ? CT_ACQUISITION : given == "PT" ? PET_ACQUISITION : MRI_T1_T2_ACQUISITION;
    record.addLoadWarning("A NIfTI file names no modality: " + path + " is shown as " + given + ", " + why + ".");
}

zorvNiftiGeometry::Affine affineOf(const nifti_dmat44& matrix)
{
    zorvNiftiGeometry::Affine affine{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            affine.m[r][c] = matrix.m[r][c];
    return affine;
}

// The sform where its code is set, else the qform, else the voxel sizes
// alone, as the format's rules give.
void setGeometry(zorvAcquisition& record, const nifti_image& image, const std::string& path)
{
    zorvNiftiGeometry::Affine affine{};
    if (image.sform_code > 0)
        affine = affineOf(image.sto_xyz);
    else {
        if (image.qform_code > 0)
            affine = affineOf(image.qto_xyz);
        else {
            // The sizes go on the diagonal and the last column stays zero, which puts the first
            // voxel at the origin.
            for (int k = 0; k < 3; ++k)
                affine.m[k][k] = std::fabs(image.pixdim[k + 1]);
            affine.m[3][3] = 1;
            record.addLoadWarning("The file " + path +
                                  " sets neither its sform nor its qform: it is placed by its voxel sizes alone, "
                                  "its first voxel at the origin and its axes taken as right, anterior and superior.");
        }
    }
    try {
        zorvNiftiGeometry::setOn(record, affine);
    } catch (const std::runtime_error& error) {
        // setOn does not know the file, so its reason is thrown again with the path.
        refuseOpen(path, error.what());
    }
}

void warnOfLeftOut(zorvAcquisition& record, const nifti_image& image, const std::string& path)
{
    std::uint64_t volumes = 1;
    // A 3-D file never enters the loop and gives no warning. The product cannot overflow, as
    // checkSizes has already multiplied all dimensions. For 64 x 64 x 30 x 100 it is 100, of which
    // 99 are left out.
    for (int k = 4; k <= image.dim[0]; ++k)
        volumes *= std::uint64_t(image.dim[k]);
    if (volumes <= 1)
        return;
    // NIfTI keeps the components of a vector in the fifth dimension, so a single time point with
    // several entries there is taken as a vector even without an intent code.
    const bool vector = image.intent_code == NIFTI_INTENT_VECTOR || image.intent_code == NIFTI_INTENT_DISPVECT ||
                        (image.nt <= 1 && image.nu > 1);
    record.addLoadWarning(
        "The file " + path + " holds " + std::to_string(volumes) +
        (vector ? " components of a vector a voxel (" + dimsText(image) + ")"
                : " volumes (time points, diffusion weightings, echoes or the like; " + dimsText(image) + ")") +
        ": loaded is the first; left out " +
        (volumes == 2 ? "is the other" : "are the other " + std::to_string(volumes - 1)) + ".");
}

} // namespace

std::unique_ptr<zorvAcquisition> zorvNiftiReader::read(const std::string& path, const zorvFileFormat& format,
                                                       const std::string& modality)
{
    // Keeps the library from printing its own messages. The level is global to the library, not
    // just to this call.
    nifti_set_debug_level(0);
    const std::string& headerPath = format.headerPath.empty() ? path : format.headerPath;
    zorvAcquisitionNiftiLog().info() << "The " << format.version << " file " << path << " is being read...";
    // The converted header is a temporary that is freed once the check is done; nothing of it is
    // used later.
    checkSizes(path, *headerOf(headerPath));
    // The 0 asks for the header and extensions without the voxels.
    const zorvNiftiImage image(nifti_image_read(headerPath.c_str(), 0));
    if (!image)
        refuseOpen(path, "its header or its extensions cannot be read (the file is cut short or damaged)");
    // The image comes from a second read and now has its extensions, so the sizes used below are
    // checked on this very object.
    checkSizes(path, *image);

    const std::size_t voxels = std::size_t(image->nx) * std::size_t(image->ny) * std::size_t(image->nz);
    const std::size_t length = voxels * std::size_t(image->nbyper);
    // The library allocates the voxels itself, and frees them where the
    // read fails.
    const std::int64_t first[8] = {0, -1, -1, -1, 0, 0, 0, 0};
    // A null pointer is what makes the library allocate the buffer. In the index list -1 keeps a
    // whole axis and 0 picks its first entry, so axes 1 to 3 are read whole and the rest at their
    // start.
    void* into = nullptr;
    const std::int64_t got = nifti_read_collapsed_image(image.get(), first, &into);
    const std::unique_ptr<void, void (*)(void*)> data(got >= 0 ? into : nullptr, &std::free);
    // A read that succeeds but delivers fewer bytes than the volume needs is refused too, since
    // fill would otherwise run past the data.
    if (got != std::int64_t(length) || !data)
        refuseOpen(path, "its voxels cannot be read whole (the file is cut short or its compressed data is damaged)");

    auto record = std::make_unique<zorvAcquisition>();
    record->path = path;
    record->setDimensions(0, static_cast<unsigned short>(image->nx));
    record->setDimensions(1, static_cast<unsigned short>(image->ny));
    record->setDimensions(2, static_cast<unsigned short>(image->nz));
    setGeometry(*record, *image, path);
    try {
        zorvNiftiSamples::fill(*record, image->datatype, data.get(), voxels, image->scl_slope, image->scl_inter);
    } catch (const std::runtime_error& error) {
        refuseOpen(path, error.what());
    }
    record->setSeriesDescription(textOf(image->descrip, sizeof image->descrip));
    setModality(*record, *image, path, modality);
    warnOfLeftOut(*record, *image, path);
    // Comes last because the dimensions, geometry and voxels must all be in the record before they
    // can be turned together.
    zorvReorientImageVolumeToLPS::reorient(record.get());
    return record;
}
