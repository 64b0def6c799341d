/*
 * Drives an optimizer over a pyramid of image levels to find the transform that best maps a
 * floating volume onto a reference volume. Construction creates the metric, the optimizer and the
 * transforms from the options; loading then converts the buffers, aligns the floating axes, sets
 * the rotation centres and prepares level 0, and run has to come after both. During run the
 * optimizer calls back into costFunction, which sets the parameters of currentTransform, measures
 * the two level images and informs the observer. The axis letters, voxel sizes and dimensions
 * stored at load are used again to turn the transform into voxel-index matrices.
 */
#include "RegistrationFramework.h"

#include "FloatingAxisAlignment.h"
#include "ListOptions.h"
#include "Metric.h"
#include "MetricFactory.h"
#include "Optimizer.h"
#include "OptimizerFactory.h"
#include "RegistrationAbortException.h"
#include "RegistrationConfig.h"
#include "RegistrationListener.h"
#include "Transform.h"
#include "TransformFactory.h"
#include "zorvRegistrationLog.h"
#include "zorvWorkerPool.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

using cimg_library::CImg;

namespace {

// Maps 'x', 'y', 'z' to 0, 1, 2. The letter is not checked, so another one gives an index outside
// the three axes.
int axisIndex(char letter)
{
    return letter - 'x';
}

// What `dump` writes into a stream, a message of the engine's log for each
// line.
template <typename Dump>
void logDump(const Dump& dump)
{
    std::ostringstream text;
    dump(text);
    zorvRegistrationLog().writeLines(zorvLog::Level::Info, text.str());
}

// Element [row][column] of a CImg matrix, which is indexed (column, row).
double& at(CImg<double>& matrix, int row, int column)
{
    return matrix(column, row);
}

// A homogeneous scaling matrix: the fourth diagonal element stays 1 so that translations pass
// through a product unchanged.
CImg<double> diagonal(double a, double b, double c)
{
    CImg<double> matrix(4, 4, 1, 1, 0.0);
    at(matrix, 0, 0) = a;
    at(matrix, 1, 1) = b;
    at(matrix, 2, 2) = c;
    at(matrix, 3, 3) = 1.0;
    return matrix;
}

void copyOut(const CImg<double>& matrix, double out[4][4])
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[row][column] = matrix(column, row);
}

void setSpacing(CImg<int>& image, double sx, double sy, double sz)
{
    image.voxelSpacing[0] = sx;
    image.voxelSpacing[1] = sy;
    image.voxelSpacing[2] = sz;
}

// Levels past the end of the list repeat its last factor: with factors {4, 2}, level 2 reads index
// min(2, 1) = 1 and gets 2. The list must not be empty, or size() - 1 wraps around; parseConfig
// rejects empty lists.
int levelFactor(const std::vector<int>& factors, int level)
{
    return factors[std::min<std::size_t>(level, factors.size() - 1)];
}

// The smallest voxel count along one axis for which every level of the
// pyramid keeps at least two voxel centres (the spacing of a reduced or
// resampled axis is the extent over one less than its voxel count).
int smallestAxisSize(double resample, const std::vector<int>& factors, int levels, bool reducedAxis)
{
    // The largest dimension a 16-bit unsigned size can hold. When no count up to it fits, the
    // result is one more, a size that no loaded volume can reach, so the check in checkAxisSizes
    // then fails.
    const int largest = 65535;
    for (int n = 1; n <= largest; ++n) {
        // With resample 0.5 and a factor of 4, n = 15 gives 7 voxels and 7 / 4 = 1, too few; n =
        // 16 gives 8 and 8 / 4 = 2, so 16 is returned.
        const int resampled = resample == 1.0 ? n : static_cast<int>(std::floor(n * resample));
        if (resample != 1.0 && resampled < 2)
            continue;
        bool fits = resampled >= 1;
        for (int level = 0; fits && reducedAxis && level < levels; ++level) {
            const int factor = levelFactor(factors, level);
            // Factor 1 passes whatever the count, because such a level is taken over unreduced and
            // no spacing is computed for it.
            fits = factor == 1 || resampled / factor >= 2;
        }
        if (fits)
            return n;
    }
    return largest + 1;
}

std::string sizeText(int w, int h, int d)
{
    std::ostringstream text;
    text << w << " x " << h << " x " << d;
    return text.str();
}

