/*
 * Picks, from a file whose frames make several volumes, the frames of the one to load, and words
 * what was left out. The choice narrows one list of stored frame numbers in two steps: first to
 * the largest stack by Stack ID, then, where frames may share a position, to the first volume
 * within it. For the second step each frame gets a key of numbers, from the file's dimension
 * indices or else from its time, diffusion and echo values, and frames with equal keys form a
 * volume. An empty list at the end means that all frames are kept.
 */
#include "zorvFrameVolumes.h"

#include "zorvDecimalString.h"
#include "zorvDicomFileFacts.h"
#include "zorvDicomText.h"
#include "zorvFrameValues.h"
#include "zorvSeriesGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

namespace {

using Facts = zorvDicomFileFacts;
using FrameContent = Facts::FrameContent;
// A frame's numbers along each of what tells volumes apart (one number, or
// three for a direction; none where the frame gives none).
using VolumeKey = std::vector<std::vector<double>>;

// Dimensions of place: they order the frames of one volume.
const std::uint32_t PLACE_DIMENSIONS[] = {0x00209056, 0x00209057, 0x00200032, 0x00201041, 0x00209301};

// The tag holds group and element in one number: 0x00209128 is (0020,9128).
struct DimensionName {
    std::uint32_t tag;
    const char* name;
};

const DimensionName DIMENSION_NAMES[] = {{0x00209128, "Temporal Position Index"},
                                         {0x00200100, "Temporal Position Identifier"},
                                         {0x00189087, "Diffusion b-value"},
                                         {0x00189089, "Diffusion Gradient Orientation"},
                                         {0x00189075, "Diffusion Directionality"},
                                         {0x00189082, "Effective Echo Time"},
                                         {0x00189079, "Inversion Times"},
                                         {0x00181060, "Trigger Time"},
                                         {0x00209153, "Nominal Cardiac Trigger Delay Time"},
                                         {0x00209241, "Nominal Percentage of Cardiac Phase"}};

// What tells volumes apart, for a warning: its name, and how one frame's
// numbers read.
struct VolumeComponent {
    std::string name;
    std::function<std::string(const std::vector<double>&)> shown;
};

// A frame past the listed contents gets an empty one; it is static so that the reference returned
// stays valid.
const FrameContent& contentOf(const Facts& facts, std::size_t frame)
{
    static const FrameContent none;
    return frame < facts.frameContents.size() ? facts.frameContents[frame] : none;
}

// For messages only: %g rounds to six significant digits, while volumes are told apart by the full
// numbers.
std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string tagName(std::uint32_t tag)
{
    char text[16];
    std::snprintf(text, sizeof text, "(%04X,%04X)", unsigned(tag >> 16), unsigned(tag & 0xFFFF));
    return text;
}

std::string frameCount(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " frame" : " frames");
}

// The file's own label comes first, then the table's name, and last the bare tag, so a warning can
// name any dimension.
std::string dimensionNameOf(const Facts::DimensionIndex& dimension)
{
    const std::string label = zorvDicomText::valueInMessage(dimension.label.bytes);
    if (dimension.label.present && !label.empty())
        return label;
    for (const DimensionName& named : DIMENSION_NAMES)
        if (named.tag == dimension.pointer)
            return named.name;
    return tagName(dimension.pointer);
}

