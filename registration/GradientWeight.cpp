/*
 * Computes gradient volumes for both images and turns a pair of sampled gradients into one weight.
 * The configuration and each image's voxelSpacing must be set before calculateGradients, which
 * stores the results that calculateWeight later reads; without them the weight is 0. The Gaussian
 * route builds nine short kernels and runs them as separable passes shared among workers, x and y
 * first, then z. Kernel shape carries the axis from the builders to the convolution.
 */
#include "GradientWeight.h"

#include "RegistrationConfig.h"
#include "zorvWorkerPool.h"

#include <algorithm>
#include <cmath>

namespace {

// A 1D kernel of n taps laid along the given axis.
CImg<double> axisKernel(char axis, int n)
{
    // The long dimension marks the axis; convolveSlice recovers it from the shape alone.
    switch (axis) {
    case 'y':
        return CImg<double>(1, n, 1, 1, 0.0);
    case 'z':
        return CImg<double>(1, 1, n, 1, 0.0);
    default:
        return CImg<double>(n, 1, 1, 1, 0.0);
    }
}

void normaliseByAbsoluteSum(CImg<double>& kernel)
{
    // Absolute values are needed because the taps of a derivative kernel cancel in a plain sum. An
    // all-zero kernel, such as a one-tap derivative, is left as it is.
    double sum = 0.0;
    cimg_for(kernel, tap, double) sum += std::fabs(*tap);
    if (sum > 0.0)
        kernel /= sum;
}

// Distance of tap j from the centre of an n-tap kernel, in physical units.
double tapOffset(int j, int n, double spacing)
{
    // Five taps at spacing 1.5 lie at -3, -1.5, 0, 1.5 and 3. With an even n the centre falls
    // between two taps.
    return (j - (n - 1) / 2.0) * spacing;
}

} // namespace

GradientWeight::GradientWeight()
    : referenceGradient(3), floatingGradient(3), enabled(true), sigma(3.0), gradientType(Gaussian), maxThreads(12)
{
}

void GradientWeight::parseConfig(const RegistrationConfig& config)
{
    sigma = config.gaussianSigma();
    maxThreads = config.maxThreads();
    const std::string& type = config.gradientType();
    // A name that matches none of the three keeps the current type.
    if (type == "central differences")
        gradientType = CentralDifferences;
    else if (type == "deriche")
        gradientType = Deriche;
    else if (type == "gaussian")
        gradientType = Gaussian;
}

void GradientWeight::enable()
{
    // Only the flag changes: gradients skipped while disabled are not made up for until
    // calculateGradients runs again.
    enabled = true;
}

void GradientWeight::disable()
{
    enabled = false;
}

void GradientWeight::calculateGradients(CImg<int>& reference, CImg<int>& floating)
{
    if (!enabled)
        return;
    floatingGradient = calculateGradient(floating, gradientType);
    // Copied after the assignment, since CImg's own operations do not carry the spacing. Only
    // component 0 receives it, and the weight methods read it from there.
    std::copy(floating.voxelSpacing, floating.voxelSpacing + 3, floatingGradient[0].voxelSpacing);
    referenceGradient = calculateGradient(reference, gradientType);
    std::copy(reference.voxelSpacing, reference.voxelSpacing + 3, referenceGradient[0].voxelSpacing);
}

CImgList<double> GradientWeight::calculateGradient(const CImg<int>& image, GradientType kind) const
{
    switch (kind) {
    case CentralDifferences:
        return centralDifferences(image);
    case Deriche:
        return dericheGradient(image);
    default:
        return gaussianGradientComponents(image);
    }
}

CImgList<double> GradientWeight::centralDifferences(const CImg<int>& image) const
{
    CImgList<double> gradient(3, image.width(), image.height(), image.depth(), 1, 0.0);
    const int last[3] = {image.width() - 1, image.height() - 1, image.depth() - 1};
    cimg_forXYZ(image, x, y, z)
    {
        const int p[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis) {
            int next[3] = {x, y, z};
            int previous[3] = {x, y, z};
            // Clamping keeps the reads inside the image; along an axis of one voxel both
            // neighbours coincide and the result is 0.
            next[axis] = std::min(p[axis] + 1, last[axis]);
            previous[axis] = std::max(p[axis] - 1, 0);
            const double difference =
                static_cast<double>(image(next[0], next[1], next[2])) - image(previous[0], previous[1], previous[2]);
            // Neighbours 10 and 18 at spacing 2 give 8 * 0.5 / 2 = 2 per physical unit.
            gradient[axis](x, y, z) = difference * 0.5 / image.voxelSpacing[axis];
        }
    }
    return gradient;
}

