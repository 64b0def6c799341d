/*
 * Turns the frames a multi-frame file stores into one stack in the record. order reads each
 * frame's geometry, sorts and checks the frames along the record's normal, and has place write the
 * resulting grid back; its permutation is what stack then applies to the pixel buffer. Both count
 * frames as the record's buffer holds them, so the record's third dimension and direction cosines
 * have to be set before order runs, and the buffer before stack. Planar views go another way: the
 * buffer is cut down to its first frame.
 */
#include "zorvFrameStack.h"

#include "zorvAcquisition.h"
#include "zorvDecimalString.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomHeaderExtraction.h"
#include "zorvDicomHelperReplyCheck.h"
#include "zorvFrameValues.h"
#include "zorvImageKind.h"
#include "zorvKeptFrames.h"
#include "zorvSeriesGeometry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

zorvFrameStack::zorvFrameStack(const zorvDicomFileHandle& file, const std::string& fileName, const zorvKeptFrames& kept)
    : file(file), fileName(fileName), kept(kept)
{
}

// An empty result means that the frames stay as stored, and stack takes it as that.
std::vector<std::size_t> zorvFrameStack::order(zorvAcquisition& record) const
{
    using Geometry = zorvFrameValues::Geometry;
    const zorvDicomFileFacts& facts = file.walk.facts;
    const std::size_t count = record.getDimensions(2);
    if (count < 2)
        return std::vector<std::size_t>();
    if (!zorvFrameValues::placedByFrames(facts)) {
        warnUnplaced(record);
        return std::vector<std::size_t>();
    }
    const auto textOf = &zorvSeriesGeometry::textOf;
    std::vector<zorvSeriesGeometry::Slice> frames(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Two numberings meet here: k counts the frames in the record's buffer, f the frames in
        // the file. The facts are looked up by f, while the order returned is in terms of k.
        // Messages count f from 1.
        const std::size_t f = kept.stored(k);
        frames[k] = {"frame " + std::to_string(f + 1) + " of " + fileName,
                     textOf(zorvFrameValues::of(facts, f, &Geometry::position, facts.imagePosition)),
                     textOf(zorvFrameValues::of(facts, f, &Geometry::orientation, facts.imageOrientation)),
                     textOf(zorvFrameValues::of(facts, f, &Geometry::pixelSpacing, facts.pixelSpacing))};
    }
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const std::vector<std::size_t> order = zorvSeriesGeometry::orderAlongNormal(frames, normal);
    std::vector<zorvSeriesGeometry::Slice> stacked;
    stacked.reserve(count);
    for (const std::size_t k : order)
        stacked.push_back(frames[k]);
    const double declared = zorvFrameValues::declaredFrameSpacing(facts);
    // Frames that give neither their positions nor their step are stacked
    // GDCM's step apart.
    if (declared <= 0 && !zorvFrameValues::givesAFramePosition(facts))
        zorvDicomHeaderExtraction::refuseUnconfirmed(
            "placeFrames", fileName, zorvDicomHelperReplyCheck::unconfirmedSpacing(*file.header, facts, false, true));
    // The slices go in already stacked, with the step the file declares or, where it declares
    // none, the one the record has.
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(
        stacked, normal, declared > 0 ? declared : record.getPixelSpacing(2), {}, zorvSeriesGeometry::FRAMES);
    // Thrown before the warnings and the new grid reach the record.
    if (!verdict.refusal.empty())
        throw std::runtime_error("zorvDicomProcessor::placeFrames -> " + verdict.refusal);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
    // The front of the stacked frames is the first along the normal, which need not be the first
    // stored.
    place(record, stacked.front(), verdict);
    return order;
}

