#ifndef ZORV_ACQUISITION_ABSTRACT_H
#define ZORV_ACQUISITION_ABSTRACT_H

#include <ostream>
#include <string>

enum zorvAcquisitionType { NO_ACQUISITION = 0, MRI_T1_T2_ACQUISITION = 1, PET_ACQUISITION = 2, CT_ACQUISITION = 3 };

// Base of a loaded volume: what renderers and windows hold. The id keys the
// volume's shared textures; ids are never reused, not even after a failed
// load, so a texture can never be taken for another volume's.
class zorvAcquisitionAbstract {
public:
    zorvAcquisitionAbstract();
    virtual ~zorvAcquisitionAbstract();

    // Writes the path, type and modality to out, as a dump of a few lines.
    void printAttributes(std::ostream& out) const;

    std::string path;
    std::string modality;
    int type;
    short id;

    static short m_id_counter;
};

#endif
