#ifndef ZORV_REGISTRATION_TRANSFORM_H
#define ZORV_REGISTRATION_TRANSFORM_H

#include <ostream>
#include <vector>

class RegistrationConfig;

// Maps physical coordinates along the floating volume's (permuted) axes to
// physical coordinates along the reference volume's axes: a fixed
// pre-alignment, then a rotation about a centre and a translation whose
// values the optimizer varies.
class Transform {
public:
    Transform();
    virtual ~Transform();

    virtual void inverseMapper(double x, double y, double z, double& xo, double& yo, double& zo) const = 0;
    virtual void forwardMapper(double x, double y, double z, double& xo, double& yo, double& zo) const = 0;
    virtual void setParameters(const std::vector<double>& parameters) = 0;
    // The forward matrix as 16 values, row by row.
    virtual void getInternalParameters(std::vector<double>& values) const;
    virtual void getPreAlignParameters(std::vector<double>& values) const;
    virtual void setInternalParameters(const std::vector<double>& values);
    // The first three rows of a 4 x 4 matrix given row by row.
    virtual void setPreAlignParameters(const std::vector<double>& values);
    virtual void getParameters(std::vector<double>& parameters) const = 0;
    virtual void inheritParameters(const Transform* previous) = 0;
    virtual void printParameters(std::ostream& out) const = 0;
    virtual void setInitialTranslation(double dx, double dy, double dz) = 0;
    virtual void parseConfig(const RegistrationConfig& config) = 0;

    // Rotation centre in physical units along the reference axes.
    void setTransformCenter(double cx, double cy, double cz);
    int getDimension() const { return dimension; }
    std::vector<double> getParameters() const;

protected:
    int dimension;
    int internalDimension;
    double cx, cy, cz;
    // [P3 | Pt], row by row.
    double preAlignParameters[3][4];
};

#endif
