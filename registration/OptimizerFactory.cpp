/*
 * Builds a NEWUOAOptimizer for any name, which stays unread.
 */
#include "OptimizerFactory.h"

#include "NEWUOAOptimizer.h"

Optimizer* OptimizerFactory::getOptimizer(const std::string&, int parameterCount)
{
    return new NEWUOAOptimizer(parameterCount);
}