void checkAxisSizes(const char* name, const CImg<int>& image, double resample, const std::vector<int>& factors,
                    int levels)
{
    // The depth is checked against the resampling alone, since downsampleImage reduces rows and
    // columns but keeps every slice.
    const int smallest[3] = {smallestAxisSize(resample, factors, levels, true),
                             smallestAxisSize(resample, factors, levels, true),
                             smallestAxisSize(resample, factors, levels, false)};
    if (image.width() >= smallest[0] && image.height() >= smallest[1] && image.depth() >= smallest[2])
        return;
    throw std::runtime_error(std::string("RegistrationFramework::loadImages -> the ") + name + " volume of " +
                             sizeText(image.width(), image.height(), image.depth()) +
                             " voxels is too small to register: it needs at least " +
                             sizeText(smallest[0], smallest[1], smallest[2]) + " voxels");
}

} // namespace

RegistrationFramework::RegistrationFramework() : RegistrationFramework(RegistrationConfig())
{
}

// The pointers and numbers get defined values here before init fills in the options; preparedLevel
// = -1 matches no level, so nothing counts as prepared yet.
RegistrationFramework::RegistrationFramework(const RegistrationConfig& config)
    : currentTransform(nullptr)
    , initCentered(false)
    , verbose(false)
    , saveHistoryOption(false)
    , saveLogOption(false)
    , fuseImagesOption(false)
    , saveOutputOption(false)
    , observer(nullptr)
    , floatingResample(1.0)
    , maxThreads(1)
    , preparedLevel(-1)
    , r_cx(0.0)
    , r_cy(0.0)
    , r_cz(0.0)
    , f_cx(0.0)
    , f_cy(0.0)
    , f_cz(0.0)
{
    init(config);
}

// Fixes the order of destruction: metric, optimizer, then the transforms from the last level to
// the first. Left to the member declarations, the transforms would go first.
RegistrationFramework::~RegistrationFramework()
{
    metric.reset();
    optimizer.reset();
    while (!transformPyramid.empty())
        transformPyramid.pop_back();
}

void RegistrationFramework::init(const RegistrationConfig& config)
{
    // Has to come first, as it creates the optimizer, the metric and the transforms that the
    // following lines configure.
    parseConfig(config);
    currentTransform = transformPyramid.front().get();
    optimizer->parseConfig(config);
    metric->parseConfig(config);
    // The first transform alone reads the options here; later ones receive their state in run
    // through inheritParameters.
    currentTransform->parseConfig(config);
    // A listener set before init is dropped, so setObserver belongs after it.
    observer = nullptr;
}

void RegistrationFramework::parseConfig(const RegistrationConfig& config)
{
    initCentered = config.initCentered();
    logFileName = config.logFileName();
    outputFileName = config.outputFileName();
    verbose = config.verbose();
    saveHistoryOption = config.saveHistory();
    saveLogOption = config.saveLog();
    fuseImagesOption = config.fuseImages();
    saveOutputOption = config.saveOutput();
    floatingResample = config.floatingResample();
    maxThreads = config.maxThreads();

    delimstr_to_vecT(config.floatingPyramidLevels(), floatingLevelFactors);
    delimstr_to_vecT(config.referencePyramidLevels(), referenceLevelFactors);
    // The factory delivers raw pointers, and the pyramid's unique_ptrs take over their ownership
    // in the loop below.
    std::vector<Transform*> transforms;
    delimstr_to_vecT(config.transformPyramid(), transforms, TransformFactory());
    for (Transform* transform : transforms)
        transformPyramid.emplace_back(transform);

    // Nothing below could run with these: an empty pyramid has no first
    // transform, and a factor below 1 cannot reduce an image.
    const auto belowOne = [](int factor) { return factor < 1; };
    if (floatingLevelFactors.empty() || referenceLevelFactors.empty() || transformPyramid.empty() ||
        std::any_of(floatingLevelFactors.begin(), floatingLevelFactors.end(), belowOne) ||
        std::any_of(referenceLevelFactors.begin(), referenceLevelFactors.end(), belowOne))
        throw std::runtime_error("RegistrationFramework::parseConfig -> the pyramid options need at least one "
                                 "transform and one reduction factor of at least 1 per volume");

    metric.reset(MetricFactory::getMetric(config.metric()));
    // The optimizer is created for the parameter count of the first transform, which is why this
    // must follow the check for an empty pyramid.
    optimizer.reset(OptimizerFactory::getOptimizer(config.optimizer(), transformPyramid.front()->getDimension()));
}

