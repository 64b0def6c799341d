#ifndef ZORV_RESCALE_RULES_H
#define ZORV_RESCALE_RULES_H

#include "zorvSampleConverter.h"
#include "zorvVolumeScale.h"

#include <string>
#include <vector>

class zorvAcquisition;
struct zorvDicomWalkedFile;
struct zorvDicomFileFacts;

// What the loader holds each file's Rescale Slope and Intercept to. A file
// that gives none has its stored values for its true ones (slope 1,
// intercept 0), which the load says where that is doubtful: a CT image
// must give one, and a series whose other files give one may have lost it.
// A rescale no image could mean (an intercept of -1e30, a slope of 1e20)
// would leave every other part of the volume on a scale of a few grey
// levels: it refuses the load, naming the part and the value.
class zorvRescaleRules {
public:
    // No modality measures true values of a larger magnitude (Hounsfield
    // units, counts, activity in Bq/ml, signal): one beyond it is the
    // file's mistake, not a measurement.
    static constexpr double LARGEST_TRUE_VALUE = 1e12;

    // Refuses a slope or an intercept beyond LARGEST_TRUE_VALUE, naming
    // the part (a file, or a frame of one) and the value.
    static void checkMagnitude(const zorvSampleConverter::Rescale& rescale, const std::string& part);
    // Refuses parts (named) whose true values lie beyond it, naming the
    // first such part and its value.
    static void checkTrueValues(const std::vector<zorvVolumeScale::Part>& parts, const std::vector<std::string>& names);

    // Whether the file gives a Rescale Slope or Intercept anywhere: at its
    // top level or in its functional groups.
    static bool givesRescale(const zorvDicomFileFacts& facts);
    // The warnings of the files of one volume (a single file, or a
    // series' slices in stacking order) that give no rescale.
    static void warnOfAbsence(zorvAcquisition& record, const std::vector<const zorvDicomWalkedFile*>& files);

    static const char* const PREFIX;
};

#endif
