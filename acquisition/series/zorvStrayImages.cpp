/*
 * Narrows the images of a series to one stack in four passes, with a warning for each group taken
 * out. Each pass works on what the one before left and either swaps in a smaller stack or leaves
 * it as it was. The order matters: localizers and reformats go first, by Image Type, so that they
 * neither count in the majority of orientations nor distort the steps between slices. The two
 * geometric passes judge nothing unless every remaining image is a single frame with a usable
 * orientation and position.
 */
#include "zorvStrayImages.h"

#include "zorvDecimalString.h"
#include "zorvFileNames.h"
#include "zorvSeriesGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace {

using Entry = zorvDicomWalkedFile;

std::vector<std::string> namesOf(const std::vector<const Entry*>& files)
{
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const Entry* file : files)
        names.push_back(file->name);
    return names;
}

// "The file a of this series is", "The files a and b of this series are".
std::string subject(const std::vector<const Entry*>& files, const char* one, const char* several)
{
    return std::string(files.size() == 1 ? "The file " : "The files ") + zorvFileNames::listed(namesOf(files)) +
           (files.size() == 1 ? one : several);
}

std::string leftOutText(const std::vector<const Entry*>& files)
{
    return files.size() == 1 ? ": it is left out of the volume." : ": they are left out of the volume.";
}

// The precision is in significant digits, not decimals: 123.456 gives 123.5 and 0.75 stays 0.75.
std::string mm(double value)
{
    std::ostringstream text;
    text.precision(4);
    text << value;
    return text.str();
}

// True for an image of one frame with a usable orientation and a position of exactly three
// numbers. On false, position is left unwritten, though orientation may already have been set.
bool placedSingleImage(const Entry* file, zorvSeriesGeometry::Orientation& orientation, double position[3])
{
    if (zorvDicomWalkedFile::framesOf(file->facts) != 1)
        return false;
    const zorvSeriesGeometry::Text text = zorvSeriesGeometry::textOf(file->facts.imageOrientation);
    if (!text.present)
        return false;
    orientation = zorvSeriesGeometry::orientationOf(text.value);
    std::vector<double> numbers;
    if (!orientation.fault.empty() || !zorvDecimalString::numbers(file->facts.imagePosition.bytes, numbers) ||
        numbers.size() != 3)
        return false;
    std::copy(numbers.begin(), numbers.end(), position);
    return true;
}

// Takes a copy, since nth_element reorders it. The values must not be empty; for an even count the
// upper of the two middle values is returned, so 3, 3, 5, 90 gives 5.
double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

zorvStrayImages::zorvStrayImages(const std::vector<const Entry*>& images) : stack(images)
{
    leaveOutLocalizers();
    leaveOutDerivedReformats();
    leaveOutOtherOrientations();
    leaveOutImagesApart();
}

bool zorvStrayImages::isLocalizer(const zorvDicomFileFacts& facts)
{
    if (!facts.imageType.present)
        return false;
    const std::vector<std::string> values = zorvDecimalString::values(facts.imageType.bytes);
    // One whole value must equal the word; a longer value that merely contains it does not count.
    return std::find(values.begin(), values.end(), "LOCALIZER") != values.end();
}

// A series of localizers alone is what it is: only beside other images
// are they no part of the volume.
void zorvStrayImages::leaveOutLocalizers()
{
    std::vector<const Entry*> localizers;
    std::vector<const Entry*> others;
    // Both lists keep the order of the stack, which kept() promises.
    for (const Entry* image : stack)
        (isLocalizer(image->facts) ? localizers : others).push_back(image);
    if (localizers.empty() || others.empty())
        return;
    said.push_back(subject(localizers, " of this series is a localizer (its Image Type says LOCALIZER)",
                           " of this series are localizers (their Image Type says LOCALIZER)") +
                   leftOutText(localizers));
    stack.swap(others);
}

