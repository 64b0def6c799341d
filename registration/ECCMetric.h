#ifndef ZORV_REGISTRATION_ECCMETRIC_H
#define ZORV_REGISTRATION_ECCMETRIC_H

#include "NMIMetric.h"

// Entropy correlation coefficient 2 I(F; R) / (H(F) + H(R)).
class ECCMetric : public NMIMetric {
public:
    double calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform) override;
};

#endif