CImgList<double> GradientWeight::dericheGradient(const CImg<int>& image) const
{
    static const char axes[3] = {'x', 'y', 'z'};
    CImgList<double> gradient(3);
    for (int axis = 0; axis < 3; ++axis) {
        // The filter works in voxels: sigma 3 at spacing 1.5 becomes 2. Each axis has its own
        // scale, so smoothing stays even in physical space.
        const float scale = static_cast<float>(sigma / image.voxelSpacing[axis]);
        gradient[axis] = image.get_deriche(scale, 1, axes[axis], 1);
    }
    return gradient;
}

CImgList<double> GradientWeight::gaussianGradientComponents(const CImg<int>& image) const
{
    const int taps = 5;
    Kernels kernels;
    static const char axes[3] = {'x', 'y', 'z'};
    for (int component = 0; component < 3; ++component)
        for (int axis = 0; axis < 3; ++axis) {
            const double spacing = image.voxelSpacing[axis];
            // Each component differentiates along its own axis and smooths along the other two.
            kernels.taps[component][axis] = axis == component ? gaussianGradient1D(spacing, axes[axis], sigma, taps)
                                                              : gaussian1D(spacing, axes[axis], sigma, taps);
        }

    // Each voxel of a pass is one sum of its own, so the slices can be shared
    // out in any way: the x and y passes stay within a slice, the z pass
    // reads the slices around its own once the others are done.
    CImgList<double> gradient(3, image.width(), image.height(), image.depth(), 1, 0.0);
    // Integer storage, so the y pass loses its fractions before the z pass as well.
    CImgList<int> inPlane(3, image.width(), image.height(), image.depth(), 1);
    const int depth = image.depth();
    // At least one worker is requested even if the configured limit is zero or negative.
    std::vector<ThreadParameters> records(zorvWorkerPool::workerCount(std::max(maxThreads, 1), depth));
    zorvWorkerPool workers;
    workers.forEachSlice(depth, records, [&](ThreadParameters& record, int slice) {
        threadEntryPoint(image, kernels, slice, record, inPlane);
    });
    // Starts only after every in-plane slice is written, because the five z taps reach two slices
    // to either side.
    workers.forEachSlice(depth, records, [&](ThreadParameters&, int slice) {
        for (int component = 0; component < 3; ++component)
            convolveSlice(inPlane[component], kernels.taps[component][2], slice, gradient[component]);
    });
    return gradient;
}

void GradientWeight::threadEntryPoint(const CImg<int>& volume, const Kernels& kernels, int slice,
                                      ThreadParameters& record, CImgList<int>& inPlane) const
{
    // The x and y passes lose their fractions: each is truncated toward zero
    // before the next pass.
    record.slice = volume.get_slice(slice);
    // The slice has depth 1, so both passes address it as z = 0. The buffers keep their size
    // between components and slices, so a worker reuses them. Only plane slice of inPlane is
    // written, which keeps workers apart.
    for (int component = 0; component < 3; ++component) {
        convolveSlice(record.slice, kernels.taps[component][0], 0, record.pass);
        record.truncated = record.pass;
        convolveSlice(record.truncated, kernels.taps[component][1], 0, record.pass);
        CImg<int>& out = inPlane[component];
        cimg_forXY(record.pass, x, y) out(x, y, slice) = static_cast<int>(record.pass(x, y));
    }
}

bool GradientWeight::sampleGradient(const CImgList<float>& gradient, double x, double y, double z, double (&g)[3])
{
    // Checked here because _linear_atXYZ does not test for an empty image itself.
    if (gradient.size() < 3 || gradient[0].is_empty() || gradient[1].is_empty() || gradient[2].is_empty())
        return false;
    const double* spacing = gradient[0].voxelSpacing;
    // Physical position to fractional voxel index; positions beyond the volume read its border.
    const float u = static_cast<float>(x / spacing[0]);
    const float v = static_cast<float>(y / spacing[1]);
    const float w = static_cast<float>(z / spacing[2]);
    for (int i = 0; i < 3; ++i)
        g[i] = gradient[i]._linear_atXYZ(u, v, w);
    return true;
}

