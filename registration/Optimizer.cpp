/*
 * Keeps the limits, counters and histories that a concrete optimizer works with, and writes them
 * out. parseConfig fills the per-level list and updateLevel picks from it, so a limit given to
 * setMaxCalls lasts until the next updateLevel with a non-empty list. The derived class fills the
 * results that printResult and saveParameterHistory read.
 */
#include "Optimizer.h"

#include "ListOptions.h"
#include "RegistrationConfig.h"

#include <algorithm>
#include <cstdio>

using cimg_library::CImg;

namespace {

// The image library's ASCII form, with values in general notation: a line
// of dimensions, then one line per row.
void saveAscii(const CImg<double>& image, const char* fileName)
{
    // The library's fopen throws when the file cannot be opened, so no null check follows.
    std::FILE* const file = cimg_library::cimg::fopen(fileName, "w");
    std::fprintf(file, "%u %u %u %u\n", image.width(), image.height(), image.depth(), image.spectrum());
    cimg_forYZC(image, y, z, c)
    {
        cimg_forX(image, x) std::fprintf(file, "%g ", image(x, y, z, c));
        std::fputc('\n', file);
    }
    cimg_library::cimg::fclose(file);
}

} // namespace

Optimizer::Optimizer(int parameterCount)
    : nParameters(parameterCount)
    , maxCalls(200)
    , maxError(1e-6)
    , bestValue(0.0)
    , iterations(0)
    , totalTime(0.0)
    , verbose(0)
{
}

Optimizer::~Optimizer() = default;

void Optimizer::updateLevel(int level)
{
    // An empty list keeps the current limit.
    if (!maxCallsPyramid.empty())
        maxCalls = levelEntry(maxCallsPyramid, level);
}

void Optimizer::parseConfig(const RegistrationConfig& config)
{
    delimstr_to_vecT(config.optimizerMaxCallsPyramid(), maxCallsPyramid);
    verbose = config.verbose() ? 1 : 0;
    maxError = config.optimizerMaxError();
}

void Optimizer::setMaxCalls(int calls)
{
    maxCalls = calls;
}

std::ostream& Optimizer::printResult(std::ostream& out) const
{
    // bestValue comes from a minimisation, so its sign is turned back: -1.2 prints as 1.2.
    out << "% iteracoes: " << iterations << " / tempo(s): " << totalTime << " / max MI: " << -bestValue << std::endl;
    return out;
}

void Optimizer::saveParameterHistory()
{
    // The histories are sized for the call limit; with 200 columns and 57 evaluations, the crop
    // drops the 143 unused ones.
    const int evaluations = std::min(iterations, parameterHistory.width());
    if (!parameterHistory.is_empty() && evaluations > 0)
        saveAscii(parameterHistory.get_crop(0, 0, 0, 0, evaluations - 1, parameterHistory.height() - 1, 0, 0),
                  "parameter_history.txt");
    if (!metricHistory.is_empty() && evaluations > 0)
        saveAscii(metricHistory.get_crop(0, 0, 0, 0, evaluations - 1, 0, 0, 0), "metric_history.txt");
}
