#include "zorvFolderSeries.h"

#include "zorvDecimalString.h"
#include "zorvDicomText.h"
#include "zorvFileNames.h"
#include "zorvFrameParts.h"
#include "zorvMosaic.h"
#include "zorvSeriesGeometry.h"
#include "zorvSliceCopies.h"
#include "zorvStrayImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>

namespace {

using Facts = zorvDicomFileFacts;
using Entry = zorvDicomWalkedFile;

// A decimal or integer sort key, when the file holds one that is a number.
// A key that is absent, empty or not a number counts as missing.
bool sortNumber(const Facts::Value& value, bool integer, double& number)
{
    if (!value.present || value.bytes.empty())
        return false;
    number = integer ? std::atoi(value.bytes.c_str()) : std::strtod(value.bytes.c_str(), nullptr);
    return !std::isnan(number);
}

// An attribute that may tell apart the images of a series at one
// position, most telling first, and how its value is stored.
struct Distinction {
    enum Kind { NUMBER, UNSIGNED32, DOUBLE64, TEXT };
    const char* name;
    Facts::Value Facts::*field;
    Kind kind;
};

const Distinction DISTINCTIONS[] = {
    {"Temporal Position Index", &Facts::temporalPositionIndex, Distinction::UNSIGNED32},
    {"Temporal Position Identifier", &Facts::temporalPositionIdentifier, Distinction::NUMBER},
    {"Acquisition Number", &Facts::acquisitionNumber, Distinction::NUMBER},
    {"diffusion b-value", &Facts::diffusionBValue, Distinction::DOUBLE64},
    {"Echo Number", &Facts::echoNumbers, Distinction::NUMBER},
    {"Echo Time", &Facts::echoTime, Distinction::NUMBER},
    {"Inversion Time", &Facts::inversionTime, Distinction::NUMBER},
    {"Trigger Time", &Facts::triggerTime, Distinction::NUMBER},
    {"Acquisition Time", &Facts::acquisitionTime, Distinction::NUMBER},
    {"Image Type", &Facts::imageType, Distinction::TEXT},
    {"Instance Number", &Facts::instanceNumber, Distinction::NUMBER}};

// A file's value of a distinction: a number where it reads as one, its
// text otherwise.
struct Distinct {
    bool present = false;
    bool numeric = false;
    double number = 0;
    std::string shown;