// The first frame's place on the grid the frames make; frames that give
// no position keep the origin the record has.
void zorvFrameStack::place(zorvAcquisition& record, const zorvSeriesGeometry::Slice& first,
                           const zorvSeriesGeometry::Verdict& verdict)
{
    // Copied before the last step turns the record's normal round, so that firstOffset moves the
    // origin along the normal as it was.
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    std::vector<double> position;
    if (zorvDecimalString::numbers(first.position.value, position) && position.size() == 3)
        for (unsigned short i = 0; i < 3; ++i)
            record.setOrigin(i, position[i] + verdict.firstOffset * normal[i]);
    if (verdict.spacing > 0)
        record.setPixelSpacing(2, verdict.spacing);
    if (verdict.againstNormal)
        for (unsigned short i = 0; i < 3; ++i)
            record.setDirCos(2, i, -record.getDirCos(2, i));
}

// Planar NM views show their first, which the warning would not fit.
void zorvFrameStack::warnUnplaced(zorvAcquisition& record) const
{
    const zorvDicomFileFacts& facts = file.walk.facts;
    if (zorvImageKind::placed(facts) || !zorvKeptFrames::planarKindOf(facts).empty())
        return;
    // One slice without a position stands for every frame, so the check words its warnings as for
    // a series that gives no positions.
    const zorvSeriesGeometry::Slice unplaced{fileName,
                                             {},
                                             zorvSeriesGeometry::textOf(facts.imageOrientation),
                                             zorvSeriesGeometry::textOf(facts.pixelSpacing)};
    const double normal[3] = {record.getDirCos(2, 0), record.getDirCos(2, 1), record.getDirCos(2, 2)};
    const zorvSeriesGeometry::Verdict verdict =
        zorvSeriesGeometry::check(std::vector<zorvSeriesGeometry::Slice>(record.getDimensions(2), unplaced), normal,
                                  record.getPixelSpacing(2), {}, zorvSeriesGeometry::FRAMES);
    for (const std::string& warning : verdict.warnings)
        record.addLoadWarning(warning);
}

// order[k] names the stored frame that goes to place k: with frames A, B, C and the order 2, 0, 1
// the buffer becomes C, A, B. An empty order counts as sorted and returns early, which also keeps
// the division below from dividing by zero.
void zorvFrameStack::stack(zorvAcquisition& record, const std::vector<std::size_t>& order)
{
    // order is a permutation: sorted, it is the stored order.
    if (std::is_sorted(order.begin(), order.end()))
        return;
    const std::size_t frame = record.getImageBufferLength() / order.size();
    const char* from = record.getImageBuffer();
    // A second buffer is needed, as moving frames within the first would overwrite some that are
    // still to be copied.
    std::unique_ptr<char[]> stacked(new char[record.getImageBufferLength()]);
    for (std::size_t k = 0; k < order.size(); ++k)
        std::memcpy(stacked.get() + k * frame, from + order[k] * frame, frame);
    delete[] record.getImageBuffer();
    record.setImageBuffer(stacked.release());
}

void zorvFrameStack::keepFirstOfPlanarViews(zorvAcquisition& record) const
{
    const std::size_t views = record.getDimensions(2);
    const std::string kind = zorvKeptFrames::planarKindOf(file.walk.facts);
    if (views < 2 || kind.empty())
        return;
    // Taken while the length and the dimension still describe all views; both are lowered below
    // along with the buffer. Four views in 4000 bytes leave 1000 bytes, a third dimension of 1 and
    // a warning that the other 3 are left out.
    const std::size_t view = record.getImageBufferLength() / views;
    std::unique_ptr<char[]> first(new char[view]);
    std::memcpy(first.get(), record.getImageBuffer(), view);
    delete[] record.getImageBuffer();
    record.setImageBuffer(first.release());
    record.setImageBufferLength(static_cast<std::uint32_t>(view));
    record.setDimensions(2, 1);
    record.addLoadWarning("The file " + fileName + " holds " + std::to_string(views) + " planar NM views (" + kind +
                          "), not the slices of a volume: its first view is shown, the other " +
                          std::to_string(views - 1) + (views == 2 ? " is" : " are") + " left out.");
}
