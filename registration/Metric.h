#ifndef ZORV_REGISTRATION_METRIC_H
#define ZORV_REGISTRATION_METRIC_H

#include <CImg.h>

#include <ostream>

class RegistrationConfig;
class Transform;

using cimg_library::CImg;
using cimg_library::CImgList;

// Similarity of the floating volume, mapped by a transform, to the reference
// volume: larger is better.
class Metric {
public:
    Metric();
    virtual ~Metric();

    Metric(const Metric&) = delete;
    Metric& operator=(const Metric&) = delete;

    virtual double calculate(const CImg<int>& reference, const CImg<int>& floating, const Transform& transform) = 0;
    // Prepares the full-resolution volumes once per run; may change them.
    virtual void preprocessImages(CImg<int>& reference, CImg<int>& floating) = 0;
    // Prepares for the evaluations of a new pair of level volumes, which stay
    // unchanged until the next call; the evaluations of other volumes are
    // not affected. Does nothing unless a metric overrides it.
    virtual void prepareLevel(const CImg<int>& reference, const CImg<int>& floating);
    virtual void parseConfig(const RegistrationConfig& config) = 0;
    virtual std::ostream& printResult(std::ostream& stream) const;
    virtual void fuseImages();
    virtual const CImg<double>& getInternalParameter() const;

protected:
    CImg<double> internalParameter;
};

#endif
