/*
 * Restricts the rigid transform to four optimised values by handing its own field list to the base
 * class's selective getter and setter.
 */
#include "SagittalPlaneTransform.h"

SagittalPlaneTransform::SagittalPlaneTransform() : RigidTransform(4)
{
}

void SagittalPlaneTransform::setParameters(const std::vector<double>& parameters)
{
    setSelectedParameters(parameters, parameterOrder());
}

void SagittalPlaneTransform::getParameters(std::vector<double>& parameters) const
{
    getSelectedParameters(parameters, parameterOrder());
}

void SagittalPlaneTransform::printParameters(std::ostream& out) const
{
    printCenter(out);
    out << "dx = " << dx << "; thetax = " << thetax << "; thetay = " << thetay << "; thetaz = " << thetaz << ";"
        << std::endl;
}

const RigidTransform::ParameterOrder& SagittalPlaneTransform::parameterOrder()
{
    // The vector {5, 10} sets dx = 5 and thetaz = 10; dy and dz, absent here, keep whatever the
    // configuration or an inherited transform gave them.
    static const ParameterOrder order = {&SagittalPlaneTransform::dx, &SagittalPlaneTransform::thetaz,
                                         &SagittalPlaneTransform::thetax, &SagittalPlaneTransform::thetay};
    return order;
}
