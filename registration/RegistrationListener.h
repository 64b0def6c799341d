#ifndef ZORV_REGISTRATION_REGISTRATIONLISTENER_H
#define ZORV_REGISTRATION_REGISTRATIONLISTENER_H

#include <cstdint>

// Observer of a registration run. The engine writes the fields that belong to
// a report and then calls onProgressUpdate(), always in the thread that runs
// the registration; throwing RegistrationAbortException from it cancels the
// run, which then ends with the transform reached so far.
class RegistrationListener {
public:
    virtual void onProgressUpdate() = 0;
    virtual ~RegistrationListener() {}

    // Percentage of the run's evaluation budget used so far; 100 at the end.
    std::int32_t progress = 0;
    // Floating voxel index to reference voxel index, row by row.
    double forwardMatrix[4][4] = {};
    // The inverse of forwardMatrix, row by row.
    double inverseMatrix[4][4] = {};
};

#endif
