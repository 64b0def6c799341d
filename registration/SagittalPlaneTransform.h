/*
 * Declares a rigid transform whose parameter vector has four entries, while the mapping itself
 * stays in the base class.
 */
#ifndef ZORV_REGISTRATION_SAGITTALPLANETRANSFORM_H
#define ZORV_REGISTRATION_SAGITTALPLANETRANSFORM_H

#include "RigidTransform.h"

// dx with the three rotations: dx, thetaz, thetax, thetay.
class SagittalPlaneTransform : public RigidTransform {
public:
    SagittalPlaneTransform();

    void setParameters(const std::vector<double>& parameters) override;
    using Transform::getParameters;
    void getParameters(std::vector<double>& parameters) const override;
    void printParameters(std::ostream& out) const override;

private:
    // Static, hence not virtual: each class overrides both accessors to pass its own list.
    static const ParameterOrder& parameterOrder();
};

#endif
