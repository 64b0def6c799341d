#include "NCCMetric.h"

#include "BinRescaling.h"
#include "MappedVoxels.h"
#include "RegistrationConfig.h"
#include "SliceBlocks.h"
#include "ThreadGroup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

NCCMetric::NCCMetric()
    : numBinsReference(256)
    , numBinsFloating(256)
    , maxThreads(8)
{
}

NCCMetric::~NCCMetric() = default;

void NCCMetric::parseConfig(const RegistrationConfig& config)
{
    numBinsReference = config.numBinsReference();
    numBinsFloating = config.numBinsFloating();
    maxThreads = config.maxThreads();
}

void NCCMetric::preprocessImages(CImg<int>& reference, CImg<int>& floating)
{
    BinRescaling::rescale(reference, numBinsReference);
    BinRescaling::rescale(floating, numBinsFloating);
}

void NCCMetric::calculateFormulaComponents(const CImg<int>& reference, const CImg<int>& floating,
                                           const Transform& transform, std::pair<int, int> slices, double& sumFR,
                                           double& sumRR, double& sumFF) const
{
    if (reference.is_empty())
        return;
    const double width = reference.width(), height = reference.height(), depth = reference.depth();
    double fr = sumFR, rr = sumRR, ff = sumFF;
    MappedVoxels::forEach(reference, floating, transform, slices,
        [&](int f, double, double, double, double, double, double, double u, double v, double w) {
            if (!(u >= 0.0 && u <= width - 1.0 && v >= 0.0 && v <= height - 1.0 && w >= 0.0 && w <= depth - 1.0))
                return;
            const long long r = static_cast<int>(
                reference._linear_atXYZ(static_cast<float>(u), static_cast<float>(v), static_cast<float>(w)));
            const long long F = f;
            fr += static_cast<double>(F * r);
            rr += static_cast<double>(r * r);
            ff += static_cast<double>(F * F);
        });
    sumFR = fr;
    sumRR = rr;
    sumFF = ff;
}

void* NCCMetric::threadEntryPoint(void* record)
{
    const std::unique_ptr<ThreadParameters> parameters(static_cast<ThreadParameters*>(record));
    parameters->metric->calculateFormulaComponents(*parameters->reference, *parameters->floating,
                                                   *parameters->transform, parameters->slices, *parameters->sumFR,
                                                   *parameters->sumRR, *parameters->sumFF);
    return nullptr;
}

double NCCMetric::calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    const int depth = floating.depth();
    // Always on workers; a limit below one still gets one.
    const int workers = SliceBlocks::workerCount(std::max(maxThreads, 1), depth);
    std::vector<double> sumFR(workers, 0.0), sumRR(workers, 0.0), sumFF(workers, 0.0);
    {
        ThreadGroup group;
        for (int j = 0; j < workers; ++j) {
            std::unique_ptr<ThreadParameters> record(new ThreadParameters{
                j, this, &reference, &floating, &transform, SliceBlocks::block(j, depth, workers), &sumFR[j],
                &sumRR[j], &sumFF[j]});
            group.addThread(new Thread(&NCCMetric::threadEntryPoint, record.get()));
            record.release();
        }
        group.joinAll();
    }
    double fr = 0.0, rr = 0.0, ff = 0.0;
    for (int j = 0; j < workers; ++j) {
        fr += sumFR[j];
        rr += sumRR[j];
        ff += sumFF[j];
    }
    // A flat volume, or no sample inside the reference: no correlation, and
    // no 0/0 for the optimizer.
    if (ff == 0.0 || rr == 0.0)
        return 0.0;
    return fr / std::sqrt(ff * rr);
}