void RegistrationFramework::loadDicom(CImg<int>& image, int bitsAllocated, const std::uint16_t dims[3],
                                      const double spacing[3], const unsigned char* buffer, int workers)
{
    // For the two known widths the image is allocated without a fill value, because the copy below
    // writes every voxel. Any other width is filled with zeros and returned without reading the
    // buffer.
    const bool known = bitsAllocated == 8 || bitsAllocated == 16;
    if (known)
        image.assign(dims[0], dims[1], dims[2], 1);
    else
        image.assign(dims[0], dims[1], dims[2], 1, 0);
    setSpacing(image, spacing[0], spacing[1], spacing[2]);
    if (!known || image.is_empty())
        return;
    // Converted by slices on several threads: the new image's memory is
    // first touched there, and a first touch costs far more than the copy.
    const std::size_t sliceSize = std::size_t(image.width()) * image.height();
    // The 16-bit view takes the values as unsigned and in the machine's own byte order. Its
    // offsets count voxels, not bytes, so both branches below can use the same start position.
    const std::uint16_t* const wide = reinterpret_cast<const std::uint16_t*>(buffer);
    // One record for each worker, as the slice loop takes them; the copy keeps no state between
    // slices and ignores its record.
    std::vector<char> records(zorvWorkerPool::workerCount(std::max(workers, 1), image.depth()));
    zorvWorkerPool().forEachSlice(image.depth(), records, [&](char&, int slice) {
        int* const voxel = image.data(0, 0, slice);
        // Computed in size_t, so large volumes do not overflow an int. For 512 x 512 slices, slice
        // 3 starts at voxel 786432. Each slice writes its own range, so the threads need no
        // locking.
        const std::size_t first = sliceSize * slice;
        if (bitsAllocated == 8)
            std::copy(buffer + first, buffer + first + sliceSize, voxel);
        else
            std::copy(wide + first, wide + first + sliceSize, voxel);
    });
}

// With an explicit centre the centroids are not aligned, even when initCentered is set.
void RegistrationFramework::loadImages(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3],
                                       const double dirCosR[3][3], double cx, double cy, double cz,
                                       const unsigned char* bufferR, int bitsF, const std::uint16_t dimsF[3],
                                       const double spacingF[3], const double dirCosF[3][3],
                                       const unsigned char* bufferF, const std::vector<double>&)
{
    loadAligned(bitsR, dimsR, spacingR, dirCosR, bufferR, bitsF, dimsF, spacingF, dirCosF, bufferF);
    setTransformsCenter(cx, cy, cz);
    prepareLevels();
}

void RegistrationFramework::loadImages(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3],
                                       const double dirCosR[3][3], const unsigned char* bufferR, int bitsF,
                                       const std::uint16_t dimsF[3], const double spacingF[3],
                                       const double dirCosF[3][3], const unsigned char* bufferF)
{
    loadAligned(bitsR, dimsR, spacingR, dirCosR, bufferR, bitsF, dimsF, spacingF, dirCosF, bufferF);
    // Needs the loaded reference volume, whose size and spacing define the middle.
    setTransformsCenter();
    if (initCentered)
        alignCentroids();
    // Comes after the centroids, which are therefore measured on the aligned volumes before the
    // metric preprocesses them.
    prepareLevels();
}

void RegistrationFramework::loadAligned(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3],
                                        const double dirCosR[3][3], const unsigned char* bufferR, int bitsF,
                                        const std::uint16_t dimsF[3], const double spacingF[3],
                                        const double dirCosF[3][3], const unsigned char* bufferF)
{
    // The level images may share the volumes about to be replaced.
    referenceLevelImage.assign();
    floatingLevelImage.assign();
    loadDicom(referenceImage, bitsR, dimsR, spacingR, bufferR, maxThreads);
    loadDicom(floatingImage, bitsF, dimsF, spacingF, bufferF, maxThreads);
    if (verbose)
        zorvRegistrationLog().info() << "preprocessando...";
    // Stored in the delivered axis order first; applyFloatingPermutation then reorders both lists
    // to follow the image.
    floatingVoxelSize.assign(spacingF, spacingF + 3);
    floatingDimensions.assign(dimsF, dimsF + 3);
    applyFloatingPermutation(dirCosR, dirCosF);
    // Checked after the permutation, because x and y are reduced by the pyramid and z is not:
    // which delivered axis needs the larger size depends on where it ended up.
    checkVolumeSizes();
}

