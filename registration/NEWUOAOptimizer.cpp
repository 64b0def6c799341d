/*
 * Runs NEWUOA for one level at a time and records its evaluations. parseConfig comes first,
 * because updateLevel picks the radius and call limit from the lists it parses; optimize then
 * sizes the histories, minimises and hands the best point to the framework. updateIteration
 * advances two counters with different spans: iterations restarts with each optimize, while
 * doneCalls measures progress through the whole run.
 */
#include "NEWUOAOptimizer.h"

#include "ListOptions.h"
#include "OptimizerObjective.h"
#include "RegistrationConfig.h"
#include "newuoa.h"
#include "zorvRegistrationLog.h"

#include <sstream>
#include <sys/time.h>

namespace {

long long wallClockMilliseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

// Every component of x as "[value]".
std::string bracketedComponents(const std::vector<double>& x)
{
    std::ostringstream text;
    for (double value : x)
        text << "[" << value << "]";
    return text.str();
}

} // namespace

NEWUOAOptimizer::NEWUOAOptimizer(int parameterCount)
    : Optimizer(parameterCount), rhoBegin(0.5), totalCalls(0), doneCalls(0)
{
}

NEWUOAOptimizer::~NEWUOAOptimizer() = default;

void NEWUOAOptimizer::parseConfig(const RegistrationConfig& config)
{
    Optimizer::parseConfig(config);
    delimstr_to_vecT(config.optimizerStepPyramid(), stepPyramid);
    // Starting from zero keeps a second parse from adding to the first; "300 200" gives 500.
    totalCalls = 0;
    for (int limit : maxCallsPyramid)
        totalCalls += limit;
}

void NEWUOAOptimizer::updateLevel(int level)
{
    Optimizer::updateLevel(level);
    doneCalls = 0;
    // Earlier levels count at their full limits, however soon they converged: with limits 300 and
    // 200, level 1 starts at 300 even if level 0 stopped after 120.
    if (!maxCallsPyramid.empty()) {
        for (int earlier = 0; earlier < level; ++earlier)
            doneCalls += levelEntry(maxCallsPyramid, earlier);
    }
    // An empty list keeps the current radius.
    if (!stepPyramid.empty())
        rhoBegin = levelEntry(stepPyramid, level);
}

void NEWUOAOptimizer::optimize(OptimizerObjective& framework, std::vector<double> start)
{
    std::vector<double> x = start.empty() ? std::vector<double>(nParameters, 0.0) : start;
    // The size of a given start replaces the parameter count set at construction.
    nParameters = static_cast<int>(x.size());
    iterations = 0;
    // One column per allowed evaluation and one row per parameter; a limit of zero or less leaves
    // the history empty.
    if (maxCalls > 0 && nParameters > 0)
        parameterHistory.assign(maxCalls, nParameters, 1, 1, 0.0);
    else
        parameterHistory.assign();
    if (maxCalls > 0)
        metricHistory.assign(maxCalls, 1, 1, 1, 0.0);
    else
        metricHistory.assign();
    if (verbose) {
        const zorvLog& log = zorvRegistrationLog();
        log.debug() << "ini parms: " << bracketedComponents(x);
        log.debug() << "radius: " << rhoBegin;
        log.debug() << "maxcalls: " << maxCalls;
    }

    const long long started = wallClockMilliseconds();
    // x holds the start on entry and the best point found on return.
    bestValue = min_newuoa(nParameters, x.data(), framework, rhoBegin, maxError, maxCalls);
    totalTime += (wallClockMilliseconds() - started) / 1000.0;

    // The last point NEWUOA tried need not be its best, so the framework is set to x explicitly.
    framework.updateParameters(x);
    if (verbose) {
        zorvRegistrationLog().debug() << "parms:";
        zorvRegistrationLog().debug() << bracketedComponents(x);
    }
}

void NEWUOAOptimizer::updateIteration(std::vector<double>& parameters, double metricValue)
{
    ++doneCalls;
    ++iterations;
    if (verbose && iterations % 10 == 0)
        zorvRegistrationLog().debug() << iterations;
    // iterations has already been advanced, so the first evaluation goes to column 0.
    const int column = iterations - 1;
    // The histories have a column for each evaluation NEWUOA may make.
    if (column < parameterHistory.width()) {
        const int rows = std::min(parameterHistory.height(), static_cast<int>(parameters.size()));
        for (int j = 0; j < rows; ++j)
            parameterHistory(column, j) = parameters[j];
    }
    if (column < metricHistory.width())
        metricHistory(column, 0) = metricValue;
}

int NEWUOAOptimizer::progressPercentage() const
{
    if (totalCalls < 1)
        return 0;
    // Multiplying first keeps the integer division from giving 0 until the end: 150 of 500 calls
    // gives 30.
    return doneCalls * 100 / totalCalls;
}