std::vector<double> numbersOfIndex(const std::vector<std::uint32_t>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

// frames must not be empty, as the first one is what the others are compared with. The comparison
// is exact, so NaN would differ even from itself.
bool variesAmong(const std::vector<std::size_t>& frames, const std::function<std::vector<double>(std::size_t)>& numbers)
{
    const std::vector<double> first = numbers(frames.front());
    return std::any_of(frames.begin(), frames.end(), [&](std::size_t f) { return numbers(f) != first; });
}

// The dimensions of the file's Dimension Index Sequence that tell its
// volumes apart, with each frame's indices along them; none where a frame
// gives no index along each dimension, or none of them but place varies.
std::vector<VolumeComponent> indexedDimensions(const Facts& facts, const std::vector<std::size_t>& frames,
                                               std::map<std::size_t, VolumeKey>& keys)
{
    const std::size_t count = facts.dimensionIndex.size();
    // Every frame needs one index for each dimension, since the loops below read them by dimension
    // number unchecked.
    if (count == 0 || std::any_of(frames.begin(), frames.end(), [&](std::size_t f) {
            return contentOf(facts, f).dimensionIndexValues.size() != count;
        }))
        return {};
    std::vector<VolumeComponent> components;
    std::vector<std::size_t> along;
    for (std::size_t d = 0; d < count; ++d) {
        const Facts::DimensionIndex& dimension = facts.dimensionIndex[d];
        // Drops dimensions of place and those with one index throughout. If four frames have
        // (position, time) indices (1,1), (2,1), (1,2) and (2,2), only time is left, and their
        // keys become 1, 1, 2 and 2.
        if (std::find(std::begin(PLACE_DIMENSIONS), std::end(PLACE_DIMENSIONS), dimension.pointer) !=
                std::end(PLACE_DIMENSIONS) ||
            !variesAmong(frames, [&](std::size_t f) {
                return std::vector<double>{double(contentOf(facts, f).dimensionIndexValues[d])};
            }))
            continue;
        const std::string name = dimensionNameOf(dimension);
        components.push_back(
            {name, [name](const std::vector<double>& v) { return "index " + numberText(v[0]) + " along " + name; }});
        along.push_back(d);
    }
    // Each key gets its numbers in the order of components, so entry c of a key belongs to
    // component c. When no dimension is left nothing is added, and contentDimensions can start
    // from empty keys.
    for (const std::size_t f : frames)
        for (const std::size_t d : along)
            keys[f].push_back({double(contentOf(facts, f).dimensionIndexValues[d])});
    return components;
}

// Without dimensions that tell them apart: the frames' Temporal Position
// Index, diffusion b-value and direction and Effective Echo Time, those
// that vary.
std::vector<VolumeComponent> contentDimensions(const Facts& facts, const std::vector<std::size_t>& frames,
                                               std::map<std::size_t, VolumeKey>& keys)
{
    // Makes the function that words a frame's numbers: "Effective Echo Time 30 ms" for one,
    // "diffusion gradient direction (0, 0, 1)" for several, "no diffusion b-value" for none.
    const auto given = [](const std::string& what, const std::string& unit) {
        return [what, unit](const std::vector<double>& v) {
            if (v.empty())
                return "no " + what;
            std::string text = what + " ";
            if (v.size() > 1)
                text += "(";
            for (std::size_t i = 0; i < v.size(); ++i)
                text += (i ? ", " : "") + numberText(v[i]);
            return text + (v.size() > 1 ? ")" : "") + unit;
        };
    };
    // Their order matters beyond the wording: keys are compared from the first component on, so
    // time ranks before b-value, direction and echo time when the first volume is chosen.
    const std::pair<VolumeComponent, std::function<std::vector<double>(const FrameContent&)>> candidates[] = {
        {{"Temporal Position Index", given("Temporal Position Index", "")},
         [](const FrameContent& c) { return numbersOfIndex(c.temporalPositionIndex); }},
        {{"diffusion b-value", given("diffusion b-value", "")},
         [](const FrameContent& c) { return c.diffusionBValue; }},
        {{"diffusion gradient direction", given("diffusion gradient direction", "")},
         [](const FrameContent& c) { return c.diffusionDirection; }},
        {{"Effective Echo Time", given("Effective Echo Time", " ms")},
         [](const FrameContent& c) { return c.effectiveEchoTime; }}};
    std::vector<VolumeComponent> components;
    for (const auto& [component, numbers] : candidates) {
        // A number that is none tells nothing apart.
        const auto of = [&, &numbers = numbers](std::size_t f) {
            const std::vector<double> values = numbers(contentOf(facts, f));
            return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })
                       ? values
                       : std::vector<double>();
        };
        if (!variesAmong(frames, of))
            continue;
        components.push_back(component);
        // A frame that lacks the value still gets an entry, an empty one, so all keys stay equally
        // long.
        for (const std::size_t f : frames)
            keys[f].push_back(of(f));
    }
    return components;
}

// Some two of the frames lie at one position along the normal; or, where
// fewer than two give a position, whether they do is not known.
enum class FramePlaces { DISTINCT, SHARED, UNKNOWN };