void RegistrationFramework::prepareLevels()
{
    // Runs before the level images are made, so that these are drawn from the volumes as the
    // preprocessing leaves them.
    metric->preprocessImages(referenceImage, floatingImage);
    generatePyramidLevel(0);
}

void RegistrationFramework::checkVolumeSizes() const
{
    // The floating factors set the number of levels for both volumes; a shorter reference list is
    // extended by levelFactor.
    const int levels = getLevelCount();
    checkAxisSizes("reference", referenceImage, 1.0, referenceLevelFactors, levels);
    checkAxisSizes("floating", floatingImage, floatingResample, floatingLevelFactors, levels);
}

// Stores the two strings that describe the alignment. Letter l of the permutation names the
// delivered axis that becomes axis l, and forwardIndexMatrix relies on the same reading.
void RegistrationFramework::getFloatingPermutation(const double dirCosR[3][3], const double dirCosF[3][3])
{
    const FloatingAxisAlignment alignment(dirCosR, dirCosF);
    floatingPermuteAxes = alignment.permutation();
    floatingFlipAxes = alignment.flips();
}

// Permutes first and mirrors second, so the flip letters name axes of the permuted volume.
// forwardIndexMatrix multiplies in the same order; changing one without the other would make the
// result matrices wrong.
void RegistrationFramework::applyFloatingPermutation(const double dirCosR[3][3], const double dirCosF[3][3])
{
    getFloatingPermutation(dirCosR, dirCosF);
    if (floatingPermuteAxes != "xyz") {
        if (verbose)
            zorvRegistrationLog().debug() << "floatingPermuteAxes = " << floatingPermuteAxes;
        // CImg expects all four axes, so the channel axis is appended in its place. With "zxy", a
        // 10 x 20 x 30 volume becomes 30 x 10 x 20.
        floatingImage.permute_axes((floatingPermuteAxes + "c").c_str());
        floatingDimensions = {double(floatingImage.width()), double(floatingImage.height()),
                              double(floatingImage.depth())};
        // A copy is needed because the loop overwrites the list it reads from. With "zxy", the new
        // x spacing is the delivered z spacing.
        const std::vector<double> delivered = floatingVoxelSize;
        for (int l = 0; l < 3; ++l)
            floatingVoxelSize[l] = delivered[axisIndex(floatingPermuteAxes[l])];
        setSpacing(floatingImage, floatingVoxelSize[0], floatingVoxelSize[1], floatingVoxelSize[2]);
    }
    if (!floatingFlipAxes.empty()) {
        if (verbose)
            zorvRegistrationLog().debug() << "floatingFlipAxes = " << floatingFlipAxes;
        // Mirroring reverses the voxel order along an axis but leaves sizes and spacing as they
        // are, so nothing else needs updating.
        for (const char axis : floatingFlipAxes)
            floatingImage.mirror(axis);
    }
}

// Converts the voxel position to physical units with the reference spacing, hence valid only after
// the reference volume is loaded. All levels get the same centre.
void RegistrationFramework::setTransformsCenter(double cx, double cy, double cz)
{
    const double* spacing = referenceImage.voxelSpacing;
    for (const auto& transform : transformPyramid)
        transform->setTransformCenter(cx * spacing[0], cy * spacing[1], cz * spacing[2]);
}

void RegistrationFramework::setTransformsCenter()
{
    // Voxel indices run from 0 to size - 1, so the middle of 256 voxels is 127.5, between two
    // voxel centres.
    setTransformsCenter((referenceImage.width() - 1) / 2.0, (referenceImage.height() - 1) / 2.0,
                        (referenceImage.depth() - 1) / 2.0);
}