double GradientWeight::weightOf(const double (&gR)[3], const double (&gF)[3])
{
    const double normR = std::sqrt(gR[0] * gR[0] + gR[1] * gR[1] + gR[2] * gR[2]);
    const double normF = std::sqrt(gF[0] * gF[0] + gF[1] * gF[1] + gF[2] * gF[2]);
    // Directions of nearly vanishing gradients mean nothing, and the division below needs non-zero
    // norms.
    if (normR < 1e-5 || normF < 1e-5)
        return 0.0;
    const double cosine = (gR[0] * gF[0] + gR[1] * gF[1] + gR[2] * gF[2]) / normR / normF;
    // The weaker edge limits the weight, and squaring drops the sign, so reversed contrast counts
    // equally. Example: (3,4,0) and (2,0,0) have norms 5 and 2 and cosine 0.6, giving 2 * 0.36 =
    // 0.72.
    return std::min(normR, normF) * cosine * cosine;
}

double GradientWeight::calculateWeight(double fx, double fy, double fz, double rx, double ry, double rz) const
{
    if (!enabled)
        return 0.0;
    double gR[3], gF[3];
    if (!sampleGradient(referenceGradient, rx, ry, rz, gR) || !sampleGradient(floatingGradient, fx, fy, fz, gF))
        return 0.0;
    return weightOf(gR, gF);
}

double GradientWeight::calculateWeight(double fx, double fy, double fz, double rx, double ry, double rz,
                                       const std::vector<double>& cornerWeights) const
{
    if (!enabled)
        return 0.0;
    // Reference first in both arrays, so g[0] belongs to the reference when weightOf is called.
    const CImgList<float>* lists[2] = {&referenceGradient, &floatingGradient};
    const double positions[2][3] = {{rx, ry, rz}, {fx, fy, fz}};
    double g[2][3];
    for (int l = 0; l < 2; ++l) {
        const CImgList<float>& gradient = *lists[l];
        if (gradient.size() < 3 || gradient[0].is_empty())
            return 0.0;
        const double* spacing = gradient[0].voxelSpacing;
        // Floor rather than a plain cast, which would move -0.3 into cell 0 instead of cell -1.
        const int x = static_cast<int>(std::floor(positions[l][0] / spacing[0]));
        const int y = static_cast<int>(std::floor(positions[l][1] / spacing[1]));
        const int z = static_cast<int>(std::floor(positions[l][2] / spacing[2]));
        for (int i = 0; i < 3; ++i)
            g[l][i] = interpolateGivenWeights(gradient[i], x, y, z, cornerWeights);
    }
    return weightOf(g[0], g[1]);
}

