#include "zorvSeriesListing.h"

#include "zorvCharacterSet.h"
#include "zorvDecimalString.h"
#include "zorvDicomDirectoryScan.h"
#include "zorvDicomFileHandle.h"
#include "zorvDicomText.h"
#include "zorvFileNames.h"
#include "zorvFolderSeries.h"
#include "zorvFrameParts.h"
#include "zorvFrameValues.h"
#include "zorvImageKind.h"
#include "zorvKeptFrames.h"
#include "zorvModality.h"
#include "zorvSeriesGeometry.h"
#include "zorvStrayImages.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace {

using Entry = zorvDicomWalkedFile;
using Facts = zorvDicomFileFacts;

std::string textOf(const Facts::Value& value)
{
    return value.present ? zorvDecimalString::unpadded(value.bytes) : std::string();
}

// A description as its file's character set writes it, in UTF-8.
std::string descriptionOf(const Entry& file)
{
    const Facts::Value& value = file.facts.seriesDescription;
    if (!value.present)
        return std::string();
    return zorvDecimalString::unpadded(
        zorvCharacterSet::of(file.facts).decode(value.bytes, zorvCharacterSet::Kind::TEXT).utf8);
}

// The first text the images of a series give, as `read` reads it of one.
template <class Read>
std::string firstOf(const std::vector<const Entry*>& files, Read read)
{
    for (const Entry* file : files) {
        std::string text = read(*file);
        if (!text.empty())
            return text;
    }
    return std::string();
}

// The first value of the default repertoire (a number, a code, a date).
std::string firstText(const std::vector<const Entry*>& files, Facts::Value Facts::*field)
{
    return firstOf(files, [field](const Entry& file) { return textOf(file.facts.*field); });
}

std::string firstDescription(const std::vector<const Entry*>& files)
{
    return firstOf(files, descriptionOf);
}