void RegistrationFramework::downsampleImage(const CImg<int>& source, CImg<int>& target, int factor)
{
    // Ends any sharing first: an assignment to a shared image would write
    // into the volume it shares.
    target.assign();
    if (factor == 1) {
        // The final true makes the target share the source's memory, so the source has to stay
        // allocated and unmoved while the level is in use.
        target.assign(source.data(), source.width(), source.height(), source.depth(), source.spectrum(), true);
        setSpacing(target, source.voxelSpacing[0], source.voxelSpacing[1], source.voxelSpacing[2]);
        return;
    }
    // Integer division drops the remainder: 513 columns at factor 2 give 256.
    const int width = source.width() / factor;
    const int height = source.height() / factor;
    // Nearest-neighbour (type 1), no boundary: every slice is kept.
    target = source.get_resize(width, height, source.depth(), 1, 1, 0);
    // Keeps the distance between the first and last voxel centres: 512 columns of 0.5 reduced to
    // 256 get a spacing of 511 * 0.5 / 255, about 1.002 rather than 1. The divisors are why a
    // reduced axis needs at least two voxels.
    setSpacing(target, (source.width() - 1) * source.voxelSpacing[0] / (width - 1),
               (source.height() - 1) * source.voxelSpacing[1] / (height - 1), source.voxelSpacing[2]);
}

void RegistrationFramework::generatePyramidLevel(int level)
{
    downsampleImage(referenceImage, referenceLevelImage, levelFactor(referenceLevelFactors, level));
    downsampleImage(floatingImage, floatingLevelImage, levelFactor(floatingLevelFactors, level));
    metric->prepareLevel(referenceLevelImage, floatingLevelImage);
    // Remembered so that run does not build a level twice.
    preparedLevel = level;
}

void RegistrationFramework::run(std::vector<double>& preAlign)
{
    const std::size_t levels = floatingLevelFactors.size();
    try {
        for (std::size_t level = 0; level < levels; ++level) {
            if (verbose)
                zorvRegistrationLog().info() << ">>>>> iniciando nivel " << level + 1 << " <<<<<";
            // Each level takes its own transform as long as there is one; further levels go on
            // refining the last. With three levels and two transforms, level 2 continues with the
            // transform of level 1. Transforms beyond the number of levels are not run.
            if (level < transformPyramid.size()) {
                Transform* next = transformPyramid[level].get();
                // Carries the result of the previous level over as the start of this one, so it
                // must come before getParameters is read for the optimizer.
                if (level > 0)
                    next->inheritParameters(transformPyramid[level - 1].get());
                currentTransform = next;
            } else {
                currentTransform = transformPyramid.back().get();
            }
            currentTransform->setPreAlignParameters(preAlign);
            // Level 0 was made at load.
            if (static_cast<int>(level) != preparedLevel)
                generatePyramidLevel(static_cast<int>(level));
            optimizer->updateLevel(static_cast<int>(level));
            // The optimizer evaluates this object as its objective, so costFunction runs many
            // steps of the work from inside this call.
            optimizer->optimize(*this, currentTransform->getParameters());
            if (verbose)
                logDump([this](std::ostream& out) { optimizer->printResult(out); });
        }
        // Inside the try block, so a cancelled run does not report 100 percent, and a cancellation
        // raised by this last report is caught as well.
        if (observer) {
            observer->progress = 100;
            observer->onProgressUpdate();
        }
    } catch (const RegistrationAbortException&) {
        // Cancelled: the transform of the last evaluation stands as the result.
    }
    // Everything from here on also happens after a cancellation, with currentTransform as it then
    // stands. Other exceptions leave run before these steps.
    if (verbose)
        logDump([this](std::ostream& out) { currentTransform->printParameters(out); });
    if (saveHistoryOption)
        saveParameterHistory();
    if (fuseImagesOption)
        fuseImages();
    if (saveLogOption)
        saveLog();
    if (saveOutputOption)
        saveOutput();
}

// One evaluation: set the parameters, measure, record, then report. The order matters, since the
// metric reads currentTransform and the progress is read after the iteration has been recorded.
double RegistrationFramework::costFunction(int n, double* x)
{
    std::vector<double> parameters(x, x + n);
    updateParameters(parameters);
    const double value = calculateMetric();
    updateIteration(parameters, value);
    if (observer) {
        // Both matrices are refreshed before the callback, so the listener sees the transform that
        // was just evaluated.
        getTransformMatrix(observer->forwardMatrix);
        getTransformInverseMatrix(observer->inverseMatrix);
        observer->progress = optimizer->progressPercentage();
        observer->onProgressUpdate();
    }
    // The optimizer minimises while a larger metric value means a better match, hence the sign.
    // The recorded iteration keeps the value unnegated.
    return -value;
}

