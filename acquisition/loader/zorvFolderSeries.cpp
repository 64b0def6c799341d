#include "zorvFolderSeries.h"

#include "zorvDecimalString.h"
#include "zorvTerminalText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// A decimal or integer sort key, when the file holds one that is a number.
// A key that is absent, empty or not a number counts as missing.
bool sortNumber(const zorvDicomFileFacts::Value& value, bool integer, double& number)
{
    if (!value.present || value.bytes.empty())
        return false;
    number = integer ? std::atoi(value.bytes.c_str()) : std::strtod(value.bytes.c_str(), nullptr);
    return !std::isnan(number);
}

} // namespace

zorvFolderSeries::SortKeys zorvFolderSeries::SortKeys::of(const zorvDicomFileFacts::Value& triggerTime,
                                                          const zorvDicomFileFacts::Value& sliceLocation,
                                                          const zorvDicomFileFacts::Value& instanceNumber,
                                                          const zorvDicomFileFacts::Value& position)
{
    SortKeys keys;
    keys.hasTriggerTime = sortNumber(triggerTime, false, keys.triggerTime);
    keys.hasSliceLocation = sortNumber(sliceLocation, false, keys.sliceLocation);
    keys.hasInstanceNumber = sortNumber(instanceNumber, true, keys.instanceNumber);
    std::vector<double> numbers;
    keys.hasPosition =
        position.present && zorvDecimalString::numbers(position.bytes, numbers) && numbers.size() == 3;
    if (keys.hasPosition)
        std::copy(numbers.begin(), numbers.end(), keys.position);
    return keys;
}

zorvFolderSeries::SortKeys zorvFolderSeries::SortKeys::of(const zorvDicomFileFacts& facts)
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

zorvFolderSeries::zorvFolderSeries(const zorvDicomDirectoryScan& scan) : taking(scan.images())
{
    std::vector<SortKeys> keys;
    keys.reserve(taking.size());
    for (const Entry* entry : taking) {
        keys.push_back(SortKeys::of(entry->facts));
        if (entry->facts.seriesUid.present)
            seriesUids.insert(zorvDicomDirectoryScan::seriesUidOf(entry->facts));
    }
    if (!seriesUids.empty())
        keptUid = *seriesUids.begin();
    sorted.resize(taking.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t(0));
    // An order that leaves two images undecided is no order: the sort may
    // have put any of them anywhere.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return inSliceOrder(keys[a], keys[b], undecided); });
    if (undecided)
        std::iota(sorted.begin(), sorted.end(), std::size_t(0));
}

bool zorvFolderSeries::inKeptSeries(const Entry& entry) const
{
    return !entry.facts.seriesUid.present || keptUid.empty() ||
           zorvDicomDirectoryScan::seriesUidOf(entry.facts) == keptUid;
}

std::vector<const zorvFolderSeries::Entry*> zorvFolderSeries::keptInOrder() const
{
    std::vector<const Entry*> series;
    for (const std::size_t i : sorted)
        if (inKeptSeries(*taking[i]))
            series.push_back(taking[i]);
    return series;
}

std::vector<const zorvFolderSeries::Entry*> zorvFolderSeries::passedOverOfKept(const zorvDicomDirectoryScan& scan) const
{
    std::vector<const Entry*> passedOver;
    for (const Entry& entry : scan.entries())
        if (!keptUid.empty() && !zorvDicomDirectoryScan::isImage(entry) && entry.facts.seriesUid.present &&
            zorvDicomDirectoryScan::seriesUidOf(entry.facts) == keptUid)
            passedOver.push_back(&entry);
    return passedOver;
}

std::string zorvFolderSeries::named(const std::string& uid, std::size_t files) const
{
    std::string description;
    std::size_t count = 0;
    for (const Entry* entry : taking) {
        const zorvDicomFileFacts& facts = entry->facts;
        if (!facts.seriesUid.present || zorvDicomDirectoryScan::seriesUidOf(facts) != uid)
            continue;
        ++count;
        if (description.empty() && facts.seriesDescription.present)
            description = zorvDecimalString::unpadded(facts.seriesDescription.bytes);
    }
    const std::string name = description.empty() ? zorvTerminalText::valueInMessage(uid)
                                                  : "\"" + zorvTerminalText::valueInMessage(description) + "\"";
    const std::size_t n = files ? files : count;
    return "the series " + name + " (" + std::to_string(n) + (n == 1 ? " file)" : " files)");
}

std::string zorvFolderSeries::leftOutWarning(std::size_t keptFiles) const
{
    if (seriesUids.size() < 2)
        return std::string();
    std::string left;
    for (auto uid = std::next(seriesUids.begin()); uid != seriesUids.end(); ++uid)
        left += (left.empty() ? "" : ", ") + named(*uid, 0);
    return "This folder holds " + std::to_string(seriesUids.size()) + " series. Loaded: " + named(keptUid, keptFiles) +
           ". Left out: " + left + ".";
}

std::string zorvFolderSeries::allNamed() const
{
    std::string all;
    for (const std::string& uid : seriesUids)
        all += (all.empty() ? "" : ", ") + named(uid, 0);
    return all;
}
