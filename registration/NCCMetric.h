#ifndef ZORV_REGISTRATION_NCCMETRIC_H
#define ZORV_REGISTRATION_NCCMETRIC_H

#include "Metric.h"
#include "zorvWorkerPool.h"

#include <utility>
#include <vector>

// Normalised cross-correlation of the rescaled grey levels, without removing
// the means: sum F R / sqrt(sum F^2 sum R^2) over the floating voxels that
// the transform puts inside the reference volume.
class NCCMetric : public Metric {
public:
    // The sums of one worker.
    struct ThreadParameters {
        double sumFR;
        double sumRR;
        double sumFF;
    };

    NCCMetric();
    ~NCCMetric() override;

    double calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform) override;
    void preprocessImages(CImg<int>& reference, CImg<int>& floating) override;
    void parseConfig(const RegistrationConfig& config) override;

    void calculateFormulaComponents(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                    std::pair<int, int> slices, double& sumFR, double& sumRR, double& sumFF) const;
    // Adds one floating slice to the worker's sums.
    void threadEntryPoint(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform, int slice,
                          ThreadParameters& record) const;

private:
    int numBinsReference;
    int numBinsFloating;
    int maxThreads;
    zorvWorkerPool workers;
};

#endif