bool numberOf(const std::vector<const Entry*>& files, long& number)
{
    const std::string text = firstText(files, &Facts::seriesNumber);
    char* end = nullptr;
    number = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// A picture beside a study's volumes rather than a volume of it: its
// images are all localizers, or none is placed in space (by an Image
// Position of its own, of its frames or of its detector).
bool isPicture(const std::vector<const Entry*>& files)
{
    const bool localizers = std::all_of(files.begin(), files.end(),
                                        [](const Entry* file) { return zorvStrayImages::isLocalizer(file->facts); });
    const bool unplaced = std::none_of(files.begin(), files.end(), [](const Entry* file) {
        return zorvFrameValues::givesAFramePosition(file->facts) || file->facts.detectorPosition.present;
    });
    return localizers || unplaced;
}

// The slice normal of a file's Image Orientation, or z where it gives no
// usable one.
void normalOf(const Facts& facts, double normal[3])
{
    normal[0] = normal[1] = 0;
    normal[2] = 1;
    const zorvSeriesGeometry::Text text = zorvSeriesGeometry::textOf(facts.imageOrientation);
    if (!text.present)
        return;
    const zorvSeriesGeometry::Orientation taken = zorvSeriesGeometry::orientationOf(text.value);
    if (!taken.fault.empty())
        return;
    const double* r = taken.cosines;
    const double* c = taken.cosines + 3;
    normal[0] = r[1] * c[2] - r[2] * c[1];
    normal[1] = r[2] * c[0] - r[0] * c[2];
    normal[2] = r[0] * c[1] - r[1] * c[0];
}

// Why the modalities of a series' images keep it from loading, or nothing.
std::string modalityFault(const std::vector<const Entry*>& images, const Entry& first)
{
    const std::string modality = zorvDicomWalkedFile::modalityOf(first.facts);
    if (modality.empty())
        return "The Modality of " + first.name + (first.facts.modality.present ? " is empty!" : " is missing!");
    const zorvModality* row = zorvModality::of(modality);
    if (!row)
        return "Can't handle this modality: " + zorvDicomText::valueInMessage(modality) + "!";
    const std::string notAVolume = zorvImageKind::notAVolume(first.facts, first.name);
    if (!notAVolume.empty())
        return notAVolume;
    for (const Entry* image : images) {
        const std::string other = zorvDicomWalkedFile::modalityOf(image->facts);
        if (image->facts.modality.present && !row->takes(other))
            return "A file of modality " + zorvDicomText::valueInMessage(other) + " was found in this series!";
    }
    return std::string();
}

// Why the stacked files keep the series from loading before any pixel
// data is read, or nothing: a file refused for what it holds, one of
// another size, more voxels than a volume holds, slices that are no
// grid, a multi-frame file whose frames make no volume. The frames of
// parts (zorvFrameParts) stack together, as the load finds them.
std::string stackFault(const std::vector<const Entry*>& stack, bool parts, unsigned& slices)
{
    const Facts& first = stack.front()->facts;
    const std::uint64_t firstFrames = zorvDicomWalkedFile::framesOf(first);
    std::uint64_t claimed = 0;
    for (const Entry* file : stack) {
        const Facts& facts = file->facts;
        const std::string refused = zorvDicomFileHandle::refusalOf(facts);
        if (!refused.empty())
            return "Failed to read: " + file->name + ": " + refused;
        if (facts.rows != first.rows || facts.columns != first.columns ||
            Facts::valueOr(facts.samplesPerPixel, 1) != Facts::valueOr(first.samplesPerPixel, 1))
            return "The file " + file->name + " does not fit the volume: its slices differ in size or pixel format!";
        const std::uint64_t frames = zorvDicomWalkedFile::framesOf(facts);
        const zorvKeptFrames kept = zorvKeptFrames::of(facts, frames, file->name);
        if (!kept.refusal().empty())
            return kept.refusal();
        claimed += zorvDicomWalkedFile::pixelLengthOf(facts) / frames * kept.count(frames);
    }
    // A file of several frames stacks alone, unless it is a part.
    const std::uint64_t count = parts ? zorvFrameParts::framesOf(stack)
                                : stack.size() == 1
                                    ? zorvKeptFrames::of(first, firstFrames, stack.front()->name).count(firstFrames)
                                    : stack.size();
    slices = unsigned(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
    if (claimed > std::numeric_limits<std::uint32_t>::max() || count > std::numeric_limits<std::uint16_t>::max())
        return "The volume is too large to be loaded!";
    if (parts)
        return zorvFrameParts::gridFault(stack);
    if (stack.size() < 2)
        return std::string();
    std::vector<zorvSeriesGeometry::Slice> placed;
    placed.reserve(stack.size());
    for (const Entry* file : stack)
        placed.push_back(zorvSeriesGeometry::sliceOf(file->name, file->facts));
    double normal[3];
    normalOf(first, normal);
    return zorvSeriesGeometry::check(placed, normal, 1, {}).refusal;
}

} // namespace

std::uint64_t zorvSeriesListing::Series::voxels() const
{
    return std::uint64_t(dimensions[0]) * dimensions[1] * dimensions[2];
}

zorvSeriesListing::zorvSeriesListing(std::shared_ptr<const zorvDicomDirectoryScan> folder) : scan(std::move(folder))
{
    split();
    for (std::size_t k = 0; k < listed.size(); ++k)
        judge(k);
    choose();
}

// What a series is of: a Series Instance UID (empty for an image that
// gives none), a patient and a study, and for an image without a UID its
// Series Number.
struct zorvSeriesListing::Identity {
    std::string uid;
    std::string patient;
    std::string study;
    std::string number;

    static Identity of(const zorvDicomWalkedFile& image)
    {
        const Facts& facts = image.facts;
        Identity identity{facts.seriesUid.present ? zorvDicomWalkedFile::seriesUidOf(facts) : std::string(),
                          textOf(facts.patientId), textOf(facts.studyUid), std::string()};
        if (identity.uid.empty())
            identity.number = textOf(facts.seriesNumber);
        return identity;
    }
    // The same study and Series Number, without a UID.
    Identity withoutUid(const std::string& seriesNumber) const { return Identity{"", patient, study, seriesNumber}; }
    bool operator<(const Identity& other) const
    {
        return std::tie(uid, patient, study, number) < std::tie(other.uid, other.patient, other.study, other.number);
    }
    bool operator==(const Identity& other) const { return !(*this < other) && !(other < *this); }
};

// One pass over the images, and a map of the series met. An image without
// a UID joins the series of its patient, study and Series Number where
// exactly one gives them.
void zorvSeriesListing::split()
{
    std::map<Identity, std::vector<const Entry*>> byIdentity;
    std::vector<const Entry*> loose;
    for (const Entry* image : scan->images()) {
        Identity identity = Identity::of(*image);
        if (identity.uid.empty())
            loose.push_back(image);
        else
            byIdentity[std::move(identity)].push_back(image);
    }
    // The series that have a UID, by the identity their images would have
    // without it; null where two series have the same.
    std::map<Identity, const Identity*> numbered;
    for (const auto& [identity, files] : byIdentity) {
        const auto [found, fresh] =
            numbered.emplace(identity.withoutUid(firstText(files, &Facts::seriesNumber)), &identity);
        if (!fresh)
            found->second = nullptr;
    }
    std::map<const Identity*, std::vector<const Entry*>> joining;
    for (const Entry* image : loose) {
        const Identity identity = Identity::of(*image);
        const auto found = numbered.find(identity);
        if (found != numbered.end() && found->second)
            joining[found->second].push_back(image);
        else
            byIdentity[identity].push_back(image);
    }
    std::map<std::string, std::size_t> uids;
    for (const auto& found : byIdentity)
        ++uids[found.first.uid];
    for (auto& [identity, files] : byIdentity) {
        listed.emplace_back();
        Series& series = listed.back();
        series.uid = identity.uid;
        series.patientId = identity.patient;
        series.studyUid = identity.study;
        series.shared = uids[identity.uid] > 1;
        series.key = identity.uid;
        if (series.shared)
            series.key += "\\" + identity.patient + "\\" + identity.study +
                          (identity.uid.empty() ? "\\" + identity.number : std::string());
        const auto joined = joining.find(&identity);
        if (identity.uid.empty()) {
            withoutUid.push_back(files);
        } else if (joined != joining.end()) {
            withoutUid.push_back(joined->second);
            files.insert(files.end(), joined->second.begin(), joined->second.end());
            // Pointers into the scan's entries: listing order.
            std::sort(files.begin(), files.end());
        } else {
            withoutUid.emplace_back();
        }
        images.push_back(std::move(files));
    }
    std::vector<std::string> described(listed.size());
    std::map<std::string, std::size_t> descriptions;
    for (std::size_t k = 0; k < listed.size(); ++k)
        ++descriptions[described[k] = firstDescription(imagesOf(k))];
    for (std::size_t k = 0; k < listed.size(); ++k)
        sharing.push_back(descriptions[described[k]]);
}

// Files of the series that are no images; a file that holds the SOP
// Instance UID of one of its images is a copy of it (a damaged one, say),
// and leaves no hole.
std::vector<const zorvDicomWalkedFile*> zorvSeriesListing::passedOverOf(std::size_t index) const
{
    std::vector<const Entry*> passedOver;
    const Series& series = listed[index];
    if (series.uid.empty())
        return passedOver;
    std::set<std::string> instances;
    for (const Entry* image : images[index])
        if (image->facts.sopInstanceUid.present)
            instances.insert(textOf(image->facts.sopInstanceUid));
    const Identity identity{series.uid, series.patientId, series.studyUid, std::string()};
    for (const Entry& entry : scan->entries())
        if (!entry.isImage() && entry.facts.seriesUid.present && Identity::of(entry) == identity &&
            !(entry.facts.sopInstanceUid.present && instances.count(textOf(entry.facts.sopInstanceUid))))
            passedOver.push_back(&entry);
    return passedOver;
}

void zorvSeriesListing::judge(std::size_t index)
{
    Series& series = listed[index];
    const std::vector<const Entry*> files = imagesOf(index);
    series.description = firstDescription(files);
    series.modality = firstText(files, &Facts::modality);
    series.date = firstText(files, &Facts::seriesDate);
    series.time = firstText(files, &Facts::seriesTime);
    series.numbered = numberOf(files, series.number);
    series.files = files.size();
    series.picture = isPicture(files);
    for (const Entry* file : files)
        series.frames += zorvDicomWalkedFile::framesOf(file->facts);
    const zorvFolderSeries plan(files);
    const std::vector<const Entry*>& stack = plan.stack();
    series.whyNot = plan.refusal();
    if (series.whyNot.empty() && stack.empty())
        series.whyNot = "No image of this series is part of its stack!";
    const Facts& first = (stack.empty() ? files : stack).front()->facts;
    series.dimensions[0] = unsigned(Facts::valueOr(first.columns, 0));
    series.dimensions[1] = unsigned(Facts::valueOr(first.rows, 0));
    series.dimensions[2] = unsigned(std::min<std::uint64_t>(series.frames, std::numeric_limits<std::uint32_t>::max()));
    if (series.whyNot.empty())
        series.whyNot = modalityFault(files, *stack.front());
    if (series.whyNot.empty())
        series.whyNot = stackFault(stack, plan.ofParts(), series.dimensions[2]);
    series.loads = series.whyNot.empty();
}

// Loading series first, then volumes before pictures, then the most
// voxels, then a Series Number before none and the lower first, then the
// UID.
void zorvSeriesListing::choose()
{
    if (listed.empty())
        return;
    std::vector<std::size_t> order(listed.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    defaultChoice = *std::min_element(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Series& x = listed[a];
        const Series& y = listed[b];
        if (x.loads != y.loads)
            return x.loads;
        if (x.picture != y.picture)
            return !x.picture;
        if (x.voxels() != y.voxels())
            return x.voxels() > y.voxels();
        if (x.numbered != y.numbered)
            return x.numbered;
        if (x.numbered && x.number != y.number)
            return x.number < y.number;
        return a < b;
    });
}

std::size_t zorvSeriesListing::find(const std::string& key) const
{
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&](const Series& series) { return series.key == key; });
    return found != listed.end() ? std::size_t(found - listed.begin()) : NONE;
}