void RegistrationFramework::updateParameters(std::vector<double>& parameters)
{
    currentTransform->setParameters(parameters);
}

// Measures on the images of the current level, not on the full volumes, so generatePyramidLevel
// must have run.
double RegistrationFramework::calculateMetric()
{
    return metric->calculate(referenceLevelImage, floatingLevelImage, *currentTransform);
}

void RegistrationFramework::updateIteration(std::vector<double>& parameters, double value)
{
    optimizer->updateIteration(parameters, value);
}

void RegistrationFramework::saveParameterHistory()
{
    optimizer->saveParameterHistory();
}

void RegistrationFramework::fuseImages()
{
    metric->fuseImages();
}

// M = Sr^-1 T Sf F P: delivered floating index, permuted, mirrored, to
// physical floating coordinates, through the transform, to reference indices.
void RegistrationFramework::forwardIndexMatrix(CImg<double>& matrix) const
{
    CImg<double> permutation(4, 4, 1, 1, 0.0);
    at(permutation, 3, 3) = 1.0;
    // Row l picks the delivered axis that became axis l. With "zxy", a delivered index (i, j, k)
    // turns into (k, i, j).
    for (int l = 0; l < 3; ++l)
        at(permutation, l, axisIndex(floatingPermuteAxes[l])) = 1.0;

    CImg<double> flip = diagonal(1.0, 1.0, 1.0);
    for (const char letter : floatingFlipAxes) {
        const int axis = axisIndex(letter);
        at(flip, axis, axis) = -1.0;
        // Mirrors an index as size - 1 - i: along 10 voxels, 0 becomes 9 and 9 becomes 0. The
        // dimensions are those after the permutation, matching the flip letters.
        at(flip, axis, 3) = floatingDimensions[axis] - 1.0;
    }

    const CImg<double> floatingScale = diagonal(floatingVoxelSize[0], floatingVoxelSize[1], floatingVoxelSize[2]);

    std::vector<double> values;
    // Expects the full 4 x 4 matrix as 16 values, row by row, acting on physical coordinates.
    currentTransform->getInternalParameters(values);
    CImg<double> transform(4, 4, 1, 1, 0.0);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            at(transform, row, column) = values[4 * row + column];

    const double* spacing = referenceImage.voxelSpacing;
    const CImg<double> referenceScale = diagonal(spacing[0], spacing[1], spacing[2]);
    // Applied from right to left. With an identity transform, no permutation or flip, floating
    // spacing 2 and reference spacing 1, floating index 3 goes to position 6 and reference index
    // 6.
    matrix = referenceScale.get_invert(true) * transform * floatingScale * flip * permutation;
}

void RegistrationFramework::getTransformMatrix(double out[4][4]) const
{
    CImg<double> matrix;
    forwardIndexMatrix(matrix);
    copyOut(matrix, out);
}

// Inverts the complete index matrix, so permutation, flips and both spacings are undone together
// with the transform.
void RegistrationFramework::getTransformInverseMatrix(double out[4][4]) const
{
    CImg<double> matrix;
    forwardIndexMatrix(matrix);
    copyOut(matrix.get_invert(true), out);
}

void RegistrationFramework::writeSummary(std::ostream& out) const
{
    currentTransform->printParameters(out);
    out << "floatingPermuteAxes = '" << floatingPermuteAxes << "'; floatingFlipAxes = '" << floatingFlipAxes << "';"
        << std::endl;
}

// Replaces the file of an earlier run, unlike saveLog. A file that cannot be opened gives a
// warning and no exception, so the registration result remains usable.
void RegistrationFramework::saveOutput()
{
    std::ofstream out(outputFileName, std::ios::out | std::ios::trunc);
    if (!out) {
        zorvRegistrationLog().warning() << "nao foi possivel escrever " << outputFileName;
        return;
    }
    writeSummary(out);
    double matrix[4][4];
    getTransformMatrix(matrix);
    // Written on one line with commas between columns and semicolons between rows, in the form [a,
    // b, c, d; e, ...];
    out << "M_fwd = [";
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            out << matrix[row][column] << (column < 3 ? ", " : "");
        out << (row < 3 ? "; " : "];");
    }
    out << std::endl;
    optimizer->printResult(out);
    metric->printResult(out);
}

