/*
 * Gives the optional metric hooks defaults that do nothing, so a metric overrides just those it
 * needs.
 */
#include "Metric.h"

Metric::Metric() = default;

Metric::~Metric() = default;

void Metric::prepareLevel(const CImg<int>&, const CImg<int>&)
{
}

std::ostream& Metric::printResult(std::ostream& stream) const
{
    return stream;
}

void Metric::fuseImages()
{
}

const CImg<double>& Metric::getInternalParameter() const
{
    return internalParameter;
}
