#ifndef ZORV_FOLDER_SERIES_H
#define ZORV_FOLDER_SERIES_H

#include "zorvDicomDirectoryScan.h"

#include <set>
#include <string>
#include <vector>

// The series of a folder, as a directory load takes them from its scan:
// the images split by Series Instance UID, the series a load stacks chosen
// among them (the one whose UID sorts first as text, with the images that
// give none), and the files of that series put in the order they stack.
// Within the series the sort keys give the order, unless its images'
// positions make one regular grid in another order, which then stands.
// Where the series holds several images at each position, or several
// files of many frames or mosaics, one volume of it is stacked, and
// warnings say which and what was left. It reads nothing but the scan's
// facts: no pixel data, no GDCM.
class zorvFolderSeries {
public:
    using Entry = zorvDicomWalkedFile;

    // The attributes a file is sorted by, as numbers.
    struct SortKeys {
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

    explicit zorvFolderSeries(const zorvDicomDirectoryScan& scan);

    // The images a load takes part in (zorvDicomDirectoryScan::images).
    const std::vector<const Entry*>& images() const { return taking; }
    // The distinct Series Instance UIDs of the images, in text order, and
    // the one the load keeps (empty when no image gives one).
    const std::set<std::string>& uids() const { return seriesUids; }
    const std::string& kept() const { return keptUid; }
    // The files the load stacks, in stacking order; empty when refused.
    const std::vector<const Entry*>& stack() const { return stacked; }
    // Why the kept series cannot be stacked, in words that follow the
    // load's prefix; empty when it can.
    const std::string& refusal() const { return refused; }
    // What the load leaves of the folder and how it stacks the rest.
    const std::vector<std::string>& warnings() const { return said; }
    // For a refusal of the kept series in a folder of several: which was
    // taken and which were left; empty for a folder of one series.
    std::string seriesTaken() const;
    // The files of the kept series that the scan found but that are no
    // images a load takes (they leave holes in it).
    std::vector<const Entry*> passedOverOfKept(const zorvDicomDirectoryScan& scan) const;

private:
    // A series as a message names it: by its description, or by its UID
    // where its files give none, with its number of files.
    std::string named(const std::string& uid, std::size_t files) const;
    // The description of a series' files, and their number.
    std::string descriptionOf(const std::string& uid, std::size_t* files) const;
    std::string leftOut() const;
    // The files of the kept series in the order of their sort keys, and
    // whether the keys ordered them all.
    void sortKept(std::vector<const Entry*>& files, bool& undecided) const;
    // The stack of a series of files of several frames (or mosaics), of
    // single images at several images a position, and of single images
    // placed one a position.
    void stackVolumeFiles(const std::vector<const Entry*>& files);
    void stackImages(const std::vector<const Entry*>& files, bool undecided);
    void stackOneOfSeveral(const std::vector<std::vector<const Entry*>>& atPositions);
    void warnOfFramesOfReference();

    std::vector<const Entry*> taking;
    std::set<std::string> seriesUids;
    std::string keptUid;
    std::size_t keptFiles = 0;
    std::vector<const Entry*> stacked;
    std::string refused;
    std::vector<std::string> said;
};

#endif
