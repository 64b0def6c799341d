/*
 * Supplies the state and defaults shared by the transforms: an identity pre-alignment, a centre at
 * the origin, and matrix accessors that return nothing or ignore their input until overridden.
 */
#include "Transform.h"

Transform::Transform()
    : dimension(0)
    , internalDimension(0)
    , cx(0.0)
    , cy(0.0)
    , cz(0.0)
    , preAlignParameters{{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}}
{
}

Transform::~Transform() = default;

void Transform::getInternalParameters(std::vector<double>& values) const
{
    values.clear();
}

void Transform::getPreAlignParameters(std::vector<double>& values) const
{
    values.clear();
}

void Transform::setInternalParameters(const std::vector<double>&)
{
}

void Transform::setPreAlignParameters(const std::vector<double>&)
{
}

void Transform::setTransformCenter(double x, double y, double z)
{
    // Nothing is recomputed here; a derived class must rebuild its matrices afterwards.
    cx = x;
    cy = y;
    cz = z;
}

std::vector<double> Transform::getParameters() const
{
    std::vector<double> parameters;
    getParameters(parameters);
    return parameters;
}
