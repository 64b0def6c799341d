#ifndef ZORV_FOLDER_SERIES_H
#define ZORV_FOLDER_SERIES_H

#include "zorvDicomDirectoryScan.h"

#include <set>
#include <string>
#include <vector>

// The series of a folder, as a directory load takes them from its scan:
// the images put in slice order, the series it stacks chosen among them
// (the one whose Series Instance UID sorts first as text, with the images
// that give none), and the others named for the warning that they were
// left out. It reads nothing but the scan's facts: no pixel data, no GDCM.
class zorvFolderSeries
{
public:
    using Entry = zorvDicomDirectoryScan::Entry;

    // The attributes a file is sorted by, as numbers.
    struct SortKeys
    {
        bool hasTriggerTime = false;
        bool hasSliceLocation = false;
        bool hasInstanceNumber = false;
        bool hasPosition = false;
        double triggerTime = 0;
        double sliceLocation = 0;
        double instanceNumber = 0;
        double position[3] = {0, 0, 0};

        static SortKeys of(const zorvDicomFileFacts::Value& triggerTime, const zorvDicomFileFacts::Value& sliceLocation,
                           const zorvDicomFileFacts::Value& instanceNumber, const zorvDicomFileFacts::Value& position);
        static SortKeys of(const zorvDicomFileFacts& facts);
    };

    // Whether a goes before b in slice order: by Trigger Time, Slice
    // Location, Instance Number and, failing these, the one coordinate of
    // Image Position that tells them apart. undecided is set where no rule
    // orders them.
    static bool inSliceOrder(const SortKeys& a, const SortKeys& b, bool& undecided);

    // Sorts the images of the scan. Where no rule orders two of them, the
    // images are left unsorted and unordered() says which.
    explicit zorvFolderSeries(const zorvDicomDirectoryScan& scan);

    // The images a load takes part in (zorvDicomDirectoryScan::images).
    const std::vector<const Entry*>& images() const { return taking; }
    // Indices of images() in slice order, every series together.
    const std::vector<std::size_t>& order() const { return sorted; }
    // Whether no rule ordered two of the images.
    bool unordered() const { return undecided; }
    // The distinct Series Instance UIDs of the images, in text order, and
    // the one the load keeps (empty when no image gives one).
    const std::set<std::string>& uids() const { return seriesUids; }
    const std::string& kept() const { return keptUid; }
    // Whether an image takes part in the kept series: it is of that
    // series, or of none.
    bool inKeptSeries(const Entry& entry) const;
    // The images of the kept series, in slice order.
    std::vector<const Entry*> keptInOrder() const;
    // The files of the kept series that the scan found but that are no
    // images a load takes (they leave holes in it).
    std::vector<const Entry*> passedOverOfKept(const zorvDicomDirectoryScan& scan) const;

    // "This folder holds 2 series. Loaded: ... Left out: ...", with the
    // number of files stacked of the kept one; empty for one series.
    std::string leftOutWarning(std::size_t keptFiles) const;
    // Every series named, for a refusal: "the series ... (3 files), ...".
    std::string allNamed() const;

private:
    // A series as a message names it: by its description, or by its UID
    // where its files give none, with its number of files (those of its
    // UID, unless files is given).
    std::string named(const std::string& uid, std::size_t files) const;

    std::vector<const Entry*> taking;
    std::vector<std::size_t> sorted;
    bool undecided = false;
    std::set<std::string> seriesUids;
    std::string keptUid;
};

#endif
