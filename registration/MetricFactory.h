#ifndef ZORV_REGISTRATION_METRICFACTORY_H
#define ZORV_REGISTRATION_METRICFACTORY_H

#include <string>

class Metric;

class MetricFactory {
public:
    // A new metric owned by the caller: "MI", "NMI", "ECC" or "NCC", compared
    // exactly; any other name gives mutual information.
    static Metric* getMetric(const std::string& name);
};

#endif