// Measures how far each frame lies along the normal and looks for neighbours that are too close to
// be two slices. The normal comes from the first frame's orientation, or is the z axis where that
// cannot be used.
FramePlaces framePlacesOf(const Facts& facts, const std::vector<std::size_t>& frames)
{
    using Geometry = zorvFrameValues::Geometry;
    double normal[3] = {0, 0, 1};
    const zorvFrameValues::Value& orientation =
        zorvFrameValues::of(facts, frames.front(), &Geometry::orientation, facts.imageOrientation);
    const zorvSeriesGeometry::Orientation taken = zorvSeriesGeometry::orientationOf(orientation.bytes);
    if (orientation.present && taken.fault.empty()) {
        // The cross product of the row and column directions: rows along (1,0,0) and columns along
        // (0,1,0) give (0,0,1).
        const double* r = taken.cosines;
        const double* c = taken.cosines + 3;
        normal[0] = r[1] * c[2] - r[2] * c[1];
        normal[1] = r[2] * c[0] - r[0] * c[2];
        normal[2] = r[0] * c[1] - r[1] * c[0];
    }
    std::vector<double> distances;
    for (const std::size_t f : frames) {
        std::vector<double> p;
        const zorvFrameValues::Value& position =
            zorvFrameValues::of(facts, f, &Geometry::position, facts.imagePosition);
        // Frames without a readable position are passed over, and the others decide.
        if (position.present && zorvDecimalString::numbers(position.bytes, p) && p.size() == 3)
            distances.push_back(p[0] * normal[0] + p[1] * normal[1] + p[2] * normal[2]);
    }
    // Comes before the sort, which needs values that can be ordered and so no NaN.
    if (distances.size() < 2 ||
        !std::all_of(distances.begin(), distances.end(), [](double d) { return std::isfinite(d); }))
        return FramePlaces::UNKNOWN;
    std::sort(distances.begin(), distances.end());
    // Once sorted, only neighbours need comparing. The limit grows with the mean step but has a
    // fixed floor, for frames that lie close together or all in one place. Distances 0, 0, 5 and 5
    // have a mean step of 5/3 and a first gap of 0, so the frames share positions.
    const double mean = (distances.back() - distances.front()) / double(distances.size() - 1);
    const double same = std::max(zorvSeriesGeometry::SAME_POSITION_MM, zorvSeriesGeometry::GAP_TOLERANCE * mean);
    for (std::size_t k = 1; k < distances.size(); ++k)
        if (distances[k] - distances[k - 1] <= same)
            return FramePlaces::SHARED;
    return FramePlaces::DISTINCT;
}

} // namespace

zorvFrameVolumes zorvFrameVolumes::of(const zorvDicomFileFacts& facts, std::size_t frames, const std::string& name)
{
    zorvFrameVolumes volumes;
    volumes.keptFrames.resize(frames);
    std::iota(volumes.keptFrames.begin(), volumes.keptFrames.end(), std::size_t(0));
    if (frames > 1) {
        // The stack is chosen first because the volumes are sought only among the frames it
        // leaves.
        volumes.keepLargestStack(facts, name);
        volumes.keepFirstVolume(facts, name);
    }
    // Nothing was dropped, which callers see as an empty list rather than as one that names every
    // frame.
    if (volumes.keptFrames.size() == frames)
        volumes.keptFrames.clear();
    return volumes;
}

