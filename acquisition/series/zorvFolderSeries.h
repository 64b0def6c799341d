#ifndef ZORV_FOLDER_SERIES_H
#define ZORV_FOLDER_SERIES_H

#include "zorvDicomWalkedFile.h"

#include <string>
#include <vector>

// A series of a folder, as a directory load stacks it: its images (those
// of one series of the listing, zorvSeriesListing), the ones
// that are no part of its stack left out (zorvStrayImages) and the rest
// put in the order they stack. Within the series the sort keys give the
// order, unless its images' positions make one regular grid in another
// order, which then stands. A slice sent twice is stacked once
// (zorvSliceCopies). Where the series holds several images at each
// position, or several files of many frames, one volume of it is stacked,
// and warnings say which and what was left; files of many frames that
// hold the parts of one volume (zorvFrameParts) stack together. It reads nothing but the
// scan's facts (and the pixel data of images a copy may be of): no GDCM.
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

    // images: the images of one series, in listing order.
    explicit zorvFolderSeries(const std::vector<const Entry*>& images);

    // The images of the series.
    const std::vector<const Entry*>& images() const { return taking; }
    // The files the load stacks, in stacking order; empty when refused.
    const std::vector<const Entry*>& stack() const { return stacked; }
    // Why the series cannot be stacked, in words that follow the load's
    // prefix; empty when it can.
    const std::string& refusal() const { return refused; }
    // What the load leaves of the series and how it stacks the rest.
    const std::vector<std::string>& warnings() const { return said; }
    // The stack is of files that each hold some frames of its volume, in
    // the order of their frames (zorvFrameParts).
    bool ofParts() const { return parts; }

private:
    // The files of the series in the order of their sort keys, and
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
    std::vector<const Entry*> stacked;
    std::string refused;
    std::vector<std::string> said;
    bool parts = false;
};

#endif
