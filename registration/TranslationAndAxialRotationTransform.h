/*
 * Declares a rigid transform with four optimised values, changing how vectors are read, written
 * and printed but not how points are mapped.
 */
#ifndef ZORV_REGISTRATION_TRANSLATIONANDAXIALROTATIONTRANSFORM_H
#define ZORV_REGISTRATION_TRANSLATIONANDAXIALROTATIONTRANSFORM_H

#include "RigidTransform.h"

// Translation with a rotation about z: dx, dy, thetaz, dz.
class TranslationAndAxialRotationTransform : public RigidTransform {
public:
    TranslationAndAxialRotationTransform();

    void setParameters(const std::vector<double>& parameters) override;
    using Transform::getParameters;
    // The using declaration keeps the overload returning a vector visible, which this override
    // would hide.
    void getParameters(std::vector<double>& parameters) const override;
    void printParameters(std::ostream& out) const override;

private:
    static const ParameterOrder& parameterOrder();
};

#endif
