#include "zorvAcquisitionAbstract.h"

#include "zorvTerminalText.h"

short zorvAcquisitionAbstract::m_id_counter = 0;

zorvAcquisitionAbstract::zorvAcquisitionAbstract() : type(NO_ACQUISITION), id(m_id_counter++)
{
}

zorvAcquisitionAbstract::~zorvAcquisitionAbstract() = default;

namespace {

// The name the dump gives a type; a CT record's dump names none.
const char* typeName(int type)
{
    switch (type) {
    case NO_ACQUISITION:
        return "NO_ACQUISITION";
    case MRI_T1_T2_ACQUISITION:
        return "MRI_T1_T2_ACQUISITION";
    case PET_ACQUISITION:
        return "PET_ACQUISITION";
    default:
        return nullptr;
    }
}

} // namespace

// The path and the modality come from the user's files: they are written
// as they may be printed.
void zorvAcquisitionAbstract::printAttributes(std::ostream& out) const
{
    out << "************************* zorvAcquisitionAbstract Attributes *************************" << std::endl;
    out << "Acquisition path: " << zorvTerminalText::withoutControls(path) << std::endl;
    if (const char* name = typeName(type))
        out << "Type: " << name << std::endl;
    out << "Modality: " << zorvTerminalText::withoutControls(modality) << std::endl;
    out << std::string(86, '*') << std::endl;
}