    bool operator==(const Distinct& other) const
    {
        if (present != other.present)
            return false;
        return numeric && other.numeric ? number == other.number : shown == other.shown;
    }
    // Absent first, then numbers in order, then texts in order.
    bool operator<(const Distinct& other) const
    {
        if (present != other.present)
            return !present;
        if (numeric != other.numeric)
            return numeric;
        return numeric ? number < other.number : shown < other.shown;
    }
};

std::string numberText(double value)
{
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

bool storedAs(const Facts::Value& value, const char* vr)
{
    return value.vr[0] == vr[0] && value.vr[1] == vr[1];
}

// A binary value of the dictionary's VR (or of an implicit VR file, which
// gives none), in the file's byte order.
bool binaryValue(const Facts& facts, const Facts::Value& value, const Distinction& d, double& number)
{
    const char* vr = d.kind == Distinction::UNSIGNED32 ? "UL" : "FD";
    const std::size_t size = d.kind == Distinction::UNSIGNED32 ? 4 : 8;
    if ((value.vr[0] && !storedAs(value, vr)) || value.bytes.size() != size)
        return false;
    unsigned char bytes[8];
    std::memcpy(bytes, value.bytes.data(), size);
    if (facts.transferSyntax == "1.2.840.10008.1.2.2")
        std::reverse(bytes, bytes + size);
    if (d.kind == Distinction::UNSIGNED32) {
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        number = word;
    } else {
        std::memcpy(&number, bytes, 8);
    }
    return std::isfinite(number);
}

Distinct distinctOf(const Entry& entry, const Distinction& d)
{
    const Facts::Value& value = entry.facts.*d.field;
    Distinct distinct;
    if (!value.present || value.bytes.empty())
        return distinct;
    distinct.present = true;
    if (d.kind == Distinction::UNSIGNED32 || d.kind == Distinction::DOUBLE64) {
        distinct.numeric = binaryValue(entry.facts, value, d, distinct.number);
        if (distinct.numeric) {
            distinct.shown = numberText(distinct.number);
            return distinct;
        }
    }
    distinct.shown = zorvDicomText::valueInMessage(value.bytes);
    std::vector<double> numbers;
    distinct.numeric =
        d.kind != Distinction::TEXT && zorvDecimalString::numbers(value.bytes, numbers) && numbers.size() == 1;
    if (distinct.numeric)
        distinct.number = numbers.front();
    return distinct;
}

// The first distinction whose values differ between every two images at
// each position that holds several; null when none does.
const Distinction* distinctionOf(const std::vector<std::vector<const Entry*>>& atPositions)
{
    for (const Distinction& d : DISTINCTIONS) {
        bool tells = true;
        for (const auto& images : atPositions) {
            std::vector<Distinct> values;
            for (const Entry* image : images)
                values.push_back(distinctOf(*image, d));
            std::sort(values.begin(), values.end());
            tells = tells && std::adjacent_find(values.begin(), values.end()) == values.end();
        }
        if (tells)
            return &d;
    }
    return nullptr;
}

// A file that holds a volume of its own: several frames, or the tiles of
// a mosaic.
bool holdsVolume(const Entry* file)
{
    return zorvDicomWalkedFile::framesOf(file->facts) > 1 || zorvMosaic::holds(file->facts);
}

// What such a file holds, in words that follow "holds".
std::string volumeIn(const Entry& file)
{
    if (zorvMosaic::holds(file.facts))
        return zorvMosaic::kindOf(file.facts);
    return std::to_string(zorvDicomWalkedFile::framesOf(file.facts)) + " frames";
}

// Such files, as many of them are named.
const char* volumeFilesLike(const Entry& file)
{
    return zorvMosaic::holds(file.facts) ? "mosaics" : "files of several frames";
}

// The slice normal of the cosines as the loader takes them.
void normalOf(const zorvSeriesGeometry::Orientation& orientation, double normal[3])
{
    const double* r = orientation.cosines;
    const double* c = orientation.cosines + 3;
    normal[0] = r[1] * c[2] - r[2] * c[1];
    normal[1] = r[2] * c[0] - r[0] * c[2];
    normal[2] = r[0] * c[1] - r[1] * c[0];
}

} // namespace

zorvFolderSeries::SortKeys zorvFolderSeries::SortKeys::of(const Facts::Value& triggerTime,
                                                          const Facts::Value& sliceLocation,
                                                          const Facts::Value& instanceNumber,
                                                          const Facts::Value& position)
{
    SortKeys keys;
    keys.hasTriggerTime = sortNumber(triggerTime, false, keys.triggerTime);
    keys.hasSliceLocation = sortNumber(sliceLocation, false, keys.sliceLocation);
    keys.hasInstanceNumber = sortNumber(instanceNumber, true, keys.instanceNumber);
    std::vector<double> numbers;
    keys.hasPosition = position.present && zorvDecimalString::numbers(position.bytes, numbers) && numbers.size() == 3;
    if (keys.hasPosition)
        std::copy(numbers.begin(), numbers.end(), keys.position);
    return keys;
}

zorvFolderSeries::SortKeys zorvFolderSeries::SortKeys::of(const Facts& facts)
{
    return of(facts.triggerTime, facts.sliceLocation, facts.instanceNumber, facts.imagePosition);
}

// Trigger Time, Slice Location and Instance Number are levels of one key: a
// file that has the key goes before one that lacks it (a slice without
// Slice Location comes last), files with equal keys go on to the next
// level. So the order is a strict weak one, whatever mix of attributes the
// files carry; only the position rule, for files no other rule separates,
// may still find no order.
bool zorvFolderSeries::inSliceOrder(const SortKeys& a, const SortKeys& b, bool& undecided)
{
    const std::pair<bool SortKeys::*, double SortKeys::*> levels[] = {
        {&SortKeys::hasTriggerTime, &SortKeys::triggerTime},
        {&SortKeys::hasSliceLocation, &SortKeys::sliceLocation},
        {&SortKeys::hasInstanceNumber, &SortKeys::instanceNumber}};
    for (const auto& [has, value] : levels) {
        if (a.*has != b.*has)
            return a.*has;
        if (a.*has && a.*value != b.*value)
            return a.*value < b.*value;
    }
    if (a.hasPosition && b.hasPosition) {
        int apart = -1;
        int close = 0;
        for (int i = 0; i < 3; ++i) {
            const double d = std::fabs(a.position[i] - b.position[i]);
            if (d > 0.00001)
                apart = apart == -1 ? i : 3;
            else if (d < 0.00001)
                ++close;
        }
        if (apart >= 0 && apart < 3 && close == 2)
            return a.position[apart] < b.position[apart];
    }
    undecided = true;
    return false;
}

zorvFolderSeries::zorvFolderSeries(const std::vector<const Entry*>& images) : taking(images)
{
    const zorvStrayImages strays(taking);
    said = strays.warnings();
    std::vector<const Entry*> files = strays.kept();
    if (files.empty())
        return;
    bool undecided = false;
    sortKept(files, undecided);
    const zorvFrameParts frameParts(files);
    parts = frameParts.oneVolume();
    const bool volumeFiles = files.size() > 1 && std::any_of(files.begin(), files.end(), holdsVolume);
    if (parts) {
        stacked = frameParts.parts();
        refused = frameParts.refusal();
        said.insert(said.end(), frameParts.warnings().begin(), frameParts.warnings().end());
    } else if (volumeFiles) {
        stackVolumeFiles(files);
    } else {
        stackImages(files, undecided);
    }
    if (!refused.empty()) {
        stacked.clear();
        return;
    }
    warnOfFramesOfReference();
}

// Where the keys leave two files in no order, the sort is no order at all:
// the files stay as listed, and their positions alone may place them.
void zorvFolderSeries::sortKept(std::vector<const Entry*>& files, bool& undecided) const
{
    std::vector<SortKeys> keys;
    keys.reserve(files.size());
    for (const Entry* file : files)
        keys.push_back(SortKeys::of(file->facts));
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return inSliceOrder(keys[a], keys[b], undecided); });
    if (undecided)
        return;
    std::vector<const Entry*> sorted;
    sorted.reserve(files.size());
    for (const std::size_t i : order)
        sorted.push_back(files[i]);
    files.swap(sorted);
}

