/*
 * Decides whether files together hold the frames of one volume, and in what order they stack. The
 * constructor first checks that the files can stack together at all, then whether they are parts
 * of one concatenation, and only failing that, whether their frames all lie at positions of their
 * own. concatenated fills ordered, which checkConcatenation then walks, noting gaps as a warning
 * in said and contradictions in refused, so the two must run in that order. gridFault and slicesOf
 * use none of this state: they judge the geometry of whatever parts they are handed.
 */
#include "zorvFrameParts.h"

#include "zorvDecimalString.h"
#include "zorvDicomText.h"
#include "zorvFrameValues.h"
#include "zorvKeptFrames.h"
#include "zorvMosaic.h"
#include "zorvSeriesGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

using Entry = zorvDicomWalkedFile;
using Facts = zorvDicomFileFacts;

// An absent UID and an empty one both come out as empty text, which concatenated takes to mean
// that the file belongs to no concatenation.
std::string concatenationOf(const Facts& facts)
{
    return facts.concatenationUid.present ? zorvDecimalString::unpadded(facts.concatenationUid.bytes) : std::string();
}

// Files whose frames may stack together: of one size and sample format,
// every frame of each kept (no stacks or volumes within a file to choose
// among), no mosaics, each frame placed by its functional groups or none
// placed at all (the frames of a file placed by its Image Position alone
// are placed by the step it declares, which no part gives of the others).
bool stackTogether(const std::vector<const Entry*>& files)
{
    // The first file is the measure for all others, so the list must not be empty; the constructor
    // checks that before it calls.
    const Facts& first = files.front()->facts;
    return std::all_of(files.begin(), files.end(), [&](const Entry* file) {
        const Facts& facts = file->facts;
        const std::size_t frames = zorvDicomWalkedFile::framesOf(facts);
        const zorvKeptFrames kept = zorvKeptFrames::of(facts, frames, file->name);
        return facts.rows == first.rows && facts.columns == first.columns &&
               Facts::valueOr(facts.samplesPerPixel, 1) == Facts::valueOr(first.samplesPerPixel, 1) &&
               Facts::valueOr(facts.bitsAllocated, 8) == Facts::valueOr(first.bitsAllocated, 8) &&
               !zorvMosaic::holds(facts) && kept.refusal().empty() && kept.all() &&
               (zorvFrameValues::placedByFrames(facts) || !facts.imagePosition.present);
    });
}

// "part 2", "parts 2 and 3", "parts 2 to 5".
std::string partsText(int from, int to)
{
    if (from == to)
        return "part " + std::to_string(from);
    return "parts " + std::to_string(from) + (to == from + 1 ? " and " : " to ") + std::to_string(to);
}

// Both ends are counted from 1 and included, while offsets count from 0: a gap from offset 10 up
// to offset 20 is passed as 11 and 20.
std::string frameRangeText(std::int64_t from, std::int64_t to)
{
    return from == to ? "frame " + std::to_string(from)
                      : "frames " + std::to_string(from) + " to " + std::to_string(to);
}

std::string piecesText(const std::vector<std::string>& pieces)
{
    std::string text;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        text += (k == 0 ? "" : k + 1 == pieces.size() ? " and " : ", ") + pieces[k];
    return text;
}

} // namespace

zorvFrameParts::zorvFrameParts(const std::vector<const Entry*>& files)
{
    if (files.empty() || !stackTogether(files))
        return;
    // A part alone is one where the others are missing.
    if (concatenated(files)) {
        checkConcatenation();
        // Read only after checkConcatenation has filled said and refused. A lone part 1 of 3 has a
        // warning by then and counts as a volume of parts; a lone part that lacks nothing does
        // not, and zorvFolderSeries stacks it like any other file.
        isOneVolume = files.size() > 1 || !said.empty() || !refused.empty();
        return;
    }
    if (files.size() < 2)
        return;
    // One file of a single frame is enough to rule this way out; without a concatenation, such a
    // series is left to the other ways zorvFolderSeries stacks files.
    const bool severalFrames = std::all_of(
        files.begin(), files.end(), [](const Entry* file) { return zorvDicomWalkedFile::framesOf(file->facts) > 1; });
    if (severalFrames && stackedApart(files)) {
        isOneVolume = true;
        // The files keep the order they were given in, which zorvFolderSeries has set by their
        // sort keys; the positions only show that the frames do not coincide.
        ordered = files;
    }
}

