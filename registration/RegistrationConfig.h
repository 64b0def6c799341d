/*
 * Stores the engine's options behind pairs of overloads that share a name: called without an
 * argument they read, with one they write. The setters keep what they are given without checking
 * it, so a misspelt name or an odd number shows its effect where the option is used. Per-level
 * lists stay as text until a reader parses them, and their first entry belongs to level 0.
 */
#ifndef ZORV_REGISTRATION_REGISTRATIONCONFIG_H
#define ZORV_REGISTRATION_REGISTRATIONCONFIG_H

#include <string>
#include <vector>

// Every option of the registration engine, at its built-in default until
// changed. The parts of the engine copy what they need when a framework is
// built from the record.
class RegistrationConfig {
public:
    // The numbers and flags have no initialisers in this class, so a new one must be added to the
    // constructor's list or it starts with an indeterminate value.
    RegistrationConfig();

    bool initCentered() const { return m_initCentered; }
    // A flag setter accepts whatever converts to bool: a string literal such as "false" is a
    // non-null pointer and would arrive as true.
    void initCentered(bool value) { m_initCentered = value; }
    bool isMultiResolution() const { return m_isMultiResolution; }
    void isMultiResolution(bool value) { m_isMultiResolution = value; }
    // The text getters return a reference into the record, which shows later changes and ends with
    // the record; copy the string to keep a value.
    const std::string& floatingPyramidLevels() const { return m_floatingPyramidLevels; }
    void floatingPyramidLevels(const std::string& value) { m_floatingPyramidLevels = value; }
    const std::string& referencePyramidLevels() const { return m_referencePyramidLevels; }
    void referencePyramidLevels(const std::string& value) { m_referencePyramidLevels = value; }
    const std::string& transformPyramid() const { return m_transformPyramid; }
    void transformPyramid(const std::string& value) { m_transformPyramid = value; }
    const std::string& referenceFileName() const { return m_referenceFileName; }
    void referenceFileName(const std::string& value) { m_referenceFileName = value; }
    const std::string& floatingFileName() const { return m_floatingFileName; }
    void floatingFileName(const std::string& value) { m_floatingFileName = value; }
    const std::string& optimizer() const { return m_optimizer; }
    void optimizer(const std::string& value) { m_optimizer = value; }
    double optimizerMaxError() const { return m_optimizerMaxError; }
    void optimizerMaxError(double value) { m_optimizerMaxError = value; }
    const std::string& optimizerStepPyramid() const { return m_optimizerStepPyramid; }
    void optimizerStepPyramid(const std::string& value) { m_optimizerStepPyramid = value; }
    // optimizerMaxCallsPyramidVector gives the same list as numbers.
    const std::string& optimizerMaxCallsPyramid() const { return m_optimizerMaxCallsPyramid; }
    void optimizerMaxCallsPyramid(const std::string& value) { m_optimizerMaxCallsPyramid = value; }
    const std::string& initialParameters() const { return m_initialParameters; }
    void initialParameters(const std::string& value) { m_initialParameters = value; }
    const std::string& metric() const { return m_metric; }
    void metric(const std::string& value) { m_metric = value; }
    const std::string& histogramAlgorithm() const { return m_histogramAlgorithm; }
    void histogramAlgorithm(const std::string& value) { m_histogramAlgorithm = value; }
    int numBinsReference() const { return m_numBinsReference; }
    void numBinsReference(int value) { m_numBinsReference = value; }
    int numBinsFloating() const { return m_numBinsFloating; }
    void numBinsFloating(int value) { m_numBinsFloating = value; }
    double floatingResample() const { return m_floatingResample; }
    void floatingResample(double value) { m_floatingResample = value; }
    int maxThreads() const { return m_maxThreads; }
    void maxThreads(int value) { m_maxThreads = value; }
    bool useGradientWeighting() const { return m_useGradientWeighting; }
    void useGradientWeighting(bool value) { m_useGradientWeighting = value; }
    const std::string& gradientType() const { return m_gradientType; }
    void gradientType(const std::string& value) { m_gradientType = value; }
    double gaussianSigma() const { return m_gaussianSigma; }
    void gaussianSigma(double value) { m_gaussianSigma = value; }
    bool fuseImages() const { return m_fuseImages; }
    void fuseImages(bool value) { m_fuseImages = value; }
    const std::string& logFileName() const { return m_logFileName; }
    void logFileName(const std::string& value) { m_logFileName = value; }
    const std::string& outputFileName() const { return m_outputFileName; }
    void outputFileName(const std::string& value) { m_outputFileName = value; }
    const std::string& overlayMethod() const { return m_overlayMethod; }
    void overlayMethod(const std::string& value) { m_overlayMethod = value; }
    bool saveOutput() const { return m_saveOutput; }
    void saveOutput(bool value) { m_saveOutput = value; }
    bool saveLog() const { return m_saveLog; }
    void saveLog(bool value) { m_saveLog = value; }
    bool saveHistory() const { return m_saveHistory; }
    void saveHistory(bool value) { m_saveHistory = value; }
    bool saveImages() const { return m_saveImages; }
    void saveImages(bool value) { m_saveImages = value; }
    bool saveOverlay() const { return m_saveOverlay; }
    void saveOverlay(bool value) { m_saveOverlay = value; }
    bool displayResult() const { return m_displayResult; }
    void displayResult(bool value) { m_displayResult = value; }
    bool verbose() const { return m_verbose; }
    void verbose(bool value) { m_verbose = value; }