std::string zorvStrayImages::reformatOf(const zorvDicomFileFacts& facts)
{
    // The kinds of image the values after the second of an Image Type give
    // to pictures computed from a volume: reformatted planes, curved ones,
    // projections of intensity along rays.
    static const char* const REFORMATS[] = {"MPR", "REFORMATTED", "CURVED", "CPR",   "PROJECTION IMAGE",
                                            "MIP", "MINIP",       "MNIP",   "MAXIP", "VOLUME RENDER"};
    if (!facts.imageType.present)
        return std::string();
    const std::vector<std::string> values = zorvDecimalString::values(facts.imageType.bytes);
    // DERIVED must be the very first value; a reformat's name in an image that does not start with
    // it is ignored.
    if (values.empty() || values.front() != "DERIVED")
        return std::string();
    // The first value that matches is returned: DERIVED, SECONDARY, MPR gives MPR.
    for (std::size_t k = 1; k < values.size(); ++k)
        if (std::find(std::begin(REFORMATS), std::end(REFORMATS), values[k]) != std::end(REFORMATS))
            return values[k];
    return std::string();
}

// A series of reformats alone (as a workstation sends the planes it
// computed) is what it is: only beside images of the acquisition are they
// no slices of its volume.
void zorvStrayImages::leaveOutDerivedReformats()
{
    std::vector<const Entry*> reformats;
    std::vector<const Entry*> others;
    std::vector<std::string> kinds;
    for (const Entry* image : stack) {
        const std::string kind = reformatOf(image->facts);
        (kind.empty() ? others : reformats).push_back(image);
        // Each kind is named once, in the order met, so three MPR images and one MIP read "MPR or
        // MIP".
        if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kinds.push_back(kind);
    }
    if (reformats.empty() || others.empty())
        return;
    std::string named;
    for (const std::string& kind : kinds)
        named += (named.empty() ? "" : " or ") + kind;
    said.push_back(subject(reformats, " of this series is a derived reformat (its Image Type says DERIVED and ",
                           " of this series are derived reformats (their Image Type says DERIVED and ") +
                   named + ")" + leftOutText(reformats));
    stack.swap(others);
}

// Only where every image gives one usable orientation: an image without
// one is the geometry check's to refuse.
void zorvStrayImages::leaveOutOtherOrientations()
{
    std::vector<zorvSeriesGeometry::Text> orientations;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < stack.size(); ++k) {
        zorvSeriesGeometry::Orientation orientation;
        double position[3];
        // One image that cannot be placed ends the whole pass, and the stack stays complete.
        if (!placedSingleImage(stack[k], orientation, position))
            return;
        const zorvSeriesGeometry::Text text = zorvSeriesGeometry::textOf(stack[k]->facts.imageOrientation);
        // Compared with the first orientation of each group. When none matches, the index found
        // equals the number of groups, which opens a new one below.
        const std::size_t group =
            std::size_t(std::find_if(orientations.begin(), orientations.end(),
                                     [&](const auto& o) { return zorvSeriesGeometry::sameOrientation(o, text); }) -
                        orientations.begin());
        if (group == orientations.size()) {
            orientations.push_back(text);
            groups.emplace_back();
        }
        groups[group].push_back(k);
    }
    if (groups.size() < 2)
        return;
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    // The stack holds most of the images: else which orientation is the
    // series' is not known.
    if (2 * groups[0].size() <= stack.size())
        return;
    // Going back over the stack by flag lists the images apart in the order given, not group by
    // group.
    std::vector<bool> inStack(stack.size(), false);
    for (const std::size_t k : groups[0])
        inStack[k] = true;
    std::vector<const Entry*> kept;
    std::vector<const Entry*> apart;
    for (std::size_t k = 0; k < stack.size(); ++k)
        (inStack[k] ? kept : apart).push_back(stack[k]);
    said.push_back(subject(apart, " lies in another orientation than the ", " lie in other orientations than the ") +
                   std::to_string(kept.size()) + " images of this series' stack" + leftOutText(apart));
    stack.swap(kept);
}

