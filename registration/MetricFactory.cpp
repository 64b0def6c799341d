/*
 * Turns a metric name into a new object by case-sensitive comparison, so "nmi" ends at MIMetric.
 */
#include "MetricFactory.h"

#include "ECCMetric.h"
#include "NCCMetric.h"

Metric* MetricFactory::getMetric(const std::string& name)
{
    if (name == "NMI")
        return new NMIMetric();
    if (name == "ECC")
        return new ECCMetric();
    if (name == "NCC")
        return new NCCMetric();
    return new MIMetric();
}
