/*
 * Holds the table of known modalities as constant rows, each built on the first call of its
 * function and shared by reference afterwards. A lookup by Modality value goes through of, which
 * asks each row's takes in turn.
 */
#include "zorvModality.h"

#include <algorithm>

namespace {

const char* const PROCESSOR_PREFIX = "zorvDicomProcessor::processDicomFile -> ";

} // namespace

bool zorvModality::takes(const std::string& modality) const
{
    // The match is exact, so padding or lower case must be dealt with before the call.
    return std::find(values.begin(), values.end(), modality) != values.end();
}

const zorvModality& zorvModality::ct()
{
    // Members are set by position, so the values here and in the other rows must follow the order
    // in which zorvModality declares them.
    static const zorvModality row{{"CT"}, CT_ACQUISITION, "zorvCTDicomProcessor::processFile -> ", false, false, true,
                                  false,  false};
    return row;
}

const zorvModality& zorvModality::mri()
{
    static const zorvModality row{
        {"MR", "NM"}, MRI_T1_T2_ACQUISITION, "zorvMRIDicomProcessor::processDicomFile -> ", true, true, false, false,
        false};
    return row;
}

const zorvModality& zorvModality::pet()
{
    static const zorvModality row{
        {"PT"}, PET_ACQUISITION, "zorvPETDicomProcessor::processFile -> ", false, false, true, false, false};
    return row;
}

// The radiographic modalities whose images may also be reconstructed
// volumes; CR, IO, PX, RF and RG hold projections only, and are refused
// as such unless a file places its image.
const zorvModality& zorvModality::xray()
{
    static const zorvModality row{{"XA", "DX", "MG", "CR", "IO", "PX", "RF", "RG"},
                                  CT_ACQUISITION,
                                  PROCESSOR_PREFIX,
                                  false,
                                  false,
                                  true,
                                  true,
                                  true};
    return row;
}

const zorvModality& zorvModality::other()
{
    static const zorvModality row{
        {"US", "OPT", "IVOCT", "OT"}, MRI_T1_T2_ACQUISITION, PROCESSOR_PREFIX, false, true, false, true, false};
    return row;
}

const zorvModality* zorvModality::of(const std::string& modality)
{
    // No value stands in two rows, so the order does not change the result; a value added to a
    // second row would go to the earlier one here.
    for (const zorvModality* row : {&mri(), &pet(), &ct(), &xray(), &other()})
        if (row->takes(modality))
            return row;
    // Callers must test for null before reading the row, as zorvImageKind does.
    return nullptr;
}
