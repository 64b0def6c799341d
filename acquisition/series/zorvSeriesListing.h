#ifndef ZORV_SERIES_LISTING_H
#define ZORV_SERIES_LISTING_H

#include "zorvDicomWalkedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class zorvDicomDirectoryScan;

// The series of a folder, each as its files' headers describe it, and the
// one a load takes unless it is asked for another: the series that forms
// the largest volume among those that load (most voxels; ties by Series
// Number, then by UID), a localizer, scout or screen capture only where
// no other series loads. Whether a series loads is judged as its load
// would judge it before reading any pixel data: how its images stack
// (zorvFolderSeries), their modality, sizes and geometry. The images are
// split in one pass into the series they are of: those that share a
// Patient ID, a Study Instance UID and a Series Instance UID (one UID
// given to two patients or studies, as de-identification and phantoms
// do, makes two series, and a warning says so). Images without a Series
// Instance UID join the one series of their patient, study and Series
// Number, or form a series of their own. Every series is judged once, so
// that the listing grows with the files, however many series they make.
// It keeps the scan it lists.
class zorvSeriesListing {
public:
    struct Series {
        // Empty for images that give none.
        std::string uid;
        std::string patientId;
        std::string studyUid;
        // What a load asks for to take it (find): its UID, or where other
        // series share it, the UID, the Patient ID and the Study Instance
        // UID (with the Series Number, for a series without a UID),
        // separated by backslashes, which no UID holds.
        std::string key;
        // Other series of the folder give the same Series Instance UID.
        bool shared = false;
        bool numbered = false;
        long number = 0;
        std::string description;
        std::string modality;
        std::string date;
        std::string time;
        std::size_t files = 0;
        std::uint64_t frames = 0;
        // The volume it loads as: columns, rows and slices.
        unsigned dimensions[3] = {0, 0, 0};
        bool loads = false;
        // Why it does not load, in words that follow the load's prefix.
        std::string whyNot;
        // A localizer or scout (every image's Image Type says LOCALIZER)
        // or a screen capture (an image that gives no place, as a dose
        // report): a picture beside a study's volumes.
        bool picture = false;

        std::uint64_t voxels() const;
    };

    // The index of no series.
    static constexpr std::size_t NONE = std::size_t(-1);

    explicit zorvSeriesListing(std::shared_ptr<const zorvDicomDirectoryScan> scan);

    // The folder as its scan found it.
    const zorvDicomDirectoryScan& folder() const { return *scan; }
    // In the text order of their UIDs (then Patient IDs and Study UIDs).
    const std::vector<Series>& series() const { return listed; }
    // The series a load takes by default; NONE when the folder holds no
    // image.
    std::size_t chosen() const { return defaultChoice; }
    // The series of a key; NONE when the folder holds none.
    std::size_t find(const std::string& key) const;
    // How many series give a Series Instance UID.
    std::size_t countOf(const std::string& uid) const;
    // The images of a series (with those that give no UID it took in), in
    // listing order.
    const std::vector<const zorvDicomWalkedFile*>& imagesOf(std::size_t index) const { return images[index]; }
    // The files of a series the scan found that are no images a load
    // takes (they leave holes in it), but for copies of its images (by
    // their SOP Instance UID).
    std::vector<const zorvDicomWalkedFile*> passedOverOf(std::size_t index) const;

    // Why a load took a series.
    enum class Taken { BY_DEFAULT, AS_ASKED };
    // The warning of a load of a folder of several series: which was
    // loaded and which were left out; empty for a folder of one.
    std::string loadedText(std::size_t index) const;
    // What the refusal of a series in a folder of several adds: which was
    // taken and why, and which were left out; empty for a folder of one.
    std::string takenText(std::size_t index, Taken why) const;
    // The warning of a load of a series whose Series Instance UID other
    // series give, of other patients or studies; empty for any other.
    std::string sharedUidText(std::size_t index) const;
    // The warning of a load of a series that took in images without a
    // Series Instance UID; empty for any other.
    std::string withoutUidText(std::size_t index) const;

    // The most series a message names before it counts the rest.
    static constexpr std::size_t MOST_NAMED = 10;

private:
    struct Identity;

    void split();
    void judge(std::size_t index);
    void choose();
    // A series as a message names it: by its description (with its UID
    // where another series has the same one) or by its UID, with its
    // files.
    std::string named(std::size_t index) const;
    std::string others(std::size_t index) const;
    // "patient "P", study "S"".
    std::string patientAndStudy(std::size_t index) const;

    std::shared_ptr<const zorvDicomDirectoryScan> scan;
    std::vector<Series> listed;
    // The images of each series, and of those the ones that give no UID.
    std::vector<std::vector<const zorvDicomWalkedFile*>> images;
    std::vector<std::vector<const zorvDicomWalkedFile*>> withoutUid;
    // How many series give each description.
    std::vector<std::size_t> sharing;
    std::size_t defaultChoice = NONE;
};

#endif
