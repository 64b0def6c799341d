#include "MIMetric.h"

#include "BinRescaling.h"
#include "MappedVoxels.h"
#include "RegistrationConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

const double MIMetric::probabilityFloor = 1e-5;

namespace {

// Adds weight to the cell of reference bin r in the cells of one floating
// bin when r is a bin; values outside the bins (volumes that were not
// rescaled) are not counted anywhere.
inline void addToCell(double* floatingCells, int r, int referenceBins, long referenceStride, double weight)
{
    if (static_cast<unsigned>(r) < static_cast<unsigned>(referenceBins))
        floatingCells[r * referenceStride] += weight;
}

// Adds partial-volume samples of one reference volume to a histogram, with
// the strides and the limits hoisted out of the work per sample.
template <class Bin>
class PartialVolumeCounter {
public:
    PartialVolumeCounter(const Bin* bins, int width, int height, int depth, double* cells, MIMetric::CellLayout layout,
                         int referenceBins)
        : bins(bins)
        , rowStride(width)
        , sliceStride(static_cast<long>(width) * height)
        , depth(depth)
        , cells(cells)
        , layout(layout)
        , referenceBins(referenceBins)
    {
    }

    // The sample of floating bin f at (u, v, w), each of u and v at most
    // two voxels before the end of its axis and w at most one: its eight
    // corners (four on the last slice) share out its weight by distance.
    __attribute__((always_inline)) void add(int f, double u, double v, double w) const
    {
        const int x0 = static_cast<int>(u), y0 = static_cast<int>(v), z0 = static_cast<int>(w);
        const Bin* const first = bins + x0 + rowStride * y0 + sliceStride * z0;
        double* const column = cells + f * layout.floatingStride;
        const bool twoSlices = z0 + 1 < depth;
        // Most samples of the background and of uniform tissue have all eight
        // corners in one bin: their weights, which sum to one, need not be
        // computed, and one cell gains 1 instead of eight additions.
        int bin;
        if (twoSlices && oneBin(first, bin)) {
            if (inBins(bin))
                column[bin * layout.referenceStride] += 1.0;
            return;
        }
        addCorners(first, column, twoSlices, u - x0, v - y0, w - z0);
    }

private:
    // The sample at the fractions (fx, fy, fz) of its cell from the corner
    // first, whose cells are in column: kept out of line, so that the common
    // case above is inlined into the walk along each row.
    __attribute__((noinline)) void addCorners(const Bin* first, double* column, bool twoSlices, double fx, double fy,
                                              double fz) const
    {
        const double wx[2] = {1.0 - fx, fx};
        const double wy[2] = {1.0 - fy, fy};
        const double wz[2] = {1.0 - fz, fz};
        const double inPlane[4] = {wx[0] * wy[0], wx[0] * wy[1], wx[1] * wy[0], wx[1] * wy[1]};
        const long offsets[4] = {0, rowStride, 1, rowStride + 1};
        // Each corner adds to its own cell, without a branch on the bins,
        // which the corners of tissue mispredict (summing the weights of
        // corners in one cell first took more branches than it saved
        // additions); the cells of one sample mostly share a cache line.
        const int slicesUsed = twoSlices ? 2 : 1;
#pragma GCC unroll 2
        for (int c = 0; c < slicesUsed; ++c) {
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const int r = first[c * sliceStride + offsets[k]];
                if (inBins(r))
                    column[r * layout.referenceStride] += inPlane[k] * wz[c];
            }
        }
    }

    // Whether r is one of the bins: always for bytes, which are made only
    // from a volume whose every value is.
    bool inBins(int r) const
    {
        return std::is_same<Bin, std::uint8_t>::value ||
               static_cast<unsigned>(r) < static_cast<unsigned>(referenceBins);
    }

    // Whether the eight corners from first on share one bin, which is then
    // the bin of the first.
    bool oneBin(const Bin* first, int& bin) const
    {
        const Bin a = first[0];
        bin = a;
        return ((first[1] ^ a) | (first[rowStride] ^ a) | (first[rowStride + 1] ^ a) | (first[sliceStride] ^ a) |
                (first[sliceStride + 1] ^ a) | (first[sliceStride + rowStride] ^ a) |
                (first[sliceStride + rowStride + 1] ^ a)) == 0;
    }

