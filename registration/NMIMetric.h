#ifndef ZORV_REGISTRATION_NMIMETRIC_H
#define ZORV_REGISTRATION_NMIMETRIC_H

#include "MIMetric.h"

// Normalised mutual information (H(F) + H(R)) / H(F, R), in bits.
class NMIMetric : public MIMetric {
public:
    NMIMetric();
    ~NMIMetric() override;

    double calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform) override;
    // Marginals of jointProbability and their entropies.
    void calculateMarginalEntropies();

protected:
    // Fills the histogram, normalises it and computes the marginal
    // entropies (all 0 when no sample was counted).
    void prepareEntropies(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                          double& meanWeight);

    double floatingEntropy;
    double referenceEntropy;
    double jointEntropy;
};

#endif
