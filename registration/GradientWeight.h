#ifndef ZORV_REGISTRATION_GRADIENTWEIGHT_H
#define ZORV_REGISTRATION_GRADIENTWEIGHT_H

#include "Metric.h"

#include <vector>

class zorvWorkerPool;

// Optional weighting of the mutual-information metrics by the agreement of
// both volumes' gradients: large where both have strong, parallel or
// antiparallel edges. The gradients of the full-resolution volumes are
// computed once per run; the metric workers then only read them.
class GradientWeight {
public:
    enum GradientType { CentralDifferences = 0, Deriche = 1, Gaussian = 2 };

    // The Gaussian gradient's three components, each a separable
    // convolution: kernels[component][axis].
    struct Kernels {
        CImg<double> taps[3][3];
    };
    // One worker's slice buffers for the in-plane passes.
    struct ThreadParameters {
        CImg<int> slice;
        CImg<double> pass;
        CImg<int> truncated;
    };

    GradientWeight();

    void parseConfig(const RegistrationConfig& config);
    void enable();
    void disable();
    bool isEnabled() const { return enabled; }

    void calculateGradients(CImg<int>& reference, CImg<int>& floating);
    CImgList<double> calculateGradient(const CImg<int>& image, GradientType kind) const;

    // Weight of one sample from the physical position of the floating voxel
    // and the physical position the transform gives it in the reference.
    double calculateWeight(double fx, double fy, double fz, double rx, double ry, double rz) const;
    // The same with the gradients taken at the corners of the sample's cell.
    double calculateWeight(double fx, double fy, double fz, double rx, double ry, double rz,
                           const std::vector<double>& cornerWeights) const;
    double interpolateGivenWeights(const CImg<float>& image, int x, int y, int z,
                                   const std::vector<double>& weights) const;

    CImg<double> gaussian1D(double spacing, char axis, double sigma, int n) const;
    CImg<double> gaussianGradient1D(double spacing, char axis, double sigma, int n) const;
    CImg<double> gaussianGradient(const CImg<int>& image, char axis, double sigma, int n) const;

    void convolve3dsep1d(const CImg<int>& image, const CImg<double>& kernel, CImg<double>& out) const;
    // Slice z of the convolution of image with a kernel along its axis (zero
    // beyond the volume) into out, which has the image's size.
    void convolveSlice(const CImg<int>& image, const CImg<double>& kernel, int z, CImg<double>& out) const;
    void convolve3dsep(const CImg<int>& image, const CImg<double>& kx, const CImg<double>& ky, const CImg<double>& kz,
                       CImg<double>& out) const;
    void padimg(CImg<double>& image, int a, int b, int c) const;

    // The x and y passes of every component over one slice of the volume,
    // into that slice of inPlane.
    void threadEntryPoint(const CImg<int>& volume, const Kernels& kernels, int slice, ThreadParameters& record,
                          CImgList<int>& inPlane) const;

    const CImgList<float>& getReferenceGradient() const { return referenceGradient; }
    const CImgList<float>& getFloatingGradient() const { return floatingGradient; }
    double getSigma() const { return sigma; }
    GradientType getGradientType() const { return gradientType; }

private:
    CImgList<double> centralDifferences(const CImg<int>& image) const;
    CImgList<double> dericheGradient(const CImg<int>& image) const;
    CImgList<double> gaussianGradientComponents(const CImg<int>& image) const;
    static bool sampleGradient(const CImgList<float>& gradient, double x, double y, double z, double (&g)[3]);
    static double weightOf(const double (&gR)[3], const double (&gF)[3]);

    CImgList<float> referenceGradient;
    CImgList<float> floatingGradient;
    bool enabled;
    double sigma;
    GradientType gradientType;
    int maxThreads;
};

#endif