    const Bin* bins;
    long rowStride;
    long sliceStride;
    int depth;
    double* cells;
    MIMetric::CellLayout layout;
    int referenceBins;
};

// Bytes: the corners' pairs along x are read as four 16-bit words, compared
// at once with the first corner repeated.
template <>
inline bool PartialVolumeCounter<std::uint8_t>::oneBin(const std::uint8_t* first, int& bin) const
{
    const auto pair = [](const std::uint8_t* p) {
        std::uint16_t value;
        std::memcpy(&value, p, sizeof value);
        return static_cast<std::uint64_t>(value);
    };
    const std::uint64_t corners = pair(first) | pair(first + rowStride) << 16 | pair(first + sliceStride) << 32 |
                                  pair(first + sliceStride + rowStride) << 48;
    bin = first[0];
    return corners == static_cast<std::uint64_t>(bin) * 0x0101010101010101ull;
}

void printVector(std::ostream& stream, const char* label, const CImg<double>& values)
{
    stream << label;
    char text[32];
    for (unsigned int i = 0; i < values.size(); ++i) {
        std::snprintf(text, sizeof text, "%g", values[i]);
        stream << (i ? "," : "") << text;
    }
    stream << "];";
}

// For each bin b of one volume, with p(o|b) in column b of otherGivenSelf:
// information[b] gains the sum over o of p(o|b) log2(p(o|b) / p(o)), and
// reduction[b] gains H(O) - H(O | B = b).
void addInformation(const CImg<double>& otherGivenSelf, const CImg<double>& pOther, CImg<double>& information,
                    CImg<double>& reduction)
{
    for (int self = 0; self < otherGivenSelf.height(); ++self) {
        for (int other = 0; other < otherGivenSelf.width(); ++other) {
            const double p = otherGivenSelf(other, self);
            const double marginal = pOther[other];
            if (marginal > 0.0 && p > 0.0)
                information[self] += p * std::log2(p / marginal);
            const double marginalTerm = marginal > 0.0 ? -marginal * std::log2(marginal) : 0.0;
            const double conditionalTerm = p > 0.0 ? p * std::log2(p) : 0.0;
            reduction[self] += marginalTerm + conditionalTerm;
        }
    }
}

// expected[b] gains the sum over o of p(o|b) otherReduction[o].
void addExpectedInformation(const CImg<double>& otherGivenSelf, const CImg<double>& otherReduction,
                            CImg<double>& expected)
{
    for (int self = 0; self < otherGivenSelf.height(); ++self) {
        for (int other = 0; other < otherGivenSelf.width(); ++other)
            expected[self] += otherGivenSelf(other, self) * otherReduction[other];
    }
}

} // namespace

MIMetric::MIMetric()
    : numBinsReference(256)
    , numBinsFloating(256)
    , useGradientWeighting(true)
    , maxThreads(8)
    , histogramKind(PartialVolume)
    , floatingResample(1.0)
    , binsSource(nullptr)
    , binsSize{0, 0, 0}
{
    allocateArrays();
}

MIMetric::~MIMetric() = default;

void MIMetric::allocateArrays()
{
    jointHistogram.assign(numBinsFloating, numBinsReference, 1, 1, 0.0);
    jointProbability.assign(numBinsFloating, numBinsReference, 1, 1, 0.0);
    floatingMarginal.assign(numBinsFloating, 1, 1, 1, 0.0);
    referenceMarginal.assign(numBinsReference, 1, 1, 1, 0.0);
    for (CImg<double>* vector : {&I1fR, &I2fR, &I3fR})
        vector->assign(numBinsFloating, 1, 1, 1, 0.0);
    for (CImg<double>* vector : {&I1rF, &I2rF, &I3rF})
        vector->assign(numBinsReference, 1, 1, 1, 0.0);
}