std::size_t zorvFrameParts::framesOf(const std::vector<const Entry*>& parts)
{
    std::size_t frames = 0;
    for (const Entry* part : parts)
        frames += std::size_t(zorvDicomWalkedFile::framesOf(part->facts));
    return frames;
}

// Passed to the geometry check by gridFault, so that its messages speak of frames. The texts are
// matched by place alone and must stay in the order zorvSeriesGeometry::Wording expects.
const zorvSeriesGeometry::Wording zorvFrameParts::WORDING = {"",
                                                             "",
                                                             "series",
                                                             "frames of this series",
                                                             "No frame of this series",
                                                             "the frames are stacked in the order of the parts"};

// Gives one slice for each frame, part by part in the order given and frame by frame within a
// part, so an index into the result runs across the parts.
std::vector<zorvSeriesGeometry::Slice> zorvFrameParts::slicesOf(const std::vector<const Entry*>& parts)
{
    using Geometry = zorvFrameValues::Geometry;
    // Taking the address through auto compiles only while textOf has a single overload.
    const auto textOf = &zorvSeriesGeometry::textOf;
    std::vector<zorvSeriesGeometry::Slice> frames;
    for (const Entry* part : parts) {
        const Facts& facts = part->facts;
        for (std::size_t f = 0; f < std::size_t(zorvDicomWalkedFile::framesOf(facts)); ++f)
            frames.push_back({"frame " + std::to_string(f + 1) + " of " + part->name,
                              textOf(zorvFrameValues::of(facts, f, &Geometry::position, facts.imagePosition)),
                              textOf(zorvFrameValues::of(facts, f, &Geometry::orientation, facts.imageOrientation)),
                              textOf(zorvFrameValues::of(facts, f, &Geometry::pixelSpacing, facts.pixelSpacing))});
    }
    return frames;
}

std::string zorvFrameParts::gridFault(const std::vector<const Entry*>& parts)
{
    const std::vector<zorvSeriesGeometry::Slice> frames = slicesOf(parts);
    // This normal stands when there are no frames, or when the first frame's orientation is absent
    // or faulty; a fault is not reported here, and the check below still sees the orientation
    // texts.
    double normal[3] = {0, 0, 1};
    if (!frames.empty() && frames.front().orientation.present) {
        const zorvSeriesGeometry::Orientation taken =
            zorvSeriesGeometry::orientationOf(frames.front().orientation.value);
        if (taken.fault.empty()) {
            const double* r = taken.cosines;
            const double* c = taken.cosines + 3;
            // The cross product of the row and column cosines: a row of (1, 0, 0) and a column of
            // (0, 1, 0) give (0, 0, 1).
            normal[0] = r[1] * c[2] - r[2] * c[1];
            normal[1] = r[2] * c[0] - r[0] * c[2];
            normal[2] = r[0] * c[1] - r[1] * c[0];
        }
    }
    std::vector<zorvSeriesGeometry::Slice> stacked;
    // The frames are checked in their order along the normal, which may differ from that of the
    // parts; only this local copy is reordered, not the parts.
    for (const std::size_t k : zorvSeriesGeometry::orderAlongNormal(frames, normal))
        stacked.push_back(frames[k]);
    return zorvSeriesGeometry::check(stacked, normal, 1, {}, WORDING).refusal;
}