    // The per-level evaluation limits as numbers.
    std::vector<int> optimizerMaxCallsPyramidVector() const;

private:
    // Members are initialised in the order declared here, whatever the order of the constructor's
    // list, so keep the two in step when adding one.
    bool m_initCentered;
    bool m_isMultiResolution;
    std::string m_floatingPyramidLevels;
    std::string m_referencePyramidLevels;
    std::string m_transformPyramid;
    std::string m_referenceFileName;
    std::string m_floatingFileName;
    // OptimizerFactory does not read the name it is given, so a different text here does not
    // select another algorithm there.
    std::string m_optimizer;
    // Handed to NEWUOA as its stopping tolerance; a smaller value tends to cost more evaluations.
    double m_optimizerMaxError;
    // Initial trust-region radius per level. Levels past the end reuse the last entry, so "10 2"
    // gives 10 at level 0 and 2 from level 1 on; an empty list keeps the current radius.
    std::string m_optimizerStepPyramid;
    // Evaluation limit per level, with the last entry reused as for the steps. The sum of the
    // entries is also the 100 percent mark of the progress, 500 for "300 200"; with an empty list
    // the progress stays at 0.
    std::string m_optimizerMaxCallsPyramid;
    std::string m_initialParameters;
    // MetricFactory knows "MI", "NMI", "ECC" and "NCC" in exactly this spelling; another text
    // gives mutual information without an error.
    std::string m_metric;
    std::string m_histogramAlgorithm;
    // NCCMetric rescales the reference with this count and the floating volume with the next one,
    // so the two may differ.
    int m_numBinsReference;
    int m_numBinsFloating;
    double m_floatingResample;
    // An upper limit for the metric's workers; NCCMetric treats values below 1 as 1.
    int m_maxThreads;
    bool m_useGradientWeighting;
    std::string m_gradientType;
    double m_gaussianSigma;
    bool m_fuseImages;
    std::string m_logFileName;
    std::string m_outputFileName;
    std::string m_overlayMethod;
    bool m_saveOutput;
    bool m_saveLog;
    bool m_saveHistory;
    bool m_saveImages;
    bool m_saveOverlay;
    bool m_displayResult;
    // Makes the optimizer log its start, radius and call limit, the count at every tenth
    // evaluation and the final parameters.
    bool m_verbose;
};

#endif
