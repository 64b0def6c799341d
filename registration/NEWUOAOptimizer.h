#ifndef ZORV_REGISTRATION_NEWUOAOPTIMIZER_H
#define ZORV_REGISTRATION_NEWUOAOPTIMIZER_H

#include "Optimizer.h"

// Runs NEWUOA once per level from the transform's parameters, with a
// per-level initial trust-region radius, and reports the progress of the
// whole run.
class NEWUOAOptimizer : public Optimizer {
public:
    explicit NEWUOAOptimizer(int parameterCount);
    ~NEWUOAOptimizer() override;

    void optimize(OptimizerObjective& framework, std::vector<double> start) override;
    void updateIteration(std::vector<double>& parameters, double metricValue) override;
    int progressPercentage() const override;
    void updateLevel(int level) override;
    void parseConfig(const RegistrationConfig& config) override;

    double getRhoBegin() const { return rhoBegin; }
    const std::vector<double>& getStepPyramid() const { return stepPyramid; }
    int getTotalCalls() const { return totalCalls; }
    int getDoneCalls() const { return doneCalls; }

private:
    double rhoBegin;
    std::vector<double> stepPyramid;
    int totalCalls;
    int doneCalls;
};

#endif