std::size_t zorvSeriesListing::countOf(const std::string& uid) const
{
    return std::size_t(
        std::count_if(listed.begin(), listed.end(), [&](const Series& series) { return series.uid == uid; }));
}

std::string zorvSeriesListing::named(std::size_t index) const
{
    const Series& series = listed[index];
    const std::string details =
        (series.shared ? patientAndStudy(index) + ", " : std::string()) + zorvFileNames::counted(series.files);
    const std::string uid =
        series.uid.empty() ? "without a Series Instance UID" : zorvDicomText::valueInMessage(series.uid);
    if (series.description.empty())
        return "the series " + uid + " (" + details + ")";
    return "the series \"" + zorvDicomText::textInMessage(series.description) + "\" (" +
           (sharing[index] > 1 ? uid + ", " : std::string()) + details + ")";
}

std::string zorvSeriesListing::patientAndStudy(std::size_t index) const
{
    const Series& series = listed[index];
    return "patient " + zorvDicomText::valueInMessage(series.patientId) + ", study " +
           zorvDicomText::valueInMessage(series.studyUid);
}

std::string zorvSeriesListing::others(std::size_t index) const
{
    std::string left;
    std::size_t named = 0;
    for (std::size_t k = 0; k < listed.size() && named < MOST_NAMED; ++k) {
        if (k == index)
            continue;
        left += (left.empty() ? "" : ", ") + this->named(k);
        ++named;
    }
    const std::size_t more = listed.size() - 1 - named;
    if (more > 0)
        left += " and " + std::to_string(more) + " series more";
    return left;
}

