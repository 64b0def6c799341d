/*
 * Refuses rescales and true values too large to be measurements, and warns of files that give no
 * rescale. A refusal throws std::runtime_error with PREFIX before its text; a warning is added to
 * the record and the load goes on. checkMagnitude needs only the rescale, while checkTrueValues
 * also needs the range of values found in each part, so it can run only once the samples have been
 * read.
 */
#include "zorvRescaleRules.h"

#include "zorvAcquisition.h"
#include "zorvDicomWalkedFile.h"
#include "zorvFrameValues.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// Six significant digits, with an exponent where the number is large: the limit itself reads
// 1e+12.
std::string number(double value)
{
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

// "The file a.dcm", or "The frame 2 of a.dcm".
std::string theOne(const std::string& part)
{
    // Searching backwards from position 0 can match only at the start, so this is a test of the
    // prefix.
    return (part.rfind("frame ", 0) == 0 ? "The " : "The file ") + part;
}

std::string beyondMeasure()
{
    return ", beyond what any modality measures (" + number(zorvRescaleRules::LARGEST_TRUE_VALUE) + " at most)";
}

[[noreturn]] void refuse(const std::string& text)
{
    throw std::runtime_error(zorvRescaleRules::PREFIX + text);
}

// "The file a.dcm", "The files a.dcm and 2 more of this series".
std::string filesNamed(const std::vector<const zorvDicomWalkedFile*>& files, const char* more)
{
    // The list must hold at least one file, as front is read in either case; warnOfAbsence calls
    // this only with lists it has found not to be empty.
    if (files.size() == 1)
        return "The file " + files.front()->name;
    return "The files " + files.front()->name + " and " + std::to_string(files.size() - 1) + more;
}

// Colour samples have no rescale to give, and a Modality LUT stands in
// for one.
bool hasOtherMapping(const zorvDicomFileFacts& facts)
{
    return zorvDicomFileFacts::valueOr(facts.samplesPerPixel, 1) > 1 || facts.modalityLutSequence;
}

} // namespace

const char* const zorvRescaleRules::PREFIX = "zorvDicomProcessor::getRescaleSlopeIntercept -> ";

void zorvRescaleRules::checkMagnitude(const zorvSampleConverter::Rescale& rescale, const std::string& part)
{
    const std::pair<const char*, double> values[] = {{"Slope", rescale.slope}, {"Intercept", rescale.intercept}};
    // The limit itself is still accepted; only a magnitude above it is refused.
    for (const auto& [name, value] : values)
        if (std::fabs(value) > LARGEST_TRUE_VALUE)
            refuse(theOne(part) + " gives a Rescale " + name + " of " + number(value) + beyondMeasure() +
                   ": no image's values could mean it!");
}

void zorvRescaleRules::checkTrueValues(const std::vector<zorvVolumeScale::Part>& parts,
                                       const std::vector<std::string>& names)
{
    // names runs parallel to parts and must be at least as long.
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const zorvVolumeScale::Part& part = parts[k];
        // An empty range holds the extremes of int the wrong way round, which are no values of the
        // part and must not be tested.
        if (part.values.empty())
            continue;
        // A linear rescale has its extremes at the ends of the range, whatever the sign of the
        // slope, so two values stand for all. A slope of 1e10 passes checkMagnitude, but with a
        // highest value of 200 it gives 2e12 and is refused here.
        for (const int stored : {part.values.lowest, part.values.highest}) {
            const double value = part.rescale.slope * stored + part.rescale.intercept;
            // Put as not within the limit, rather than beyond it, so that a NaN is refused as
            // well.
            if (!(std::fabs(value) <= LARGEST_TRUE_VALUE))
                refuse(theOne(names[k]) + " holds the true value " + number(value) + " (its value " +
                       std::to_string(stored) + " times its slope " + number(part.rescale.slope) + ", plus " +
                       number(part.rescale.intercept) + ")" + beyondMeasure() + ": no image's values could be it!");
        }
    }
}

bool zorvRescaleRules::givesRescale(const zorvDicomFileFacts& facts)
{
    using Geometry = zorvDicomFileFacts::FrameGeometry;
    const auto gives = [](const Geometry& g) {
        return zorvFrameValues::hasValue(g.rescaleSlope) || zorvFrameValues::hasValue(g.rescaleIntercept);
    };
    // Either of the two is enough, at the top level, in the shared group or in a single frame.
    return zorvFrameValues::hasValue(facts.rescaleSlope) || zorvFrameValues::hasValue(facts.rescaleIntercept) ||
           gives(facts.sharedFrame) || std::any_of(facts.frames.begin(), facts.frames.end(), gives);
}

void zorvRescaleRules::warnOfAbsence(zorvAcquisition& record, const std::vector<const zorvDicomWalkedFile*>& files)
{
    std::vector<const zorvDicomWalkedFile*> without;
    std::vector<const zorvDicomWalkedFile*> ctWithout;
    for (const zorvDicomWalkedFile* file : files)
        if (!givesRescale(file->facts)) {
            // ctWithout is a part of without: CT files whose samples are colour or have a Modality
            // LUT are counted in without only.
            without.push_back(file);
            if (zorvDicomWalkedFile::modalityOf(file->facts) == "CT" && !hasOtherMapping(file->facts))
                ctWithout.push_back(file);
        }
    // The CT warning goes first and ends the method, so a call adds at most one warning and the
    // same files are not named twice.
    if (!ctWithout.empty()) {
        const bool one = ctWithout.size() == 1;
        record.addLoadWarning(filesNamed(ctWithout, " more of this series") +
                              (one ? " is a CT image that gives" : " are CT images that give") +
                              " no Rescale Slope and Intercept, which a CT image must give: " +
                              (one ? "its" : "their") + " stored values are taken as " + (one ? "its" : "their") +
                              " true ones (slope 1, intercept 0), which may not be Hounsfield units.");
        return;
    }
    // Where no file gives a rescale there is nothing to contrast, so the series stays without a
    // warning; a single file that is not caught above ends here too.
    if (without.empty() || without.size() == files.size())
        return;
    const bool one = without.size() == 1;
    record.addLoadWarning(
        filesNamed(without, " more") + (one ? " gives" : " give") +
        " no Rescale Slope and Intercept, where the other files of this series give them: " + (one ? "its" : "their") +
        " stored values are taken as " + (one ? "its" : "their") + " true ones (slope 1, intercept 0).");
}