void zorvFrameVolumes::keepLargestStack(const zorvDicomFileFacts& facts, const std::string& name)
{
    // The stacks in the order their first frames are stored.
    std::vector<std::pair<std::string, std::vector<std::size_t>>> stacks;
    // Leads from a Stack ID to its place in stacks, which keeps the stored order that a map alone
    // would lose.
    std::map<std::string, std::size_t> stackOf;
    for (const std::size_t f : keptFrames) {
        const Facts::Value& id = contentOf(facts, f).stackId;
        // Frames without a Stack ID share the empty text and so form a stack of their own.
        const std::string text = id.present ? zorvDicomText::valueInMessage(id.bytes) : std::string();
        const auto [stack, added] = stackOf.emplace(text, stacks.size());
        if (added)
            stacks.push_back({text, {}});
        stacks[stack->second].second.push_back(f);
    }
    if (stacks.size() < 2)
        return;
    // max_element returns the first of equals: of stacks with 3, 20 and 20 frames, the second is
    // loaded.
    const auto largest = std::max_element(
        stacks.begin(), stacks.end(), [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    const auto named = [](const std::pair<std::string, std::vector<std::size_t>>& stack) {
        return (stack.first.empty() ? std::string("of frames without a Stack ID") : "\"" + stack.first + "\"") + " (" +
               frameCount(stack.second.size()) + ")";
    };
    std::string others;
    std::size_t listed = 0;
    std::size_t unlisted = 0;
    for (auto stack = stacks.begin(); stack != stacks.end(); ++stack) {
        if (stack == largest)
            continue;
        // listed goes on counting past the four stacks that are named. With six others, four are
        // named and the text ends in "and 2 more", with the frames of those two added up.
        if (listed++ < 4)
            others += (others.empty() ? "" : ", ") + named(*stack);
        else
            unlisted += stack->second.size();
    }
    if (listed > 4)
        others += " and " + std::to_string(listed - 4) + " more (" + frameCount(unlisted) + ")";
    leftOut = "The file " + name + " holds " + std::to_string(stacks.size()) +
              " stacks of frames (by their Stack ID), not one volume: loaded is stack " + named(*largest) +
              "; left out " + (listed == 1 ? "is stack " : "are stacks ") + others + ".";
    // These are still the file's own frame numbers, in stored order.
    keptFrames = largest->second;
}

void zorvFrameVolumes::keepFirstVolume(const zorvDicomFileFacts& facts, const std::string& name)
{
    // The chosen stack may be a single frame, or the list empty, and the helpers below read its
    // front.
    if (keptFrames.size() < 2)
        return;
    const FramePlaces places = framePlacesOf(facts, keptFrames);
    // Frames that all lie apart make one volume, even if their indices or times differ.
    if (places == FramePlaces::DISTINCT)
        return;
    std::map<std::size_t, VolumeKey> keys;
    // The content values are used only when the dimension indices tell nothing apart; the two are
    // never mixed in one key.
    std::vector<VolumeComponent> components = indexedDimensions(facts, keptFrames, keys);
    const bool indexed = !components.empty();
    if (!indexed)
        components = contentDimensions(facts, keptFrames, keys);
    // Frames may share positions with nothing to tell them apart; then all of them stay.
    if (components.empty())
        return;
    // Sorted by key, so the first volume is the one with the lowest numbers, not the one stored
    // first: with b-values 1000 and 0 stored in that order, b-value 0 is loaded. A missing value
    // sorts before any number.
    std::map<VolumeKey, std::vector<std::size_t>> volumes;
    for (const std::size_t f : keptFrames)
        volumes[keys[f]].push_back(f);
    // Where no position says that frames share one, volumes of one frame
    // each are more likely slices numbered along a dimension of their own.
    if (volumes.size() < 2 ||
        (places == FramePlaces::UNKNOWN &&
         std::any_of(volumes.begin(), volumes.end(), [](const auto& v) { return v.second.size() < 2; })))
        return;
    const auto& [firstKey, firstFrames] = *volumes.begin();
    std::string what;
    std::string first;
    for (std::size_t c = 0; c < components.size(); ++c) {
        // Joins the names as a list: "A", "A and B" or "A, B and C".
        const std::string joint = c == 0 ? "" : c + 1 == components.size() ? " and " : ", ";
        what += joint + components[c].name;
        first += (c == 0 ? "" : ", ") + components[c].shown(firstKey[c]);
    }
    if (indexed)
        what = "Dimension Index Values along " + what;
    const std::size_t others = volumes.size() - 1;
    const std::size_t leftFrames = keptFrames.size() - firstFrames.size();
    // Added to what keepLargestStack may have written, so that both cuts are reported. Sixty
    // frames in three equal volumes read as 20 frames loaded and "are the other 2 (40 frames)"
    // left out.
    leftOut += (leftOut.empty() ? "" : " ") +
               ("The file " + name + " holds " + std::to_string(volumes.size()) +
                " volumes (time points, diffusion weightings, echoes or the like), "
                "told apart by their " +
                what + ": loaded is the first (" + first + "; " + frameCount(firstFrames.size()) + "); left out " +
                (others == 1 ? "is the other" : "are the other " + std::to_string(others)) + " (" +
                frameCount(leftFrames) + ").");
    keptFrames = firstFrames;
}
