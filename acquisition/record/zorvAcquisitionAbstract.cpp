#include "zorvAcquisitionAbstract.h"

#include "zorvTerminalText.h"

#include <iostream>

short zorvAcquisitionAbstract::m_id_counter = 0;

zorvAcquisitionAbstract::zorvAcquisitionAbstract()
    : type(NO_ACQUISITION), id(m_id_counter++)
{
}

zorvAcquisitionAbstract::~zorvAcquisitionAbstract() = default;

void zorvAcquisitionAbstract::printAttributes() const
{
    std::cout << "************************* zorvAcquisitionAbstract Attributes *************************" << std::endl;
    std::cout << "Acquisition path: " << path << std::endl;
    switch (type) {
    case NO_ACQUISITION:
        std::cout << "Type: NO_ACQUISITION" << std::endl;
        break;
    case MRI_T1_T2_ACQUISITION:
        std::cout << "Type: MRI_T1_T2_ACQUISITION" << std::endl;
        break;
    case PET_ACQUISITION:
        std::cout << "Type: PET_ACQUISITION" << std::endl;
        break;
    default:
        break;
    }
    std::cout << "Modality: " << zorvTerminalText::withoutControls(modality) << std::endl;
    std::cout << std::string(86, '*') << std::endl;
}
