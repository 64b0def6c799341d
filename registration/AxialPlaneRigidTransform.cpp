/*
 * Binds the three in-plane values to the base class's handling of selected parameters. One list of
 * member pointers serves both setting and reading, so the two directions agree on the order.
 */
#include "AxialPlaneRigidTransform.h"

AxialPlaneRigidTransform::AxialPlaneRigidTransform() : RigidTransform(3)
{
}

void AxialPlaneRigidTransform::setParameters(const std::vector<double>& parameters)
{
    setSelectedParameters(parameters, parameterOrder());
}

void AxialPlaneRigidTransform::getParameters(std::vector<double>& parameters) const
{
    getSelectedParameters(parameters, parameterOrder());
}

void AxialPlaneRigidTransform::printParameters(std::ostream& out) const
{
    printCenter(out);
    out << "dx = " << dx << "; dy = " << dy << "; thetaz = " << thetaz << ";" << std::endl;
}

const RigidTransform::ParameterOrder& AxialPlaneRigidTransform::parameterOrder()
{
    // Its length matches the 3 given to the base constructor; reordering it reorders the vector
    // for every caller.
    static const ParameterOrder order = {&AxialPlaneRigidTransform::dx, &AxialPlaneRigidTransform::dy,
                                         &AxialPlaneRigidTransform::thetaz};
    return order;
}