void MIMetric::parseConfig(const RegistrationConfig& config)
{
    numBinsReference = config.numBinsReference();
    numBinsFloating = config.numBinsFloating();
    maxThreads = config.maxThreads();
    useGradientWeighting = config.useGradientWeighting();
    floatingResample = config.floatingResample();
    if (useGradientWeighting)
        gradientWeight.parseConfig(config);
    else
        gradientWeight.disable();
    const std::string& algorithm = config.histogramAlgorithm();
    if (algorithm == "TRI")
        histogramKind = Trilinear;
    else if (algorithm == "HPV")
        histogramKind = HPV;
    else
        histogramKind = PartialVolume;
    allocateArrays();
}

void MIMetric::preprocessImages(CImg<int>& reference, CImg<int>& floating)
{
    resampleFloating(floating);
    BinRescaling::rescale(reference, numBinsReference);
    BinRescaling::rescale(floating, numBinsFloating);
    gradientWeight.calculateGradients(reference, floating);
}

void MIMetric::prepareLevel(const CImg<int>& reference, const CImg<int>&)
{
    binsSource = nullptr;
    referenceBins.assign();
    if (reference.is_empty() || numBinsReference > std::numeric_limits<std::uint8_t>::max() + 1)
        return;
    // Values outside the bins (a volume that was not rescaled) are not
    // counted: only the int voxels can tell them apart.
    for (const int value : reference) {
        if (static_cast<unsigned>(value) >= static_cast<unsigned>(numBinsReference))
            return;
    }
    referenceBins.assign(reference.width(), reference.height(), reference.depth());
    std::copy(reference.begin(), reference.end(), referenceBins.begin());
    binsSource = reference.data();
    binsSize[0] = reference.width();
    binsSize[1] = reference.height();
    binsSize[2] = reference.depth();
}

const std::uint8_t* MIMetric::preparedBins(const CImg<int>& reference) const
{
    const bool same = binsSource && reference.data() == binsSource && reference.width() == binsSize[0] &&
                      reference.height() == binsSize[1] && reference.depth() == binsSize[2] &&
                      reference.spectrum() == 1;
    return same ? referenceBins.data() : nullptr;
}

void MIMetric::resampleFloating(CImg<int>& floating) const
{
    if (floatingResample == 1.0)
        return;
    const int sizes[3] = {floating.width(), floating.height(), floating.depth()};
    int resampled[3];
    for (int axis = 0; axis < 3; ++axis)
        resampled[axis] = static_cast<int>(std::floor(sizes[axis] * floatingResample));
    if (resampled[0] < 1 || resampled[1] < 1 || resampled[2] < 1) {
        floating.assign();
        return;
    }
    if (resampled[0] != sizes[0] || resampled[1] != sizes[1] || resampled[2] != sizes[2])
        floating = floating.get_resize(resampled[0], resampled[1], resampled[2], 1, 3, 0, 0.0f, 0.0f, 0.0f, 0.0f);
    // The first and last voxel centres keep their physical positions; an
    // axis left with one voxel keeps its spacing, which no position uses.
    for (int axis = 0; axis < 3; ++axis) {
        if (resampled[axis] > 1)
            floating.voxelSpacing[axis] = floating.voxelSpacing[axis] * (sizes[axis] - 1) / (resampled[axis] - 1);
    }
}

double MIMetric::PVIKernel(double t)
{
    return 1.0 - std::fabs(t);
}

double MIMetric::HPVKernel(double t)
{
    const double magnitude = std::fabs(t);
    if (magnitude < 2.0)
        return (std::cos(magnitude * 3.141592653589793 / 2.0) + 1.0) * 0.25;
    return 0.0;
}

