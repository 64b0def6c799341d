#ifndef ZORV_REGISTRATION_RIGIDTRANSFORM_H
#define ZORV_REGISTRATION_RIGIDTRANSFORM_H

#include "Transform.h"

// The rigid transform shared by every transform class: rotation angles in
// degrees about x, y and z and a translation. Its parameter vector is
// dx, dy, thetaz, dz, thetax, thetay; the derived classes optimise a subset.
class RigidTransform : public Transform {
public:
    RigidTransform();
    ~RigidTransform() override;

    void inverseMapper(double x, double y, double z, double& xo, double& yo, double& zo) const override;
    // Inline: the metrics call it for every sample, without the virtual
    // dispatch when they know the transform is rigid.
    void forwardMapper(double x, double y, double z, double& xo, double& yo, double& zo) const override
    {
        xo = forwardAffine[0][0] * x + forwardAffine[0][1] * y + forwardAffine[0][2] * z + forwardAffine[0][3];
        yo = forwardAffine[1][0] * x + forwardAffine[1][1] * y + forwardAffine[1][2] * z + forwardAffine[1][3];
        zo = forwardAffine[2][0] * x + forwardAffine[2][1] * y + forwardAffine[2][2] * z + forwardAffine[2][3];
    }
    // The matrix forwardMapper applies: physical floating to physical
    // reference coordinates, three rows of four.
    const double (&getForwardAffine() const)[3][4] { return forwardAffine; }
    void setParameters(const std::vector<double>& parameters) override;
    void getInternalParameters(std::vector<double>& values) const override;
    void getPreAlignParameters(std::vector<double>& values) const override;
    void setInternalParameters(const std::vector<double>& values) override;
    void setPreAlignParameters(const std::vector<double>& values) override;
    using Transform::getParameters;
    void getParameters(std::vector<double>& parameters) const override;
    void inheritParameters(const Transform* previous) override;
    void printParameters(std::ostream& out) const override;
    void setInitialTranslation(double dx, double dy, double dz) override;
    void parseConfig(const RegistrationConfig& config) override;

protected:
    typedef double RigidTransform::*Parameter;
    typedef std::vector<Parameter> ParameterOrder;

    RigidTransform(int dimension);

    // Writes the parameters named by order from values (as many as it holds)
    // and recomputes the matrices.
    void setSelectedParameters(const std::vector<double>& values, const ParameterOrder& order);
    void getSelectedParameters(std::vector<double>& values, const ParameterOrder& order) const;
    void printCenter(std::ostream& out) const;
    void calculateRotationMatrix();

    double thetax, thetay, thetaz;
    double dx, dy, dz;
    double forwardAffine[3][4];
    double inverseAffine[3][4];

private:
    static const ParameterOrder& parameterOrder();
    static void logMatrix(const char* heading, const double (&matrix)[3][4]);
};

#endif
