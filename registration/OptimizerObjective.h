#ifndef ZORV_REGISTRATION_OPTIMIZEROBJECTIVE_H
#define ZORV_REGISTRATION_OPTIMIZEROBJECTIVE_H

#include <vector>

// What an optimizer needs of the registration it drives: the objective for
// n parameters at x, and the adoption of the parameters it settles on. The
// registration framework is one.
class OptimizerObjective {
public:
    virtual ~OptimizerObjective() {}
    virtual double operator()(int n, double* x) = 0;
    virtual void updateParameters(std::vector<double>& parameters) = 0;
};

#endif
