/*
 * Holds a rigid motion as three angles and a shift, and keeps two 3 x 4 matrices derived from
 * them, one for each mapping direction. Calls that set parameters write the six fields and then
 * run calculateRotationMatrix(), which combines them with the rotation centre and the
 * pre-alignment. The mappers read just the matrices, so a new centre, pre-alignment or initial
 * translation takes effect at the next recompute. Derived classes reuse all this and pass their
 * own list of member pointers to choose which fields a parameter vector covers.
 */
#include "RigidTransform.h"

#include "ListOptions.h"
#include "RegistrationConfig.h"
#include "zorvRegistrationLog.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

namespace {

const double kPi = 3.141592653589793;
const double kDegreesPerRadian = 57.29577951308232;

double toRadians(double degrees)
{
    return degrees / 180.0 * kPi;
}

// The coordinates come in by value, so an output may refer to the variable an input was read from.
void applyAffine(const double (&m)[3][4], double x, double y, double z, double& xo, double& yo, double& zo)
{
    xo = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    yo = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    zo = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
}

// R = Rz(thetaz) Rx(thetax) Ry(thetay), angles in degrees.
void rotationMatrix(double thetax, double thetay, double thetaz, double (&r)[3][3])
{
    // With thetax = thetay = 0 and thetaz = 90, ca, cb and sg are 1 and the others 0, so (1, 0, 0)
    // turns into (0, 1, 0).
    const double ca = std::cos(toRadians(thetax)), sa = std::sin(toRadians(thetax));
    const double cb = std::cos(toRadians(thetay)), sb = std::sin(toRadians(thetay));
    const double cg = std::cos(toRadians(thetaz)), sg = std::sin(toRadians(thetaz));
    r[0][0] = cb * cg - sa * sb * sg;
    r[0][1] = -ca * sg;
    r[0][2] = sb * cg + sa * cb * sg;
    r[1][0] = cb * sg + sa * sb * cg;
    r[1][1] = ca * cg;
    r[1][2] = sb * sg - sa * cb * cg;
    r[2][0] = -ca * sb;
    r[2][1] = sa;
    r[2][2] = ca * cb;
}

} // namespace

RigidTransform::RigidTransform() : RigidTransform(6)
{
}

// Both matrices start as zeros, not as the identity: until the first recompute the mappers send
// every point to the origin.
RigidTransform::RigidTransform(int parameterCount)
    : thetax(0.0), thetay(0.0), thetaz(0.0), dx(0.0), dy(0.0), dz(0.0), forwardAffine(), inverseAffine()
{
    // Must equal the number of entries in the class's parameterOrder(), which fixes the length of
    // the vector getParameters() returns.
    dimension = parameterCount;
    internalDimension = 16;
}

RigidTransform::~RigidTransform() = default;

void RigidTransform::inverseMapper(double x, double y, double z, double& xo, double& yo, double& zo) const
{
    applyAffine(inverseAffine, x, y, z, xo, yo, zo);
}

const RigidTransform::ParameterOrder& RigidTransform::parameterOrder()
{
    static const ParameterOrder order = {&RigidTransform::dx, &RigidTransform::dy,     &RigidTransform::thetaz,
                                         &RigidTransform::dz, &RigidTransform::thetax, &RigidTransform::thetay};
    return order;
}

void RigidTransform::setParameters(const std::vector<double>& parameters)
{
    setSelectedParameters(parameters, parameterOrder());
}

void RigidTransform::getParameters(std::vector<double>& parameters) const
{
    getSelectedParameters(parameters, parameterOrder());
}

void RigidTransform::setSelectedParameters(const std::vector<double>& values, const ParameterOrder& order)
{
    // A shorter vector leaves the remaining parameters as they are.
    std::size_t i = 0;
    for (Parameter parameter : order) {
        if (i >= values.size())
            break;
        this->*parameter = values[i++];
    }
    // Runs even for an empty vector, so a changed centre or pre-alignment is picked up here too.
    calculateRotationMatrix();
}

void RigidTransform::getSelectedParameters(std::vector<double>& values, const ParameterOrder& order) const
{
    values.resize(order.size());
    std::size_t i = 0;
    for (Parameter parameter : order)
        values[i++] = this->*parameter;
}

void RigidTransform::getInternalParameters(std::vector<double>& values) const
{
    values.assign(&forwardAffine[0][0], &forwardAffine[0][0] + 12);
    values.insert(values.end(), {0.0, 0.0, 0.0, 1.0});
}

void RigidTransform::getPreAlignParameters(std::vector<double>& values) const
{
    values.assign(&preAlignParameters[0][0], &preAlignParameters[0][0] + 12);
    values.insert(values.end(), {0.0, 0.0, 0.0, 1.0});
    logMatrix("getPreAlignParameters = [", preAlignParameters);
}

void RigidTransform::setPreAlignParameters(const std::vector<double>& values)
{
    // Fewer than 12 values leave the old pre-alignment in place. The mapping matrices are not
    // recomputed here.
    if (values.size() >= 12)
        std::copy(values.begin(), values.begin() + 12, &preAlignParameters[0][0]);
    logMatrix("setPreAlignParameters = [", preAlignParameters);
}

