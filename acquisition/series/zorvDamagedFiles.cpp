/*
 * Picks the damaged entries out of a directory scan once, at construction, and later words the
 * warning about them. It keeps pointers into the scan's own entries, so the scan must outlive this
 * object. The warning pairs damaged files with the images a load took by their unpadded SOP
 * Instance UID, the one link between the two lists.
 */
#include "zorvDamagedFiles.h"

#include "zorvDecimalString.h"
#include "zorvDicomDirectoryScan.h"

#include <map>

namespace {

std::string instanceOf(const zorvDicomWalkedFile& file)
{
    return file.facts.sopInstanceUid.present ? zorvDecimalString::unpadded(file.facts.sopInstanceUid.bytes)
                                             : std::string();
}

} // namespace

zorvDamagedFiles::zorvDamagedFiles(const zorvDicomDirectoryScan& scan)
{
    for (const Entry& entry : scan.entries())
        if (isDamaged(entry))
            damaged.push_back(&entry);
}

bool zorvDamagedFiles::isDamaged(const Entry& entry)
{
    return entry.verdict == zorvDicomFileCheck::MALFORMED && !zorvDicomDirectoryScan::isPassedOver(entry);
}

std::string zorvDamagedFiles::warning(const std::vector<const Entry*>& images) const
{
    if (damaged.empty())
        return std::string();
    std::map<std::string, const Entry*> instances;
    for (const Entry* image : images) {
        const std::string instance = instanceOf(*image);
        // An image without a UID stays out of the map, so a damaged file that has none either
        // finds no match. Where two images share a UID, emplace keeps the first.
        if (!instance.empty())
            instances.emplace(instance, image);
    }
    std::string named;
    for (std::size_t k = 0; k < damaged.size() && k < MOST_NAMED; ++k) {
        const Entry& file = *damaged[k];
        const auto copied = instances.find(instanceOf(file));
        named += (k ? "; " : "") + file.name + " (" +
                 (copied != instances.end() ? "a damaged copy of " + copied->second->name + ", which was loaded: "
                                            : std::string()) +
                 file.reason + ")";
    }
    // With 10 damaged files the loop names 8 and this adds "; and 2 more".
    if (damaged.size() > MOST_NAMED)
        named += "; and " + std::to_string(damaged.size() - MOST_NAMED) + " more";
    const bool one = damaged.size() == 1;
    return (one ? std::string("A file") : std::to_string(damaged.size()) + " files") +
           " of the folder could not be read, " + (one ? "and was" : "and were") + " left out: " + named + ".";
}
