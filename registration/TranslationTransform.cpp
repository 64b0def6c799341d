/*
 * Restricts the rigid transform to its shift through a field list of three.
 */
#include "TranslationTransform.h"

TranslationTransform::TranslationTransform() : RigidTransform(3)
{
}

void TranslationTransform::setParameters(const std::vector<double>& parameters)
{
    setSelectedParameters(parameters, parameterOrder());
}

void TranslationTransform::getParameters(std::vector<double>& parameters) const
{
    getSelectedParameters(parameters, parameterOrder());
}

void TranslationTransform::printParameters(std::ostream& out) const
{
    printCenter(out);
    out << "dx = " << dx << "; dy = " << dy << "; dz = " << dz << ";" << std::endl;
}

const RigidTransform::ParameterOrder& TranslationTransform::parameterOrder()
{
    // The angles are left out but not reset: a rotation set by the configuration or inherited from
    // an earlier transform still shapes the matrices.
    static const ParameterOrder order = {&TranslationTransform::dx, &TranslationTransform::dy,
                                         &TranslationTransform::dz};
    return order;
}