std::string zorvSeriesListing::loadedText(std::size_t index) const
{
    if (listed.size() < 2)
        return std::string();
    return "This folder holds " + std::to_string(listed.size()) + " series. Loaded: " + named(index) +
           ". Left out: " + others(index) + ".";
}

std::string zorvSeriesListing::takenText(std::size_t index, Taken why) const
{
    if (listed.size() < 2)
        return std::string();
    const bool anyLoads = std::any_of(listed.begin(), listed.end(), [](const Series& s) { return s.loads; });
    const std::string taken = why == Taken::AS_ASKED ? ". Taken, as asked for: "
                              : anyLoads             ? ". Taken, as the largest volume that loads: "
                                                     : ", none of which is one volume that loads. Taken, as the "
                                                       "largest: ";
    return "This folder holds " + std::to_string(listed.size()) + " series" + taken + named(index) +
           ". Left out: " + others(index) + ".";
}

std::string zorvSeriesListing::sharedUidText(std::size_t index) const
{
    const Series& series = listed[index];
    if (!series.shared || series.uid.empty())
        return std::string();
    std::string left;
    std::size_t others = 0;
    for (std::size_t k = 0; k < listed.size(); ++k)
        if (k != index && listed[k].uid == series.uid && others++ < MOST_NAMED)
            left +=
                (left.empty() ? "" : "; ") + patientAndStudy(k) + " (" + zorvFileNames::counted(listed[k].files) + ")";
    if (others > MOST_NAMED)
        left += " and " + std::to_string(others - MOST_NAMED) + " more";
    return "The Series Instance UID " + zorvDicomText::valueInMessage(series.uid) + " is given to the files of " +
           std::to_string(others + 1) +
           " patients or studies, which are kept apart as series of their own. Loaded: the files of " +
           patientAndStudy(index) + " (" + zorvFileNames::counted(series.files) + "). Left out: the files of " + left +
           ".";
}

std::string zorvSeriesListing::withoutUidText(std::size_t index) const
{
    const std::vector<const Entry*>& files = withoutUid[index];
    if (files.empty())
        return std::string();
    std::vector<std::string> names;
    for (const Entry* file : files)
        names.push_back(file->name);
    const bool one = files.size() == 1;
    const std::string taken =
        files.size() < images[index].size()
            ? (one ? "it is" : "they are") +
                  std::string(" taken into the series of the same patient, Study Instance UID and Series Number")
        : one ? "it is taken as a series of its own"
              : "they are taken as one series, by their patient, Study Instance UID and Series Number";
    return (one ? "The file " : "The files ") + zorvFileNames::listed(names) + (one ? " gives" : " give") +
           " no Series Instance UID: " + taken + ".";
}
