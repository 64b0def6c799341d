#ifndef ZORV_REGISTRATION_MIMETRIC_H
#define ZORV_REGISTRATION_MIMETRIC_H

#include "GradientWeight.h"
#include "Metric.h"
#include "zorvWorkerPool.h"

#include <cstdint>
#include <utility>
#include <vector>

// Mutual information, in bits, of the grey levels of the floating volume and
// of the reference volume where the transform puts each floating voxel,
// counted in a joint histogram by worker threads that share out the slices.
class MIMetric : public Metric {
public:
    enum HistogramKind { PartialVolume = 0, HPV = 1, Trilinear = 2 };

    // Where the cell of floating bin f and reference bin r lies in an array
    // of cells: at f floatingStride + r referenceStride.
    struct CellLayout {
        long floatingStride;
        long referenceStride;
    };

    // What one worker counts: its histogram and the sum of its samples'
    // gradient weights. The histogram is laid out by floating bin, the
    // reference bins next to each other (the transpose of the joint
    // histogram): the corners of one sample, whose reference bins are
    // close, mostly share one cache line.
    struct ThreadParameters {
        CImg<double> histogram;
        double weightSum;
    };

    MIMetric();
    ~MIMetric() override;

    double calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform) override;
    void preprocessImages(CImg<int>& reference, CImg<int>& floating) override;
    void prepareLevel(const CImg<int>& reference, const CImg<int>& floating) override;
    void parseConfig(const RegistrationConfig& config) override;
    std::ostream& printResult(std::ostream& stream) const override;
    void fuseImages() override;
    const CImg<double>& getInternalParameter() const override;

    // Adds the samples of the floating slices of the range (both ends
    // included) into histogram and their gradient weights into weightSum.
    void calculateJointHistogram(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                                 std::pair<int, int> slices, CImg<double>& histogram, double& weightSum) const;
    void parallelizeHistogram(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
                              CImg<double>& histogram, double& weightSum) const;
    // Counts one floating slice into the worker's record; the first slice of
    // a record clears it.
    void threadEntryPoint(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform, int slice,
                          bool firstOfRecord, ThreadParameters& record) const;
    void calculateMarginalHistograms(CImg<double>& floatingMarginal, CImg<double>& referenceMarginal,
                                     const CImg<double>& joint) const;
    void displayJointHistogram() const;

    static double PVIKernel(double t);
    static double HPVKernel(double t);

    int getNumBinsFloating() const { return numBinsFloating; }
    int getMaxThreads() const { return maxThreads; }
    HistogramKind getHistogramKind() const { return static_cast<HistogramKind>(histogramKind); }
    double getFloatingResample() const { return floatingResample; }
    bool getUseGradientWeighting() const { return useGradientWeighting; }
    const GradientWeight& getGradientWeight() const { return gradientWeight; }
    const CImg<double>& getJointProbability() const { return jointProbability; }
    const CImg<double>& getFloatingMarginal() const { return floatingMarginal; }

protected:
    // Fills jointHistogram and the mean gradient weight per floating voxel.
    double fillJointHistogram(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform);
    // jointProbability from jointHistogram; false (all zero) when no sample
    // was counted.
    bool normaliseJointHistogram();
    // Sum of p log2(p / pF / pR) over the cells whose p, pF and pR all exceed
    // the noise floor.
    double mutualInformation() const;

    static const double probabilityFloor;

    int numBinsReference;
    int numBinsFloating;
    CImg<double> jointHistogram;
    CImg<double> jointProbability;
    CImg<double> floatingMarginal;
    CImg<double> referenceMarginal;
    CImg<double> I1fR, I1rF, I2fR, I2rF, I3fR, I3rF;
    bool useGradientWeighting;
    int maxThreads;
    int histogramKind;
    GradientWeight gradientWeight;
    double floatingResample;
    // The workers' records of the latest evaluation: kept, so that their
    // histograms are not allocated and faulted in again each time. Worker
    // 0's ends up holding the sum of all.
    mutable std::vector<ThreadParameters> workerRecords;
    mutable zorvWorkerPool workers;

private:
    void allocateArrays();
    void resampleFloating(CImg<int>& floating) const;
    // The prepared copy of the reference level's bins when it is the copy of
    // this volume; null otherwise.
    const std::uint8_t* preparedBins(const CImg<int>& reference) const;
    // Adds the samples of the floating slices of the range into cells laid
    // out as given, their gradient weights into weightSum.
    void count(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform,
               std::pair<int, int> slices, double* cells, CellLayout layout, double& weightSum) const;
    void addHPVSample(const CImg<int>& reference, double u, double v, double w, double* floatingCells,
                      long referenceStride) const;
    template <class Bin>
    void countPartialVolume(const CImg<int>& reference, const Bin* bins, const CImg<int>& floating,
                            const Transform& transform, std::pair<int, int> slices, double* cells, CellLayout layout,
                            double& weightSum) const;

    // The reference level's bins, one byte each (reads of a quarter of the
    // memory), made by prepareLevel when every bin fits in a byte.
    CImg<std::uint8_t> referenceBins;
    // The volume they were copied from: its voxels and size.
    const int* binsSource;
    int binsSize[3];
};

#endif