template <class Bin>
void MIMetric::countPartialVolume(const CImg<int>& reference, const Bin* bins, const CImg<int>& floating,
                                  const Transform& transform, std::pair<int, int> slices, double* cells,
                                  CellLayout layout, double& weightSum) const
{
    const PartialVolumeCounter<Bin> counter(bins, reference.width(), reference.height(), reference.depth(), cells,
                                            layout, numBinsReference);
    const MappedVoxels::Box box{reference.width() - 2.0, reference.height() - 2.0, reference.depth() - 1.0};
    const int floatingBins = numBinsFloating;
    if (!gradientWeight.isEnabled()) {
        // Without weighting every weight is 0: the sum stays as it is.
        MappedVoxels::forEach(reference, floating, transform, slices, box,
                              [&](int f, double, double, double, double, double, double, double u, double v, double w) {
                                  if (static_cast<unsigned>(f) < static_cast<unsigned>(floatingBins))
                                      counter.add(f, u, v, w);
                              });
        return;
    }
    // Accumulated locally: workers writing one shared cache line per sample
    // would not scale.
    double sum = weightSum;
    MappedVoxels::forEach(
        reference, floating, transform, slices, box,
        [&](int f, double px, double py, double pz, double X, double Y, double Z, double u, double v, double w) {
            if (static_cast<unsigned>(f) >= static_cast<unsigned>(floatingBins))
                return;
            sum += gradientWeight.calculateWeight(px, py, pz, X, Y, Z);
            counter.add(f, u, v, w);
        });
    weightSum = sum;
}

void MIMetric::calculateJointHistogram(const CImg<int>& reference, const CImg<int>& floating,
                                       const Transform& transform, std::pair<int, int> slices, CImg<double>& histogram,
                                       double& weightSum) const
{
    if (histogram.width() == numBinsFloating && histogram.height() == numBinsReference)
        count(reference, floating, transform, slices, histogram.data(), CellLayout{1, numBinsFloating}, weightSum);
}

void MIMetric::count(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                     std::pair<int, int> slices, double* cells, CellLayout layout, double& weightSum) const
{
    const double width = reference.width(), height = reference.height(), depth = reference.depth();
    if (reference.is_empty())
        return;
    double sum = weightSum;
    const int floatingBins = numBinsFloating;
    const auto accept = [&](int f) { return static_cast<unsigned>(f) < static_cast<unsigned>(floatingBins); };
    const bool weighted = gradientWeight.isEnabled();

    switch (histogramKind) {
    case PartialVolume:
        if (const std::uint8_t* bins = preparedBins(reference))
            countPartialVolume(reference, bins, floating, transform, slices, cells, layout, sum);
        else
            countPartialVolume(reference, reference.data(), floating, transform, slices, cells, layout, sum);
        break;
    case HPV:
        MappedVoxels::forEach(
            reference, floating, transform, slices, MappedVoxels::Box{width, height, depth},
            [&](int f, double px, double py, double pz, double X, double Y, double Z, double u, double v, double w) {
                if (!(u < width && v < height && w < depth) || !accept(f))
                    return;
                if (weighted)
                    sum += gradientWeight.calculateWeight(px, py, pz, X, Y, Z);
                addHPVSample(reference, u, v, w, cells + f * layout.floatingStride, layout.referenceStride);
            });
        break;
    default:
        MappedVoxels::forEach(
            reference, floating, transform, slices, MappedVoxels::Box{width - 1.0, height - 1.0, depth - 1.0},
            [&](int f, double px, double py, double pz, double X, double Y, double Z, double u, double v, double w) {
                if (!accept(f))
                    return;
                const int r = static_cast<int>(
                    reference._linear_atXYZ(static_cast<float>(u), static_cast<float>(v), static_cast<float>(w)));
                addToCell(cells + f * layout.floatingStride, r, numBinsReference, layout.referenceStride, 1.0);
                if (weighted)
                    sum += gradientWeight.calculateWeight(px, py, pz, X, Y, Z);
            });
        break;
    }
    weightSum = sum;
}

void MIMetric::addHPVSample(const CImg<int>& reference, double u, double v, double w, double* floatingCells,
                            long referenceStride) const
{
    // Positions are floored, so every weight is non-negative: linear in x
    // and y, the cosine kernel over four slices in z.
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v)),
              k = static_cast<int>(std::floor(w));
    for (int a = 0; a < 2 && i + a < reference.width(); ++a) {
        const double wa = PVIKernel(i + a - u);
        for (int b = 0; b < 2 && j + b < reference.height(); ++b) {
            const double wb = PVIKernel(j + b - v);
            for (int c = std::max(k - 1, 0); c <= k + 2 && c < reference.depth(); ++c)
                addToCell(floatingCells, reference(i + a, j + b, c), numBinsReference, referenceStride,
                          wa * wb * HPVKernel(c - w));
        }
    }
}

