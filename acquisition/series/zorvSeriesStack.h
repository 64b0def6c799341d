#ifndef ZORV_SERIES_STACK_H
#define ZORV_SERIES_STACK_H

#include "zorvSeriesAssembly.h"
#include "zorvSeriesGeometry.h"
#include "zorvSeriesSlice.h"
#include "zorvWorkerPool.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class zorvDicomDirectoryScan;
class zorvEarlyVolume;
class zorvSeriesListing;

// The series of a folder stacked into one volume: the series chosen among
// the folder's (zorvSeriesListing), its images sorted (zorvFolderSeries),
// the first read by the processor
// into the record, the volume allocated once and every later slice
// converted straight into its place, several at a time, then the whole on
// one scale. Progress and errors follow the stacking order.
class zorvSeriesStack : public zorvSeriesAssembly {
public:
    // The series the reader chose of its listing of the folder it scanned,
    // and why; early: the volume the reader started to fill for that
    // series (or null). Without a listing, the folder of the processor's
    // path is scanned and its default series stacked.
    zorvSeriesStack(std::shared_ptr<const zorvSeriesListing> listing, std::size_t chosen, bool asked,
                    std::unique_ptr<zorvEarlyVolume> early);
    ~zorvSeriesStack() override;

    zorvVoxelPlacement assemble(zorvDicomProcessor& processor, zorvAcquisition& record) override;

private:
    void stack(zorvDicomProcessor& processor, zorvAcquisition& record, std::vector<zorvSeriesSlice>& slices);
    // The slices are stacked only as one regular grid (zorvSeriesGeometry),
    // their z spacing and the sense of the normal found from their
    // positions; refuses the series otherwise.
    void placeSlices(zorvDicomProcessor& processor, zorvAcquisition& record,
                     const std::vector<zorvSeriesSlice>& slices);
    static void warnOfLongerPixelData(zorvAcquisition& record, const std::vector<zorvSeriesSlice>& slices,
                                      std::size_t count);
    // The first count slices, the ones stacked, on one scale.
    void finishRange(zorvDicomProcessor& processor, zorvAcquisition& record, std::vector<zorvSeriesSlice>& slices,
                     std::size_t count);
    // The early volume's buffer when it has length bytes; null otherwise.
    char* takeEarlyVolume(std::uint64_t length);
    // Publishes a step of the load, and ends the load where whoever shows
    // its progress asked to stop it.
    static void publish(zorvDicomProcessor& processor, const std::string& label, float fraction);
    [[noreturn]] static void fail(zorvDicomProcessor& processor, const std::string& message);

    std::shared_ptr<const zorvSeriesListing> listing;
    std::size_t chosen;
    bool asked;
    std::unique_ptr<zorvEarlyVolume> earlyVolume;
    // The files of the series the load passed over.
    std::vector<zorvSeriesGeometry::Slice> passedOverOfSeries;
    zorvVoxelPlacement placement;
    // The early volume holds the slices it read ahead where they go.
    bool readAhead = false;
    // The first slice's values wait for the series' scale.
    bool firstScaleDeferred = false;
    // Shares the slices out among the cores; its threads are kept from one
    // batch of slices to the next.
    zorvWorkerPool workers;
};

#endif
