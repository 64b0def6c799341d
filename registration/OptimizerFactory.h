#ifndef ZORV_REGISTRATION_OPTIMIZERFACTORY_H
#define ZORV_REGISTRATION_OPTIMIZERFACTORY_H

#include <string>

class Optimizer;

class OptimizerFactory {
public:
    // A new NEWUOA optimizer for the given parameter count, owned by the
    // caller, whatever the name.
    static Optimizer* getOptimizer(const std::string& name, int parameterCount);
};

#endif
