/*
 * Declares a rigid transform whose parameter vector covers the shift alone, with the mapping left
 * to the base class.
 */
#ifndef ZORV_REGISTRATION_TRANSLATIONTRANSFORM_H
#define ZORV_REGISTRATION_TRANSLATIONTRANSFORM_H

#include "RigidTransform.h"

// Translation only: dx, dy, dz.
class TranslationTransform : public RigidTransform {
public:
    TranslationTransform();

    void setParameters(const std::vector<double>& parameters) override;
    using Transform::getParameters;
    void getParameters(std::vector<double>& parameters) const override;
    void printParameters(std::ostream& out) const override;

private:
    // Its size must match the 3 passed to the base constructor.
    static const ParameterOrder& parameterOrder();
};

#endif