double GradientWeight::interpolateGivenWeights(const CImg<float>& image, int x, int y, int z,
                                               const std::vector<double>& weights) const
{
    if (image.is_empty())
        return 0.0;
    // Corners in the order of the partial-volume histogram; those beyond the
    // image read its border.
    static const int corners[8][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                      {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    // Weights are used as given, without normalising. In this order z varies fastest: weight 1
    // belongs to the +z neighbour, weight 4 to the +x one. Corners without a weight add nothing.
    double sum = 0.0;
    const std::size_t count = std::min<std::size_t>(8, weights.size());
    for (std::size_t i = 0; i < count; ++i)
        sum += image._atXYZ(x + corners[i][0], y + corners[i][1], z + corners[i][2]) * weights[i];
    return sum;
}

CImg<double> GradientWeight::gaussian1D(double spacing, char axis, double sigma, int n) const
{
    CImg<double> kernel = axisKernel(axis, n);
    for (int j = 0; j < n; ++j) {
        const double t = tapOffset(j, n, spacing);
        // The constant factor of the Gaussian is left out, as the normalisation would cancel it.
        kernel[j] = std::exp(-t * t / (2.0 * sigma * sigma));
    }
    normaliseByAbsoluteSum(kernel);
    return kernel;
}

CImg<double> GradientWeight::gaussianGradient1D(double spacing, char axis, double sigma, int n) const
{
    CImg<double> kernel = axisKernel(axis, n);
    for (int j = 0; j < n; ++j) {
        const double t = tapOffset(j, n, spacing);
        // Taps before the centre are positive and those after it negative. The convolution
        // reverses the kernel, so the voxel at +1 meets tap 1 of 5, a positive one, and rising
        // intensity gives a positive response.
        kernel[j] = -t * std::exp(-t * t / (2.0 * sigma * sigma)) / (sigma * sigma);
    }
    normaliseByAbsoluteSum(kernel);
    return kernel;
}

CImg<double> GradientWeight::gaussianGradient(const CImg<int>& image, char axis, double sigma, int n) const
{
    // The full n x n x n counterpart of the separable kernels; an axis letter other than y or z
    // means x.
    CImg<double> kernel(n, n, n, 1, 0.0);
    cimg_forXYZ(kernel, i, j, k)
    {
        const double tx = tapOffset(i, n, image.voxelSpacing[0]);
        const double ty = tapOffset(j, n, image.voxelSpacing[1]);
        const double tz = tapOffset(k, n, image.voxelSpacing[2]);
        const double ta = axis == 'y' ? ty : (axis == 'z' ? tz : tx);
        kernel(i, j, k) = -ta / (sigma * sigma) * std::exp(-(tx * tx + ty * ty + tz * tz) / (2.0 * sigma * sigma));
    }
    normaliseByAbsoluteSum(kernel);
    return kernel;
}

void GradientWeight::convolveSlice(const CImg<int>& image, const CImg<double>& kernel, int z, CImg<double>& out) const
{
    // A kernel of a single tap counts as a z kernel, which then merely scales the voxel.
    const char axis = kernel.width() >= 2 ? 'x' : (kernel.height() < 2 ? 'z' : 'y');
    const int taps = axis == 'x' ? kernel.width() : (axis == 'y' ? kernel.height() : kernel.depth());
    const int half = taps / 2;
    const int step[3] = {axis == 'x', axis == 'y', axis == 'z'};
    const int size[3] = {image.width(), image.height(), image.depth()};
    // Leaves a matching buffer alone. Workers that share one output must pass it already sized,
    // since reallocating would discard slices written by others.
    if (!out.is_sameXYZ(image) || out.spectrum() != 1)
        out.assign(image.width(), image.height(), image.depth(), 1);
    // out(p) = sum over m of image(p + m) kernel[half - m]: a true
    // convolution centred on tap half; the terms beyond the volume are 0.
    cimg_forXY(image, x, y)
    {
        const int p[3] = {x, y, z};
        double sum = 0.0;
        // The range uses every tap once, also for even counts: 5 taps run from -2 to 2, 4 taps
        // from -1 to 2, with the index half - m falling to 0.
        for (int m = half - (taps - 1); m <= half; ++m) {
            const int q[3] = {p[0] + m * step[0], p[1] + m * step[1], p[2] + m * step[2]};
            if (q[0] < 0 || q[0] >= size[0] || q[1] < 0 || q[1] >= size[1] || q[2] < 0 || q[2] >= size[2])
                continue;
            sum += static_cast<double>(image(q[0], q[1], q[2])) * kernel[half - m];
        }
        out(x, y, z) = sum;
    }
}

void GradientWeight::convolve3dsep1d(const CImg<int>& image, const CImg<double>& kernel, CImg<double>& out) const
{
    // Sized once before the loop, so the slices gather in one buffer.
    if (!out.is_sameXYZ(image) || out.spectrum() != 1)
        out.assign(image.width(), image.height(), image.depth(), 1);
    for (int z = 0; z < image.depth(); ++z)
        convolveSlice(image, kernel, z, out);
}

void GradientWeight::convolve3dsep(const CImg<int>& image, const CImg<double>& kx, const CImg<double>& ky,
                                   const CImg<double>& kz, CImg<double>& out) const
{
    // The x and y passes lose their fractions: each is truncated toward zero
    // before the next pass; the z pass stays in double precision.
    convolve3dsep1d(image, kx, out);
    // The conversion to int does the truncation: -1.7 becomes -1.
    CImg<int> truncated(out);
    CImg<double> pass(image.width(), image.height(), image.depth(), 1);
    convolve3dsep1d(truncated, ky, pass);
    truncated = pass;
    convolve3dsep1d(truncated, kz, out);
}

void GradientWeight::padimg(CImg<double>& image, int a, int b, int c) const
{
    // Margins are added on both sides: width 10 with a = 2 becomes 14.
    const int width = image.width() + 2 * a;
    const int height = image.height() + 2 * b;
    const int depth = image.depth() + 2 * c;
    if (width == image.width() && height == image.height() && depth == image.depth())
        return;
    // There is nothing to centre, so the result is zeros of the padded size.
    if (image.is_empty()) {
        image.assign(width, height, depth, 1, 0.0);
        return;
    }
    // Interpolation 0 keeps the voxel values, boundary 0 fills the margin with zeros, and the 0.5
    // factors centre the old content.
    image.resize(width, height, depth, 1, 0, 0, 0.5f, 0.5f, 0.5f);
}