// Every file a part of one concatenation, in the order of their numbers,
// else of their frame offsets, else as given.
bool zorvFrameParts::concatenated(const std::vector<const Entry*>& files)
{
    // A single file with another UID, or with none, makes the whole set no concatenation, and
    // ordered is then left untouched.
    const std::string uid = concatenationOf(files.front()->facts);
    if (uid.empty() ||
        std::any_of(files.begin(), files.end(), [&](const Entry* file) { return concatenationOf(file->facts) != uid; }))
        return false;
    ordered = files;
    // A negative number means that the file gives none. The numbers are used only if all files
    // have one, since a mixed set could not be sorted by them.
    const bool numbered = std::all_of(files.begin(), files.end(),
                                      [](const Entry* file) { return file->facts.inConcatenationNumber >= 0; });
    const bool offset = std::all_of(files.begin(), files.end(),
                                    [](const Entry* file) { return file->facts.concatenationFrameOffset >= 0; });
    if (numbered)
        std::stable_sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) {
            // Equal numbers end up next to each other, which checkConcatenation relies on to find
            // two files that claim to be the same part.
            return a->facts.inConcatenationNumber < b->facts.inConcatenationNumber;
        });
    else if (offset)
        std::stable_sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) {
            return a->facts.concatenationFrameOffset < b->facts.concatenationFrameOffset;
        });
    return true;
}

// The parts' numbers run from 1 to the Total Number, and each part's
// frames follow those of the parts before it: what is missing between two
// parts there are (or before the first, or after the last) is a gap,
// named by the parts' numbers and the frames' where they are known.
void zorvFrameParts::checkConcatenation()
{
    const std::string uid = zorvDicomText::valueInMessage(concatenationOf(ordered.front()->facts));
    // Must be the same test as in concatenated: the walk below compares each number with the one
    // before and so needs the parts sorted by number.
    const bool numbered = std::all_of(ordered.begin(), ordered.end(),
                                      [](const Entry* file) { return file->facts.inConcatenationNumber >= 0; });
    int total = -1;
    const Entry* totalOf = nullptr;
    for (const Entry* part : ordered) {
        const int given = part->facts.inConcatenationTotal;
        if (given < 0)
            continue;
        // Parts that give no total are passed over; those that do must agree, and totalOf keeps
        // the last of them for the message.
        if (totalOf && given != total) {
            refused = "The files " + totalOf->name + " and " + part->name + " of the concatenation " + uid +
                      " give different In-concatenation Total Numbers (" + std::to_string(total) + " and " +
                      std::to_string(given) + "): which parts make its volume is not known!";
            return;
        }
        total = given;
        totalOf = part;
    }
    std::vector<std::string> missing;
    // Before each turn of the loop, number is the part last passed and expected the offset at
    // which the next part's frames should begin.
    int number = 0;
    std::int64_t expected = 0;
    const Entry* before = nullptr;
    for (const Entry* part : ordered) {
        const Facts& facts = part->facts;
        // Without numbers the parts are counted 1, 2, 3 as they come, so a gap between them can
        // show only in their offsets.
        const int own = numbered ? facts.inConcatenationNumber : number + 1;
        if (numbered && (own == number || own == 0 || (total >= 0 && own > total))) {
            // A first part numbered 0 equals the starting number with no part before it, so before
            // is tested and the second message is used.
            refused = own == number && before
                          ? "The files " + before->name + " and " + part->name + " are both part " +
                                std::to_string(own) + " of the concatenation " + uid +
                                ": which frames make its volume is not known!"
                          : "The file " + part->name + " is part " + std::to_string(own) + " of the concatenation " +
                                uid + (total >= 0 ? ", of " + std::to_string(total) + " parts" : std::string()) +
                                ": which frames make its volume is not known!";
            return;
        }
        // A part without an offset is taken to follow directly on the one before, so no missing
        // frames are noted ahead of it.
        const std::int64_t offset = facts.concatenationFrameOffset >= 0 ? facts.concatenationFrameOffset : expected;
        // An offset is at least 0 here, so it can be below expected only once a part has been
        // passed, and before is not null. A part at offset 8 after one of 10 frames is refused.
        if (offset < expected) {
            refused = "The Concatenation Frame Offset Number of " + part->name + " (" + std::to_string(offset) +
                      ") places its frames among those of " + before->name +
                      ", the part before it in the concatenation " + uid +
                      ": which frames make its volume is not known!";
            return;
        }
        // If part 1 holds 10 frames and part 3 starts at offset 20, the piece reads "part 2
        // (frames 11 to 20)"; if the numbers have no gap, the frames stand without brackets.
        std::string piece = own > number + 1 ? partsText(number + 1, own - 1) : std::string();
        if (offset > expected)
            piece += (piece.empty() ? "" : " (") + frameRangeText(expected + 1, offset) + (piece.empty() ? "" : ")");
        if (!piece.empty())
            missing.push_back(piece);
        number = own;
        // Counted on from the part's own offset, so that a gap already noted is not noted again
        // for later parts.
        expected = offset + std::int64_t(zorvDicomWalkedFile::framesOf(facts));
        before = part;
    }
    // Parts missing at the end are known only from the total: 5 after part 3 gives "parts 4 and
    // 5". A total that is not given is -1 and never passes.
    if (total > number)
        missing.push_back(partsText(number + 1, total));
    if (missing.empty())
        return;
    const std::size_t frames = framesOf(ordered);
    said.push_back("The concatenation " + uid + " of this series lacks " + piecesText(missing) + ": loaded are the " +
                   std::to_string(frames) + " frames of the " + std::to_string(ordered.size()) +
                   " parts there are, without the missing ones.");
}