void RigidTransform::logMatrix(const char* heading, const double (&matrix)[3][4])
{
    const zorvLog& log = zorvRegistrationLog();
    log.debug() << heading;
    for (const auto& row : matrix)
        log.debug() << row[0] << " " << row[1] << " " << row[2] << " " << row[3];
    log.debug() << "]";
}

void RigidTransform::setInternalParameters(const std::vector<double>& values)
{
    // Fewer than 16 values change nothing; values past the 16th are ignored.
    if (static_cast<int>(values.size()) < internalDimension)
        return;
    const auto m = [&values](int row, int column) { return values[4 * row + column]; };
    // Undoes rotationMatrix(): element (2, 1) is sin(thetax) alone, and in the two quotients the
    // common factor cos(thetax) cancels. The angles therefore come back between -90 and 90
    // degrees.
    thetax = std::asin(m(2, 1)) * kDegreesPerRadian;
    thetay = std::atan(-m(2, 0) / m(2, 2)) * kDegreesPerRadian;
    thetaz = std::atan(-m(0, 1) / m(1, 1)) * kDegreesPerRadian;
    double r[3][3];
    rotationMatrix(thetax, thetay, thetaz, r);
    const double center[3] = {cx, cy, cz};
    double* const shifts[3] = {&dx, &dy, &dz};
    // Solves the last column of calculateRotationMatrix(), d + c - R c, for d. With the identity
    // pre-alignment the recompute below then gives back the column passed in.
    for (int row = 0; row < 3; ++row)
        *shifts[row] = m(row, 3) - center[row] + r[row][0] * cx + r[row][1] * cy + r[row][2] * cz;
    calculateRotationMatrix();
}

void RigidTransform::inheritParameters(const Transform* previous)
{
    // A null pointer or a transform of another family gives null here and leaves this one
    // unchanged. The centre and the pre-alignment are not taken over.
    const RigidTransform* rigid = dynamic_cast<const RigidTransform*>(previous);
    if (!rigid)
        return;
    dx = rigid->dx;
    dy = rigid->dy;
    thetaz = rigid->thetaz;
    dz = rigid->dz;
    thetax = rigid->thetax;
    thetay = rigid->thetay;
    calculateRotationMatrix();
}

void RigidTransform::printCenter(std::ostream& out) const
{
    out << "cx = " << cx << "; cy = " << cy << "; cz = " << cz << ";" << std::endl;
}

void RigidTransform::printParameters(std::ostream& out) const
{
    // The report keeps this notation for everything written after it.
    out << std::fixed << std::setprecision(6);
    printCenter(out);
    out << "dx = " << dx << "; dy = " << dy << "; dz = " << dz << ";" << std::endl;
    out << "thetax = " << thetax << "; thetay = " << thetay << "; thetaz = " << thetaz << ";" << std::endl;
}

void RigidTransform::setInitialTranslation(double x, double y, double z)
{
    // Sets the fields alone; the matrices follow at the next recompute.
    dx = x;
    dy = y;
    dz = z;
}

void RigidTransform::parseConfig(const RegistrationConfig& config)
{
    std::vector<double> values;
    // The qualified call below skips the overrides: values 1, 2, 3 set dx, dy and thetaz even in a
    // TranslationTransform, whose own setParameters() would put the 3 into dz.
    delimstr_to_vecT(config.initialParameters(), values);
    // dx, dy, thetaz, dz, thetax, thetay, whatever subset the class optimises.
    RigidTransform::setParameters(values);
}

void RigidTransform::calculateRotationMatrix()
{
    double r[3][3];
    rotationMatrix(thetax, thetay, thetaz, r);
    const double q[3] = {cx, cy, cz};
    const double d[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The pre-alignment acts first, so its 3 x 3 part stands to the right of the rotation.
            forwardAffine[i][j] = r[i][0] * preAlignParameters[0][j] + r[i][1] * preAlignParameters[1][j] +
                                  r[i][2] * preAlignParameters[2][j];
        }
        // Adding q - R q keeps the centre fixed under the rotation. For centre (10, 0, 0), thetaz
        // = 90, no shift and no pre-alignment the column is (10, -10, 0), and the centre maps to
        // (0, 10, 0) + (10, -10, 0), itself.
        forwardAffine[i][3] = r[i][0] * preAlignParameters[0][3] + r[i][1] * preAlignParameters[1][3] +
                              r[i][2] * preAlignParameters[2][3] + d[i] + q[i] -
                              (r[i][0] * q[0] + r[i][1] * q[1] + r[i][2] * q[2]);
    }
    // For a rotation the transpose is the inverse, so no general inversion is needed; this relies
    // on the pre-alignment's 3 x 3 part being a rotation as well.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            inverseAffine[i][j] = forwardAffine[j][i];
        inverseAffine[i][3] = -(forwardAffine[0][i] * forwardAffine[0][3] + forwardAffine[1][i] * forwardAffine[1][3] +
                                forwardAffine[2][i] * forwardAffine[2][3]);
    }
}
