/*
 * Restricts the rigid transform to a shift and one angle through its own field list; mapping and
 * matrices come from the base class.
 */
#include "TranslationAndAxialRotationTransform.h"

TranslationAndAxialRotationTransform::TranslationAndAxialRotationTransform() : RigidTransform(4)
{
}

void TranslationAndAxialRotationTransform::setParameters(const std::vector<double>& parameters)
{
    setSelectedParameters(parameters, parameterOrder());
}

void TranslationAndAxialRotationTransform::getParameters(std::vector<double>& parameters) const
{
    getSelectedParameters(parameters, parameterOrder());
}

void TranslationAndAxialRotationTransform::printParameters(std::ostream& out) const
{
    printCenter(out);
    // Printed with thetaz last, unlike the parameter vector.
    out << "dx = " << dx << "; dy = " << dy << "; dz = " << dz << "; thetaz = " << thetaz << ";" << std::endl;
}

const RigidTransform::ParameterOrder& TranslationAndAxialRotationTransform::parameterOrder()
{
    // The vector {1, 2, 30, 4} gives thetaz = 30 and dz = 4; thetax and thetay stay as they were.
    static const ParameterOrder order = {
        &TranslationAndAxialRotationTransform::dx, &TranslationAndAxialRotationTransform::dy,
        &TranslationAndAxialRotationTransform::thetaz, &TranslationAndAxialRotationTransform::dz};
    return order;
}