// The positions along the normal, each with the images there; an end
// lies apart where its gap dwarfs the steps of the rest.
void zorvStrayImages::leaveOutImagesApart()
{
    std::vector<double> distances(stack.size());
    double normal[3] = {0, 0, 0};
    for (std::size_t k = 0; k < stack.size(); ++k) {
        zorvSeriesGeometry::Orientation orientation;
        double position[3];
        if (!placedSingleImage(stack[k], orientation, position))
            return;
        // The first image's normal, the cross product of its row and column cosines, serves for
        // all, so that the distances share one axis. Row (1, 0, 0) and column (0, 1, 0) give (0,
        // 0, 1), and the distance is then the z coordinate.
        if (k == 0) {
            const double* r = orientation.cosines;
            const double* c = orientation.cosines + 3;
            normal[0] = r[1] * c[2] - r[2] * c[1];
            normal[1] = r[2] * c[0] - r[0] * c[2];
            normal[2] = r[0] * c[1] - r[1] * c[0];
        }
        distances[k] = std::inner_product(position, position + 3, normal, 0.0);
        // A distance that is not a number would break the ordering the sort below relies on.
        if (!std::isfinite(distances[k]))
            return;
    }
    std::vector<std::size_t> along(stack.size());
    std::iota(along.begin(), along.end(), std::size_t(0));
    // Stable, so images at equal distances stay in the order given.
    std::stable_sort(along.begin(), along.end(),
                     [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
    // The first image of each position, in order along the normal.
    std::vector<std::size_t> starts;
    // Each image is measured against its neighbour along the normal. The starts are indexes into
    // along, not into stack.
    for (std::size_t k = 0; k < along.size(); ++k)
        if (k == 0 || distances[along[k]] - distances[along[k - 1]] > zorvSeriesGeometry::SAME_POSITION_MM)
            starts.push_back(k);
    // With FEWEST_TO_JUDGE at 3 this asks for four positions, hence three gaps, so the medians
    // below have at least two values each.
    if (starts.size() < FEWEST_TO_JUDGE + 1)
        return;
    std::vector<double> gaps;
    for (std::size_t p = 1; p < starts.size(); ++p)
        gaps.push_back(distances[along[starts[p]]] - distances[along[starts[p - 1]]]);
    // Each end's own gap is left out of the step it is judged by, or it would raise its own limit.
    // Positions 0, 200, 203, 206, 209 have gaps 200, 3, 3, 3: both steps are 3, the low end's 200
    // exceeds 10 times 3 and lies apart, and the high end's 3 does not.
    const double lowStep = median(std::vector<double>(gaps.begin() + 1, gaps.end()));
    const double highStep = median(std::vector<double>(gaps.begin(), gaps.end() - 1));
    const bool lowApart = lowStep > 0 && gaps.front() > APART_STEPS * lowStep;
    const bool highApart = highStep > 0 && gaps.back() > APART_STEPS * highStep;
    // Counts positions, not images: five with both ends apart keep three and are judged, while a
    // stack that would keep fewer is left whole.
    if ((!lowApart && !highApart) || starts.size() - std::size_t(lowApart) - std::size_t(highApart) < FEWEST_TO_JUDGE)
        return;
    // The range from begin to end in along is the stack. Only the outermost position is cut at
    // either side, with all its images: two images at a low end that lies apart make begin 2.
    const std::size_t begin = lowApart ? starts[1] : 0;
    const std::size_t end = highApart ? starts.back() : along.size();
    std::vector<bool> inStack(stack.size(), false);
    for (std::size_t k = begin; k < end; ++k)
        inStack[along[k]] = true;
    // The ends are warned of separately, the low one first, as each has its own gap and step to
    // quote.
    for (const bool low : {true, false}) {
        if (!(low ? lowApart : highApart))
            continue;
        std::vector<const Entry*> apart;
        for (std::size_t k = low ? 0 : end; k < (low ? begin : along.size()); ++k)
            apart.push_back(stack[along[k]]);
        said.push_back(subject(apart, " lies ", " lie ") + mm(low ? gaps.front() : gaps.back()) +
                       " mm beyond the end of this series' stack, whose slices lie " + mm(low ? lowStep : highStep) +
                       " mm apart" + leftOutText(apart));
    }
    // Collected from stack instead of along, which returns the images to the order given, not the
    // order along the normal.
    std::vector<const Entry*> kept;
    for (std::size_t k = 0; k < stack.size(); ++k)
        if (inStack[k])
            kept.push_back(stack[k]);
    stack.swap(kept);
}
