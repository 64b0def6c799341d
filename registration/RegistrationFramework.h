#ifndef ZORV_REGISTRATION_REGISTRATIONFRAMEWORK_H
#define ZORV_REGISTRATION_REGISTRATIONFRAMEWORK_H

#include "OptimizerObjective.h"

#include <CImg.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Metric;
class Optimizer;
class RegistrationConfig;
class RegistrationListener;
class Transform;

// One rigid registration of a floating volume onto a reference volume over a
// pyramid of resolution levels. Built from the options, loaded once, run once:
// every level optimises its own transform class, starting from where the
// level before ended, and the result is read as voxel-index matrices.
//
// The floating volume is permuted and mirrored at load so that its axes run
// along the reference axes; the transforms act on it in that form, and the
// result matrices take floating indices as delivered.
class RegistrationFramework : public OptimizerObjective {
public:
    RegistrationFramework();
    explicit RegistrationFramework(const RegistrationConfig& config);
    ~RegistrationFramework() override;

    RegistrationFramework(const RegistrationFramework&) = delete;
    RegistrationFramework& operator=(const RegistrationFramework&) = delete;

    void init(const RegistrationConfig& config);
    void parseConfig(const RegistrationConfig& config);

    // Loads both volumes from voxel buffers (8 or 16 bits per voxel, x
    // fastest), aligns the floating axes and prepares level 0. (cx, cy, cz)
    // is the rotation centre as a reference voxel position. Throws
    // std::runtime_error when a volume is too small for the pyramid and the
    // metric's resampling; preAlign is not read here.
    void loadImages(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3], const double dirCosR[3][3],
                    double cx, double cy, double cz, const unsigned char* bufferR, int bitsF,
                    const std::uint16_t dimsF[3], const double spacingF[3], const double dirCosF[3][3],
                    const unsigned char* bufferF, const std::vector<double>& preAlign);
    // The same, rotating about the middle of the reference volume and, with
    // the option initCentered, starting from coinciding centroids.
    void loadImages(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3], const double dirCosR[3][3],
                    const unsigned char* bufferR, int bitsF, const std::uint16_t dimsF[3], const double spacingF[3],
                    const double dirCosF[3][3], const unsigned char* bufferF);
    // A voxel buffer of 8 or 16 bits as an int image, converted on at most
    // the given number of threads; other widths give an image of zeros.
    static void loadDicom(cimg_library::CImg<int>& image, int bitsAllocated, const std::uint16_t dims[3],
                          const double spacing[3], const unsigned char* buffer, int workers = 1);

    void getFloatingPermutation(const double dirCosR[3][3], const double dirCosF[3][3]);
    void applyFloatingPermutation(const double dirCosR[3][3], const double dirCosF[3][3]);

    // Rotation centre of every transform: a reference voxel position, or the
    // middle of the reference volume.
    void setTransformsCenter(double cx, double cy, double cz);
    void setTransformsCenter();

    // Keeps every slice and every factor-th row and column; at factor 1 the
    // target shares the source's voxels (a level is only read) until the
    // next call for it.
    static void downsampleImage(const cimg_library::CImg<int>& source, cimg_library::CImg<int>& target, int factor);
    void generatePyramidLevel(int level);

    // Runs every level; preAlign holds the pre-alignment matrix, 16 values
    // row by row. A cancellation from the listener ends the levels early and
    // the run then finishes with the transform reached.
    void run(std::vector<double>& preAlign);
    // The objective the optimizer minimises: minus the metric for the n
    // parameters at x, reported to the listener.
    double costFunction(int n, double* x);
    double operator()(int n, double* x) override { return costFunction(n, x); }
    void updateParameters(std::vector<double>& parameters) override;
    double calculateMetric();
    void updateIteration(std::vector<double>& parameters, double value);
    void setObserver(RegistrationListener* listener) { observer = listener; }
    void saveParameterHistory();
    void fuseImages();

    // The current transform from floating voxel indices as delivered to
    // reference voxel indices, and back; row by row.
    void getTransformMatrix(double out[4][4]) const;
    void getTransformInverseMatrix(double out[4][4]) const;

    void saveOutput();
    void saveLog();

    void calculateCentroid(const cimg_library::CImg<int>& image, double& cx, double& cy, double& cz) const;
    void calculateCentroid(const cimg_library::CImg<int>& image, double fraction, double& cx, double& cy,
                           double& cz) const;
    void alignCentroids();
    void getReferenceCentroid(double& cx, double& cy, double& cz) const;
    void getFloatingCentroid(double& cx, double& cy, double& cz) const;
    // A new array (released by the caller) of the metric's internal image,
    // truncated to int.
    int* getJointHistogram(int& width, int& height) const;

    const cimg_library::CImg<int>& getFloatingImage() const { return floatingImage; }
    const cimg_library::CImg<int>& getReferenceLevelImage() const { return referenceLevelImage; }
    const cimg_library::CImg<int>& getFloatingLevelImage() const { return floatingLevelImage; }
    const std::string& getFloatingPermuteAxes() const { return floatingPermuteAxes; }
    const std::string& getFloatingFlipAxes() const { return floatingFlipAxes; }
    const std::vector<double>& getFloatingVoxelSize() const { return floatingVoxelSize; }
    const std::vector<double>& getFloatingDimensions() const { return floatingDimensions; }
    int getLevelCount() const { return static_cast<int>(floatingLevelFactors.size()); }
    const Transform* getCurrentTransform() const { return currentTransform; }

private:
    // Both volumes as loaded, the floating one aligned to the reference axes.
    void loadAligned(int bitsR, const std::uint16_t dimsR[3], const double spacingR[3], const double dirCosR[3][3],
                     const unsigned char* bufferR, int bitsF, const std::uint16_t dimsF[3], const double spacingF[3],
                     const double dirCosF[3][3], const unsigned char* bufferF);
    // The metric's preparation of both volumes, and level 0.
    void prepareLevels();
    void forwardIndexMatrix(cimg_library::CImg<double>& matrix) const;
    void checkVolumeSizes() const;
    void writeSummary(std::ostream& out) const;

    cimg_library::CImg<int> referenceImage;
    cimg_library::CImg<int> floatingImage;
    std::vector<int> referenceLevelFactors;
    std::vector<int> floatingLevelFactors;
    cimg_library::CImg<int> referenceLevelImage;
    cimg_library::CImg<int> floatingLevelImage;
    std::unique_ptr<Metric> metric;
    Transform* currentTransform;
    std::unique_ptr<Optimizer> optimizer;
    std::vector<std::unique_ptr<Transform>> transformPyramid;
    bool initCentered;
    std::string logFileName;
    std::string outputFileName;
    bool verbose;
    std::string floatingPermuteAxes;
    std::string floatingFlipAxes;
    bool saveHistoryOption;
    bool saveLogOption;
    bool fuseImagesOption;
    bool saveOutputOption;
    std::vector<double> floatingVoxelSize;
    std::vector<double> floatingDimensions;
    RegistrationListener* observer;
    // The metric's resampling of the floating volume, for the size check.
    double floatingResample;
    int maxThreads;
    // The pyramid level the level images hold; -1 before the first.
    int preparedLevel;
    double r_cx, r_cy, r_cz;
    double f_cx, f_cy, f_cz;
};

#endif