void MIMetric::threadEntryPoint(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                int slice, bool firstOfRecord, ThreadParameters& record) const
{
    // Cleared by the thread that counts the record's first slice: the
    // histograms are cleared, and their cache lines loaded, in parallel.
    if (firstOfRecord) {
        record.histogram.fill(0.0);
        record.weightSum = 0.0;
    }
    if (record.histogram.width() == numBinsReference && record.histogram.height() == numBinsFloating)
        count(reference, floating, transform, std::make_pair(slice, slice), record.histogram.data(),
              CellLayout{numBinsReference, 1}, record.weightSum);
}

void MIMetric::parallelizeHistogram(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                    CImg<double>& histogram, double& weightSum) const
{
    histogram.assign(numBinsFloating, numBinsReference, 1, 1, 0.0);
    weightSum = 0.0;
    const int depth = floating.depth();
    // A limit below one is one worker, the calling thread.
    const int count = zorvWorkerPool::workerCount(std::max(maxThreads, 1), depth);
    if (count == 0)
        return;

    workerRecords.resize(count);
    for (ThreadParameters& record : workerRecords)
        record.histogram.assign(numBinsReference, numBinsFloating);
    workers.forEachSlice(depth, workerRecords, [&](ThreadParameters& record, int slice) {
        threadEntryPoint(reference, floating, transform, slice, slice < count, record);
    });
    // The histograms are added on the workers too, in blocks of floating
    // bins, each cell worker 0 first: into worker 0's rows of the block,
    // which lie next to each other as the others' do (no worker writes
    // another's block), and then transposed into the joint histogram, one
    // cache line per reference bin. Added straight into the joint
    // histogram, its cells 256 doubles apart fell into few cache sets.
    const int floatingBins = numBinsFloating, referenceBins = numBinsReference;
    const int binsPerBlock = 8;
    const int blocks = (floatingBins + binsPerBlock - 1) / binsPerBlock;
    workers.forEachSlice(blocks, workerRecords, [&](ThreadParameters&, int block) {
        const int firstBin = block * binsPerBlock;
        const long cellsInBlock =
            static_cast<long>(std::min(firstBin + binsPerBlock, floatingBins) - firstBin) * referenceBins;
        double* const sum = workerRecords.front().histogram.data(0, firstBin);
        for (std::size_t worker = 1; worker < workerRecords.size(); ++worker) {
            const double* const part = workerRecords[worker].histogram.data(0, firstBin);
            for (long cell = 0; cell < cellsInBlock; ++cell)
                sum[cell] += part[cell];
        }
        const int bins = static_cast<int>(cellsInBlock / referenceBins);
        for (int r = 0; r < referenceBins; ++r) {
            double* const joint = histogram.data(firstBin, r);
            for (int f = 0; f < bins; ++f)
                joint[f] = sum[static_cast<long>(f) * referenceBins + r];
        }
    });
    double total = 0.0;
    for (const ThreadParameters& record : workerRecords)
        total += record.weightSum;
    weightSum = total / static_cast<double>(floating.size());
}

double MIMetric::fillJointHistogram(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    double weightSum = 0.0;
    parallelizeHistogram(reference, floating, transform, jointHistogram, weightSum);
    return weightSum;
}

bool MIMetric::normaliseJointHistogram()
{
    jointProbability = jointHistogram;
    const double total = jointProbability.is_empty() ? 0.0 : jointProbability.sum();
    if (!(total > 0.0)) {
        jointProbability.fill(0.0);
        floatingMarginal.fill(0.0);
        referenceMarginal.fill(0.0);
        return false;
    }
    jointProbability /= total;
    return true;
}

