#ifndef ZORV_REGISTRATION_OPTIMIZER_H
#define ZORV_REGISTRATION_OPTIMIZER_H

#include <CImg.h>

#include <ostream>
#include <vector>

class OptimizerObjective;
class RegistrationConfig;

// Searches, level by level, the transform parameters that maximise the
// metric; keeps the per-level limits, counts and times the evaluations and
// records the parameters and metric value of each.
class Optimizer {
public:
    explicit Optimizer(int parameterCount);
    virtual ~Optimizer();

    // One run for the current level from the given start parameters; the
    // framework is the objective and receives the best parameters.
    virtual void optimize(OptimizerObjective& framework, std::vector<double> start) = 0;
    virtual void updateIteration(std::vector<double>& parameters, double metricValue) = 0;
    virtual int progressPercentage() const = 0;
    virtual void updateLevel(int level);
    virtual void parseConfig(const RegistrationConfig& config);

    void setMaxCalls(int calls);
    std::ostream& printResult(std::ostream& out) const;
    // Writes "parameter_history.txt" and "metric_history.txt".
    void saveParameterHistory();

    int getParameterCount() const { return nParameters; }
    int getMaxCalls() const { return maxCalls; }
    double getMaxError() const { return maxError; }
    double getBestValue() const { return bestValue; }
    int getIterations() const { return iterations; }
    double getTotalTime() const { return totalTime; }
    const cimg_library::CImg<double>& getParameterHistory() const { return parameterHistory; }
    const std::vector<int>& getMaxCallsPyramid() const { return maxCallsPyramid; }
    bool isVerbose() const { return verbose != 0; }

protected:
    // Entry min(level, count - 1) of a per-level list.
    template <typename T>
    static const T& levelEntry(const std::vector<T>& list, int level)
    {
        const int last = static_cast<int>(list.size()) - 1;
        return list[level < 0 ? 0 : (level > last ? last : level)];
    }

    int nParameters;
    int maxCalls;
    double maxError;
    double bestValue;
    int iterations;
    double totalTime;
    cimg_library::CImg<double> parameterHistory;
    cimg_library::CImg<double> metricHistory;
    std::vector<int> maxCallsPyramid;
    int verbose;
};

#endif