// Appends, so the summaries of successive runs collect in one file.
void RegistrationFramework::saveLog()
{
    std::ofstream out(logFileName, std::ios::out | std::ios::app);
    if (!out) {
        zorvRegistrationLog().warning() << "nao foi possivel escrever " << logFileName;
        return;
    }
    writeSummary(out);
    optimizer->printResult(out);
}

void RegistrationFramework::calculateCentroid(const CImg<int>& image, double& cx, double& cy, double& cz) const
{
    long long total = 0;
    cimg_forXYZ(image, x, y, z)
    {
        const int value = image(x, y, z);
        total += value;
        if (value != 0) {
            cx += x;
            cy += y;
            cz += z;
        }
    }
    zorvRegistrationLog().debug() << "total_pixels = " << total;
    cx /= total;
    cy /= total;
    cz /= total;
}

// The unweighted mean position of all voxels that reach a fraction of the maximum: with a maximum
// of 1000 and a fraction of 0.2, each voxel of 200 or more counts once, however bright. For values
// of zero and above and a fraction up to 1, the brightest voxel itself qualifies, so count is not
// zero. An image of zeros has threshold 0 and yields its middle.
void RegistrationFramework::calculateCentroid(const CImg<int>& image, double fraction, double& cx, double& cy,
                                              double& cz) const
{
    const int threshold = static_cast<int>(std::lround(image.max() * fraction));
    zorvRegistrationLog().debug() << "Threshold: " << threshold;
    double sums[3] = {0.0, 0.0, 0.0};
    long long count = 0;
    cimg_forXYZ(image, x, y, z)
    {
        if (image(x, y, z) >= threshold) {
            sums[0] += x;
            sums[1] += y;
            sums[2] += z;
            ++count;
        }
    }
    cx = sums[0] / count;
    cy = sums[1] / count;
    cz = sums[2] / count;
}

namespace {

// Supplies the closing parenthesis; the label brings the opening one.
void logCentroid(const char* label, double x, double y, double z)
{
    zorvRegistrationLog().debug() << label << x << "," << y << "," << z << ")";
}

} // namespace

// Goes through currentTransform, which is the first level's transform between init and run; later
// levels get the shift by inheritance. The floating centroid is measured on the permuted and
// mirrored volume, the form the transforms act on.
void RegistrationFramework::alignCentroids()
{
    calculateCentroid(referenceImage, 0.2, r_cx, r_cy, r_cz);
    calculateCentroid(floatingImage, 0.2, f_cx, f_cy, f_cz);
    logCentroid("Reference Centroid: (", r_cx, r_cy, r_cz);
    logCentroid("Floating Centroid: (", f_cx, f_cy, f_cz);
    const double* rs = referenceImage.voxelSpacing;
    const double* fs = floatingImage.voxelSpacing;
    // The centroids turn from voxel positions into physical ones here, because the two volumes may
    // differ in spacing. A reference centroid at 100 with spacing 0.5 and a floating one at 30
    // with spacing 1 give 50 - 30 = 20 as the translation.
    r_cx *= rs[0];
    r_cy *= rs[1];
    r_cz *= rs[2];
    f_cx *= fs[0];
    f_cy *= fs[1];
    f_cz *= fs[2];
    currentTransform->setInitialTranslation(r_cx - f_cx, r_cy - f_cy, r_cz - f_cz);
    logCentroid("Physical Reference Centroid: (", r_cx, r_cy, r_cz);
    logCentroid("Physical Floating Centroid: (", f_cx, f_cy, f_cz);
}

// In physical units, not voxels; zeros as long as alignCentroids has not run. The same holds for
// the floating centroid.
void RegistrationFramework::getReferenceCentroid(double& cx, double& cy, double& cz) const
{
    cx = r_cx;
    cy = r_cy;
    cz = r_cz;
}

void RegistrationFramework::getFloatingCentroid(double& cx, double& cy, double& cz) const
{
    cx = f_cx;
    cy = f_cy;
    cz = f_cz;
}

// The copy follows CImg's memory order, x fastest, so bin (x, y) is at y * width + x. The array
// comes from new[] and has to be released with delete[].
int* RegistrationFramework::getJointHistogram(int& width, int& height) const
{
    const CImg<double>& histogram = metric->getInternalParameter();
    width = histogram.width();
    height = histogram.height();
    int* data = new int[histogram.size()];
    for (std::size_t i = 0; i < histogram.size(); ++i)
        data[i] = static_cast<int>(histogram[i]);
    return data;
}
