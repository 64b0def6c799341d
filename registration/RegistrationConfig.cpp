/*
 * Sets the built-in defaults and converts the call limits from text to numbers. The step and call
 * lists are matched by position, so their entries belong together: by default level 0 starts with
 * radius 10 and 300 calls, level 1 with radius 2 and 200 calls.
 */
#include "RegistrationConfig.h"

#include "ListOptions.h"

RegistrationConfig::RegistrationConfig()
    : m_initCentered(true)
    , m_isMultiResolution(true)
    , m_floatingPyramidLevels("2 1")
    , m_referencePyramidLevels("2 1")
    , m_transformPyramid("TranslationAndAxialRotation Rigid")
    , m_referenceFileName("")
    , m_floatingFileName("")
    , m_optimizer("newuoa")
    , m_optimizerMaxError(1e-6)
    , m_optimizerStepPyramid("10 2")
    , m_optimizerMaxCallsPyramid("300 200")
    , m_initialParameters("0.0 0.0 0.0 0.0 0.0 0.0")
    , m_metric("MI")
    , m_histogramAlgorithm("PVI")
    , m_numBinsReference(256)
    , m_numBinsFloating(256)
    , m_floatingResample(0.9)
    , m_maxThreads(12)
    , m_useGradientWeighting(false)
    , m_gradientType("gaussian")
    , m_gaussianSigma(3.0)
    , m_fuseImages(true)
    , m_logFileName("log.txt")
    , m_outputFileName("output.txt")
    , m_overlayMethod("checkerboard")
    , m_saveOutput(true)
    , m_saveLog(false)
    , m_saveHistory(false)
    , m_saveImages(false)
    , m_saveOverlay(false)
    , m_displayResult(true)
    , m_verbose(true)
{
}

// Parses the text anew on each call, so the result follows the latest setter.
std::vector<int> RegistrationConfig::optimizerMaxCallsPyramidVector() const
{
    std::vector<int> limits;
    delimstr_to_vecT(m_optimizerMaxCallsPyramid, limits);
    return limits;
}