// Files of several frames, and mosaics, each hold a volume of their own
// (vendors store each volume of a diffusion or functional series so): the
// first is stacked, with a warning that names the rest.
void zorvFolderSeries::stackVolumeFiles(const std::vector<const Entry*>& files)
{
    const auto single = std::find_if(files.begin(), files.end(), [](const Entry* file) { return !holdsVolume(file); });
    if (single != files.end()) {
        const Entry* several = *std::find_if(files.begin(), files.end(), holdsVolume);
        refused = "The file " + several->name + " holds " + volumeIn(*several) + " where " + (*single)->name +
                  " holds one image: the series mixes single images with " + volumeFilesLike(*several) +
                  " and is not one volume!";
        return;
    }
    const Entry* first = files.front();
    stacked = {first};
    said.push_back("This series holds " + std::to_string(files.size()) + " " + volumeFilesLike(*first) +
                   ", each a volume of its own: loaded is the first, " + first->name + " (" + volumeIn(*first) +
                   "); left out " + (files.size() == 2 ? "is " : "are ") + files[1]->name +
                   (files.size() > 2 ? " and " + zorvFileNames::counted(files.size() - 2) + " more" : std::string()) +
                   ".");
}

// Single images are stacked in the order of their sort keys, unless their
// positions along the normal make one regular grid in another order (as
// where each slice's Trigger Time records when it was acquired), or the
// keys give no order: then in the order of their positions. Several images
// at each position are several volumes, of which the first is stacked.
void zorvFolderSeries::stackImages(const std::vector<const Entry*>& files, bool undecided)
{
    stacked = files;
    if (files.size() < 2)
        return;
    const Entry& first = *files.front();
    double normal[3] = {0, 0, 1};
    const zorvSeriesGeometry::Text orientation = zorvSeriesGeometry::textOf(first.facts.imageOrientation);
    if (orientation.present) {
        const zorvSeriesGeometry::Orientation taken = zorvSeriesGeometry::orientationOf(orientation.value);
        if (!taken.fault.empty()) {
            refused = "The Image Orientation of " + first.name + " (" +
                      zorvDicomText::valueInMessage(orientation.value) + ") " + taken.fault +
                      ": where the slices of this series lie is not known!";
            return;
        }
        normalOf(taken, normal);
    }
    std::vector<zorvSeriesGeometry::Slice> slices;
    std::vector<double> distances;
    for (const Entry* file : files) {
        slices.push_back(zorvSeriesGeometry::sliceOf(file->name, file->facts));
        const SortKeys keys = SortKeys::of(file->facts);
        if (!keys.hasPosition || !zorvSeriesGeometry::sameOrientation(orientation, slices.back().orientation)) {
            // Slices that are not all placed in one orientation are the
            // geometry check's to refuse, or to stack as they are sorted.
            if (undecided && !keys.hasPosition)
                refused = "No sort key or Image Position tells the files " + first.name + " and " + file->name +
                          " apart: where their slices lie in the series is not known!";
            return;
        }
        distances.push_back(std::inner_product(keys.position, keys.position + 3, normal, 0.0));
        // Positions beyond the range of the numbers place nothing.
        if (!std::isfinite(distances.back()))
            return;
    }
    // The files along the normal, and those at one position.
    std::vector<std::size_t> along(files.size());
    std::iota(along.begin(), along.end(), std::size_t(0));
    std::stable_sort(along.begin(), along.end(),
                     [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
    const auto positionsWithin = [&](double tolerance) {
        std::vector<std::vector<const Entry*>> atPositions;
        for (std::size_t k = 0; k < along.size(); ++k) {
            if (k == 0 || distances[along[k]] - distances[along[k - 1]] > tolerance)
                atPositions.emplace_back();
            atPositions.back().push_back(files[along[k]]);
        }
        return atPositions;
    };
    std::vector<std::vector<const Entry*>> atPositions = positionsWithin(zorvSeriesGeometry::SAME_POSITION_MM);
    if (atPositions.size() > 1) {
        const double mean = (distances[along.back()] - distances[along.front()]) / double(atPositions.size() - 1);
        atPositions =
            positionsWithin(std::max(zorvSeriesGeometry::SAME_POSITION_MM, zorvSeriesGeometry::GAP_TOLERANCE * mean));
    }
    if (atPositions.size() < files.size()) {
        const zorvSliceCopies copies(atPositions);
        if (!copies.copies().empty()) {
            said.push_back(copies.warning());
            stackImages(copies.without(files), undecided);
            return;
        }
        stackOneOfSeveral(atPositions);
        return;
    }
    const double sense = distances.back() < distances.front() ? -1.0 : 1.0;
    bool monotonic = true;
    for (std::size_t k = 1; k < distances.size(); ++k)
        monotonic = monotonic && sense * (distances[k] - distances[k - 1]) > 0;
    if (monotonic && !undecided)
        return;
    if (sense < 0 && !undecided)
        std::reverse(along.begin(), along.end());
    std::vector<const Entry*> byPosition;
    std::vector<zorvSeriesGeometry::Slice> placed;
    for (const std::size_t k : along) {
        byPosition.push_back(files[k]);
        placed.push_back(slices[k]);
    }
    const zorvSeriesGeometry::Verdict verdict = zorvSeriesGeometry::check(placed, normal, 1, {});
    if (undecided || (verdict.refusal.empty() && verdict.even))
        stacked = byPosition;
}

// Several images at each position: as many at every one, the first at
// each in the order of what tells them apart is stacked; a series that
// holds more at some positions than at others is no volume at all.
void zorvFolderSeries::stackOneOfSeveral(const std::vector<std::vector<const Entry*>>& atPositions)
{
    const auto several = std::find_if(atPositions.begin(), atPositions.end(),
                                      [](const std::vector<const Entry*>& images) { return images.size() > 1; });
    const std::size_t count = several->size();
    const Distinction* distinction = distinctionOf(atPositions);
    const auto valueIn = [&](const Entry* image) { return distinctOf(*image, *distinction).shown; };
    const auto other = std::find_if(atPositions.begin(), atPositions.end(),
                                    [&](const std::vector<const Entry*>& images) { return images.size() != count; });
    if (other != atPositions.end()) {
        const Entry* a = (*several)[0];
        const Entry* b = (*several)[1];
        refused = "The files " + a->name + " and " + b->name + " lie at one position" +
                  (distinction ? std::string(" and differ in their ") + distinction->name + " (" + valueIn(a) +
                                     " and " + valueIn(b) + ")"
                               : std::string()) +
                  ", where " +
                  (other->size() == 1
                       ? "the file " + other->front()->name + " lies alone at its position"
                       : std::to_string(other->size()) + " files lie at the position of " + other->front()->name) +
                  ": the series holds several images at some positions (echoes, time points or the like) and is not "
                  "one volume!";
        return;
    }
    std::vector<std::vector<const Entry*>> ordered = atPositions;
    if (distinction)
        for (auto& images : ordered)
            std::stable_sort(images.begin(), images.end(), [&](const Entry* a, const Entry* b) {
                return distinctOf(*a, *distinction) < distinctOf(*b, *distinction);
            });
    stacked.clear();
    for (const auto& images : ordered)
        stacked.push_back(images.front());
    const std::vector<const Entry*>& shown = ordered[std::size_t(several - atPositions.begin())];
    const std::size_t left = stacked.size() * (count - 1);
    const std::string where = atPositions.size() == 1
                                  ? "at its one position"
                                  : "at each of its " + std::to_string(atPositions.size()) + " positions";
    if (!distinction) {
        said.push_back("This series holds " + std::to_string(count) + " images " + where +
                       " (echoes, time points or the like), which none of their attributes tells apart: loaded is "
                       "the first at each position in the order of their sort keys, as " +
                       shown[0]->name + "; left out are the others, as " + shown[1]->name + " (" +
                       zorvFileNames::counted(left) + ").");
        return;
    }
    const std::string name = distinction->name;
    said.push_back("This series holds " + std::to_string(count) + " images " + where +
                   " (echoes, time points or the like), told apart by their " + name +
                   ": loaded is the first at each position in the order of their " + name + ", as " + shown[0]->name +
                   " (" + name + " " + valueIn(shown[0]) + "); left out are the others, as " + shown[1]->name + " (" +
                   name + " " + valueIn(shown[1]) + "; " + zorvFileNames::counted(left) + ").");
}

// Positions are coordinates in a Frame of Reference: slices of several
// need not lie where their positions say, relative to each other.
void zorvFolderSeries::warnOfFramesOfReference()
{
    const Entry* first = nullptr;
    for (const Entry* file : stacked) {
        const std::string uid = zorvDecimalString::unpadded(file->facts.frameOfReferenceUid.bytes);
        if (!file->facts.frameOfReferenceUid.present || uid.empty())
            continue;
        if (!first) {
            first = file;
            continue;
        }
        const std::string firstUid = zorvDecimalString::unpadded(first->facts.frameOfReferenceUid.bytes);
        if (uid != firstUid) {
            said.push_back("The files " + first->name + " and " + file->name +
                           " of this series give different Frame of Reference UIDs (" +
                           zorvDicomText::valueInMessage(firstUid) + " and " + zorvDicomText::valueInMessage(uid) +
                           "): their positions belong to different frames of reference, so where the slices lie "
                           "relative to each other is not known for certain.");
            return;
        }
    }
}
