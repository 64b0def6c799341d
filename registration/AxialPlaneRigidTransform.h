/*
 * Narrows the general rigid transform to the in-plane values an optimizer may vary.
 */
#ifndef ZORV_REGISTRATION_AXIALPLANERIGIDTRANSFORM_H
#define ZORV_REGISTRATION_AXIALPLANERIGIDTRANSFORM_H

#include "RigidTransform.h"

// In-plane rigid motion of axial slices: dx, dy, thetaz.
class AxialPlaneRigidTransform : public RigidTransform {
public:
    AxialPlaneRigidTransform();

    void setParameters(const std::vector<double>& parameters) override;
    using Transform::getParameters;
    // Declaring this overload hides the base's other getParameters overloads; the
    // using-declaration above keeps them callable.
    void getParameters(std::vector<double>& parameters) const override;
    void printParameters(std::ostream& out) const override;

private:
    static const ParameterOrder& parameterOrder();
};

#endif
