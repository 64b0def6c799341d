/*
 * Scores a transform by summing products of floating and interpolated reference grey levels, slice
 * by slice on worker threads, and dividing once at the end. calculate gives each worker its own
 * record of sums, and threadEntryPoint passes one slice at a time to calculateFormulaComponents,
 * which adds to what the record already holds. The bin counts are used in preprocessImages, so
 * parseConfig has to run before it for configured counts to take effect.
 */
#include "NCCMetric.h"

#include "BinRescaling.h"
#include "MappedVoxels.h"
#include "RegistrationConfig.h"

#include <algorithm>
#include <cmath>
#include <vector>

NCCMetric::NCCMetric() : numBinsReference(256), numBinsFloating(256), maxThreads(8)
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
    // An empty reference would give box limits of -1 and has no voxel to interpolate.
    if (reference.is_empty())
        return;
    // The limits are last voxel indices: a width of 256 accepts u from 0 to 255, and a depth of 1
    // accepts only w = 0.
    const MappedVoxels::Box box{reference.width() - 1.0, reference.height() - 1.0, reference.depth() - 1.0};
    double fr = sumFR, rr = sumRR, ff = sumFF;
    MappedVoxels::forEach(reference, floating, transform, slices, box,
                          [&](int f, double, double, double, double, double, double, double u, double v, double w) {
                              // The cast cuts the interpolated value toward zero, so 99.9 counts
                              // as 99.
                              const long long r = static_cast<int>(reference._linear_atXYZ(
                                  static_cast<float>(u), static_cast<float>(v), static_cast<float>(w)));
                              const long long F = f;
                              // The product is formed in 64 bits, since 65536 * 65536 would
                              // already overflow an int.
                              fr += static_cast<double>(F * r);
                              rr += static_cast<double>(r * r);
                              ff += static_cast<double>(F * F);
                          });
    sumFR = fr;
    sumRR = rr;
    sumFF = ff;
}

void NCCMetric::threadEntryPoint(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                 int slice, ThreadParameters& record) const
{
    calculateFormulaComponents(reference, floating, transform, std::make_pair(slice, slice), record.sumFR, record.sumRR,
                               record.sumFF);
}

double NCCMetric::calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    const int depth = floating.depth();
    // Always on workers; a limit below one still gets one.
    std::vector<ThreadParameters> records(zorvWorkerPool::workerCount(std::max(maxThreads, 1), depth),
                                          ThreadParameters{0.0, 0.0, 0.0});
    workers.forEachSlice(depth, records, [&](ThreadParameters& record, int slice) {
        threadEntryPoint(reference, floating, transform, slice, record);
    });
    // The terms are whole numbers, which a double adds exactly up to 2^53, so below that the
    // result does not depend on how the slices were shared out.
    double fr = 0.0, rr = 0.0, ff = 0.0;
    for (const ThreadParameters& record : records) {
        fr += record.sumFR;
        rr += record.sumRR;
        ff += record.sumFF;
    }
    // A flat volume, or no sample inside the reference: no correlation, and
    // no 0/0 for the optimizer.
    if (ff == 0.0 || rr == 0.0)
        return 0.0;
    // Proportional volumes score 1: with F = 2R and S the sum of R^2, this is 2S / sqrt(4S * S).
    return fr / std::sqrt(ff * rr);
}