double MIMetric::mutualInformation() const
{
    double mi = 0.0;
    for (int f = 0; f < numBinsFloating; ++f) {
        const double pF = floatingMarginal[f];
        if (!(pF > probabilityFloor))
            continue;
        for (int r = 0; r < numBinsReference; ++r) {
            const double pR = referenceMarginal[r];
            const double p = jointProbability(f, r);
            if (pR > probabilityFloor && p > probabilityFloor)
                mi += p * std::log2(p / pF / pR);
        }
    }
    return mi;
}

double MIMetric::calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform)
{
    const double meanWeight = fillJointHistogram(reference, floating, transform);
    // No sample counted: nothing is shared, and 0/0 must not reach the
    // optimizer.
    if (!normaliseJointHistogram())
        return 0.0;
    calculateMarginalHistograms(floatingMarginal, referenceMarginal, jointProbability);
    double mi = mutualInformation();
    if (useGradientWeighting)
        mi *= meanWeight;
    return std::floor(1e10 * mi) / 1e10;
}

void MIMetric::calculateMarginalHistograms(CImg<double>& floatingMarginal, CImg<double>& referenceMarginal,
                                           const CImg<double>& joint) const
{
    floatingMarginal.assign(numBinsFloating, 1, 1, 1, 0.0);
    referenceMarginal.assign(numBinsReference, 1, 1, 1, 0.0);
    const int floatingBins = std::min(numBinsFloating, joint.width());
    const int referenceBins = std::min(numBinsReference, joint.height());
    // Row by row: each entry still adds its terms in ascending order.
    for (int r = 0; r < referenceBins; ++r) {
        for (int f = 0; f < floatingBins; ++f) {
            const double value = joint(f, r);
            floatingMarginal[f] += value;
            referenceMarginal[r] += value;
        }
    }
}

const CImg<double>& MIMetric::getInternalParameter() const
{
    return jointHistogram;
}

void MIMetric::displayJointHistogram() const
{
    CImg<double> logarithm = jointHistogram + 1.0;
    logarithm.log();
    logarithm.display("joint hist", false);
}

void MIMetric::fuseImages()
{
    CImg<double> countF, countR;
    calculateMarginalHistograms(countF, countR, jointHistogram);
    const double totalF = countF.sum(), totalR = countR.sum();
    CImg<double> pF(numBinsFloating, 1, 1, 1, 0.0), pR(numBinsReference, 1, 1, 1, 0.0);
    if (totalF > 0.0)
        pF = countF / totalF;
    if (totalR > 0.0)
        pR = countR / totalR;

    // p(f|r), floating bins by reference bins, and p(r|f), reference bins by
    // floating bins; empty rows and columns stay 0.
    CImg<double> fGivenR(numBinsFloating, numBinsReference, 1, 1, 0.0);
    CImg<double> rGivenF(numBinsReference, numBinsFloating, 1, 1, 0.0);
    for (int r = 0; r < numBinsReference; ++r) {
        for (int f = 0; f < numBinsFloating; ++f) {
            const double count = jointHistogram(f, r);
            if (countR[r] > 0.0)
                fGivenR(f, r) = count / countR[r];
            if (countF[f] > 0.0)
                rGivenF(r, f) = count / countF[f];
        }
    }

    addInformation(rGivenF, pR, I1fR, I2fR);
    addInformation(fGivenR, pF, I1rF, I2rF);
    addExpectedInformation(rGivenF, I2rF, I3fR);
    addExpectedInformation(fGivenR, I2fR, I3rF);
}

std::ostream& MIMetric::printResult(std::ostream& stream) const
{
    const std::pair<const char*, const CImg<double>*> lines[6] = {{"I1fR = [", &I1fR}, {"I1rF = [", &I1rF},
                                                                  {"I2fR = [", &I2fR}, {"I2rF = [", &I2rF},
                                                                  {"I3fR = [", &I3fR}, {"I3rF = [", &I3rF}};
    for (int i = 0; i < 6; ++i) {
        printVector(stream, lines[i].first, *lines[i].second);
        if (i < 5)
            stream << std::endl;
    }
    return stream;
}
