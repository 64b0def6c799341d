#ifndef ZORV_SERIES_ASSEMBLY_H
#define ZORV_SERIES_ASSEMBLY_H

#include "zorvVoxelPlacement.h"

class zorvAcquisition;
class zorvDicomProcessor;

// What stacks the files of a folder into one volume for a processor that
// loads a directory: the processor reads each file, the assembly chooses
// and orders them (acquisition/series). The processor finishes the volume
// it leaves, reoriented as the returned placement says.
class zorvSeriesAssembly {
public:
    virtual ~zorvSeriesAssembly() = default;
    virtual zorvVoxelPlacement assemble(zorvDicomProcessor& processor, zorvAcquisition& record) = 0;
};

#endif