// Every frame placed by its own position, all in the first one's
// orientation, and no two at one position.
bool zorvFrameParts::stackedApart(const std::vector<const Entry*>& files) const
{
    using Geometry = zorvFrameValues::Geometry;
    const Facts& first = files.front()->facts;
    const zorvSeriesGeometry::Text orientation =
        zorvSeriesGeometry::textOf(zorvFrameValues::of(first, 0, &Geometry::orientation, first.imageOrientation));
    if (!orientation.present)
        return false;
    const zorvSeriesGeometry::Orientation taken = zorvSeriesGeometry::orientationOf(orientation.value);
    if (!taken.fault.empty())
        return false;
    const double* r = taken.cosines;
    const double* c = taken.cosines + 3;
    const double normal[3] = {r[1] * c[2] - r[2] * c[1], r[2] * c[0] - r[0] * c[2], r[0] * c[1] - r[1] * c[0]};
    std::vector<double> distances;
    for (const Entry* file : files) {
        const Facts& facts = file->facts;
        // stackTogether also lets through files in which nothing is placed; those cannot be shown
        // to lie apart.
        if (!zorvFrameValues::placedByFrames(facts))
            return false;
        const std::size_t frames = std::size_t(zorvDicomWalkedFile::framesOf(facts));
        for (std::size_t k = 0; k < frames; ++k) {
            const zorvSeriesGeometry::Text own = zorvSeriesGeometry::textOf(
                zorvFrameValues::of(facts, k, &Geometry::orientation, facts.imageOrientation));
            std::vector<double> position;
            if (!zorvSeriesGeometry::sameOrientation(orientation, own) ||
                !zorvDecimalString::numbers(
                    zorvFrameValues::of(facts, k, &Geometry::position, facts.imagePosition).bytes, position) ||
                position.size() != 3)
                return false;
            // Only the distance along the normal counts, so frames shifted merely within their
            // plane share a position: with normal (0, 0, 1), the position (5, 7, 12) gives 12.
            distances.push_back(std::inner_product(position.begin(), position.end(), normal, 0.0));
        }
    }
    // Frames of different files may interleave; once sorted, comparing neighbours is enough to
    // find any two at one position.
    std::sort(distances.begin(), distances.end());
    // Distances 0, 3 and 3 fail, as files that repeat a position are volumes of their own and not
    // parts of one. The negated comparison also fails a difference that is not a number.
    for (std::size_t k = 1; k < distances.size(); ++k)
        if (!(distances[k] - distances[k - 1] > zorvSeriesGeometry::SAME_POSITION_MM))
            return false;
    return true;
}
