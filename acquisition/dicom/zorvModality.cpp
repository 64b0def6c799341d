#include "zorvModality.h"

#include <algorithm>

bool zorvModality::takes(const std::string& modality) const
{
    return std::find(values.begin(), values.end(), modality) != values.end();
}

const zorvModality& zorvModality::ct()
{
    static const zorvModality row{{"CT"}, CT_ACQUISITION, "zorvCTDicomProcessor::processFile -> ", false, false, true};
    return row;
}

const zorvModality& zorvModality::mri()
{
    static const zorvModality row{
        {"MR", "NM"}, MRI_T1_T2_ACQUISITION, "zorvMRIDicomProcessor::processDicomFile -> ", true, true, false};
    return row;
}

const zorvModality& zorvModality::pet()
{
    static const zorvModality row{{"PT"}, PET_ACQUISITION, "zorvPETDicomProcessor::processFile -> ",
                                  false,  false,           true};
    return row;
}

const zorvModality* zorvModality::of(const std::string& modality)
{
    for (const zorvModality* row : {&mri(), &pet(), &ct()})
        if (row->takes(modality))
            return row;
    return nullptr;
}
