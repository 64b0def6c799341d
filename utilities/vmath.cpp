/*
 * Implements the larger members of the vector, matrix, quaternion and box templates, and
 * instantiates them for the supported element types. Matrices are stored by columns, element
 * column x 4 + row, and multiply column vectors, so the right-hand factor of a product acts first.
 * The 4x4 determinant and inverse are built from 3x3 minors, the view matrix from cross products,
 * and quaternions convert to and from the rotation block of a matrix. Angles come in as degrees,
 * and their sines and cosines are mostly taken in double precision before rounding to the element
 * type.
 */
#include "vmath.h"

#include "zorvUtilitiesLog.h"

namespace vmath {

namespace {

// Sine and cosine in double precision, rounded (or, for int, truncated) to T.
template <typename T>
T sinInDouble(double radians)
{
    return static_cast<T>(std::sin(radians));
}
template <typename T>
T cosInDouble(double radians)
{
    return static_cast<T>(std::cos(radians));
}

// Determinant of the 3x3 minor of a 4x4 column-major matrix that leaves out
// row `row` and column `column`.
template <typename T>
T minorDet(const T* m, int row, int column)
{
    // Filled column by column, so the nine kept elements are again a column-major matrix.
    T minor[9];
    int k = 0;
    for (int c = 0; c < 4; ++c) {
        if (c == column)
            continue;
        for (int r = 0; r < 4; ++r) {
            if (r != row)
                minor[k++] = m[c * 4 + r];
        }
    }
    return Matrix3<T>(minor).det();
}

template <typename T>
T cofactor4(const T* m, int row, int column)
{
    const T d = minorDet(m, row, column);
    return ((row + column) % 2 == 0) ? d : -d;
}

} // namespace

namespace detail {

void assertionFailed(const char* expr, const char* file, int line, const char* function)
{
    // The message has to be out before the next line, because abort unwinds nothing and runs no
    // destructors.
    zorvUtilitiesLog().critical() << file << ":" << line << ": " << function << ": Assertion `" << expr << "' failed.";
    std::abort();
}

} // namespace detail

template <typename T>
void Vector3<T>::rotate(T ax, T ay, T az)
{
    const double a = detail::degreesToRadians(static_cast<double>(ax));
    const double b = detail::degreesToRadians(static_cast<double>(ay));
    const double c = detail::degreesToRadians(static_cast<double>(az));
    const T sA = sinInDouble<T>(a), cA = cosInDouble<T>(a);
    const T sB = sinInDouble<T>(b), cB = cosInDouble<T>(b);
    const T sC = sinInDouble<T>(c), cC = cosInDouble<T>(c);
    // The combined turn is about z first, then y, then x. For example (1, 0, 0) with az = 90
    // becomes (0, 1, 0). All three results are computed before x, y and z are overwritten, since
    // each needs the old values.
    const T nx = cB * cC * x - cB * sC * y + sB * z;
    const T ny = (cA * sC + sA * sB * cC) * x + (cA * cC - sA * sB * sC) * y - sA * cB * z;
    const T nz = (sA * sC - cA * sB * cC) * x + (cA * sB * sC + sA * cC) * y + cA * cB * z;
    x = nx;
    y = ny;
    z = nz;
}

template <typename T>
T Matrix3<T>::det() const
{
    const T* m = data;
    return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[5] * m[0] * m[7] - m[3] * m[1] * m[8] -
           m[2] * m[4] * m[6];
}

template <typename T>
Matrix3<T> Matrix3<T>::inverse() const
{
    T reciprocal;
    // For int the reciprocal is truncated: a determinant of 1 or -1 gives 1 or -1, while 2 gives
    // 0.5, hence 0 and a result of all zeros.
    if constexpr (std::is_integral_v<T>) {
        reciprocal = static_cast<T>(1.0f / static_cast<float>(det()));
    } else {
        reciprocal = T(1) / det();
    }
    // Element (r, c) of the result is the cofactor of element (c, r): with
    // the rows and columns taken cyclically, each 2x2 minor comes out with
    // its sign already right.
    Matrix3 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // For r = 0, c = 1 this picks rows 2 and 0 and columns 1 and 2: data[5] * data[6] -
            // data[8] * data[3], which is the minor already negated.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3;
            const int c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            const T cof = data[c1 * 3 + r1] * data[c2 * 3 + r2] - data[c2 * 3 + r1] * data[c1 * 3 + r2];
            result.data[c * 3 + r] = cof * reciprocal;
        }
    }
    return result;
}

template <typename T>
Matrix4<T>::Matrix4(const Vector4<T>* columns)
{
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            data[c * 4 + r] = columns[c][r];
    }
}

template <typename T>
T Matrix4<T>::det() const
{
    // Expansion along the first column: the sum of the 24 signed products.
    T d = 0;
    for (int r = 0; r < 4; ++r)
        d += data[r] * cofactor4(data, r, 0);
    return d;
}

// Divides the transposed cofactors by the determinant, which must not be zero. The corner of an
// affine matrix is a 3x3 determinant divided by the same value summed in another order, so in
// float it can come out a hair off 1.
template <typename T>
Matrix4<T> Matrix4<T>::inverse() const
{
    const T d = det();
    Matrix4 result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            result.data[c * 4 + r] = cofactor4(data, c, r) / d;
    }
    return result;
}

template <typename T>
Matrix4<T> Matrix4<T>::createTranslation(T x, T y, T z, T w)
{
    // Only the last column is written here; the other elements stay as the default constructor
    // leaves them and must be those of the identity.
    Matrix4 m;
    m.data[12] = x;
    m.data[13] = y;
    m.data[14] = z;
    m.data[15] = w;
    return m;
}

template <typename T>
Matrix4<T> Matrix4<T>::createScale(T sx, T sy, T sz)
{
    Matrix4 m;
    m.setScale(sx, sy, sz);
    return m;
}

// The rows of the rotation are the side, up and backward directions, so the view looks along -z.
// From eye (0, 0, 5) to the origin with up (0, 1, 0), s is (1, 0, 0), u is (0, 1, 0), and the
// origin lands at z = -5. The eye and center must differ and up must not be parallel to the view,
// or s has no direction.
template <typename T>
Matrix4<T> Matrix4<T>::createLookAt(const Vector3<T>& eye, const Vector3<T>& center, const Vector3<T>& up)
{
    Vector3<T> f = center - eye;
    f.normalize();
    Vector3<T> s = f.crossProduct(up);
    s.normalize();
    const Vector3<T> u = s.crossProduct(f);

    Matrix4 m;
    for (int c = 0; c < 3; ++c) {
        m.data[c * 4 + 0] = s[c];
        m.data[c * 4 + 1] = u[c];
        m.data[c * 4 + 2] = -f[c];
    }
    // The translation is the right-hand factor, so the eye moves to the origin before the axes are
    // turned.
    return m * createTranslation(-eye.x, -eye.y, -eye.z, T(1));
}

// zNear and zFar are distances along -z. With 1 and 3, elements 10 and 14 are -2 and -3: z = -1
// gives -1 over w = 1, and z = -3 gives 3 over w = 3, so depth runs from -1 to 1.
template <typename T>
Matrix4<T> Matrix4<T>::createFrustum(T left, T right, T bottom, T top, T zNear, T zFar)
{
    const T invWidth = T(1) / (right - left);
    const T invHeight = T(1) / (top - bottom);
    const T invDepth = T(1) / (zFar - zNear);
    Matrix4 m;
    m.data[0] = T(2) * zNear * invWidth;
    m.data[5] = T(2) * zNear * invHeight;
    m.data[8] = (right + left) * invWidth;
    m.data[9] = (top + bottom) * invHeight;
    m.data[10] = -(zFar + zNear) * invDepth;
    // This makes w equal to -z, which brings the perspective divide; element 15 must be cleared
    // with it.
    m.data[11] = -1;
    m.data[14] = -(T(2) * zFar * zNear) * invDepth;
    m.data[15] = 0;
    return m;
}

template <typename T>
Matrix4<T> Matrix4<T>::createOrtho(T left, T right, T bottom, T top, T zNear, T zFar)
{
    const T invWidth = T(1) / (right - left);
    const T invHeight = T(1) / (top - bottom);
    const T invDepth = T(1) / (zFar - zNear);
    Matrix4 m;
    m.data[0] = T(2) * invWidth;
    m.data[5] = T(2) * invHeight;
    // Depth is linear here, with no divide: for planes at 1 and 3, z = -1 maps to -1 and z = -3 to
    // 1.
    m.data[10] = T(-2) * invDepth;
    m.data[12] = -(right + left) * invWidth;
    m.data[13] = -(top + bottom) * invHeight;
    m.data[14] = -(zFar + zNear) * invDepth;
    return m;
}

template <typename T>
Matrix4<T> Matrix4<T>::Perspective_vmath(T fovy, T aspect, T zNear, T zFar)
{
    const double halfAngle = detail::degreesToRadians(static_cast<double>(fovy) / 2.0);
    const T f = static_cast<T>(1.0 / std::tan(halfAngle));
    Matrix4 m;
    // Clears the diagonal too, above all element 15, which must be 0 beside the -1 in element 11.
    for (T& element : m.data)
        element = 0;
    m.data[0] = f / aspect;
    m.data[5] = f;
    m.data[10] = (zNear + zFar) / (zNear - zFar);
    m.data[11] = -1;
    m.data[14] = T(2) * zNear * zFar / (zNear - zFar);
    return m;
}

template <typename T>
Matrix4<T> Matrix4<T>::Perspective(T fovy, T aspect, T zNear, T zFar)
{
    Matrix4 m;
    // Equal planes, a zero aspect or a zero angle would divide by zero; for these the
    // default-constructed matrix is returned as it is.
    if (zNear == zFar || aspect == T(0))
        return m;
    const T halfAngle = static_cast<T>(static_cast<double>(fovy) * 0.5 * detail::kPi / 180.0);
    const T sine = static_cast<T>(std::sin(halfAngle));
    if (sine == T(0))
        return m;
    const T cotangent = static_cast<T>(std::cos(static_cast<double>(halfAngle)) / sine);
    m.data[0] = cotangent / aspect;
    m.data[5] = cotangent;
    m.data[10] = -(zNear + zFar) / (zFar - zNear);
    m.data[11] = -1;
    m.data[14] = -(T(2) * zNear * zFar) / (zFar - zNear);
    m.data[15] = 0;
    return m;
}

// The product is not commutative: as a rotation, q acts first and this one second.
template <typename T>
Quaternion<T> Quaternion<T>::operator*(const Quaternion& q) const
{
    const T w1 = w, x1 = v.x, y1 = v.y, z1 = v.z;
    const T w2 = q.w, x2 = q.v.x, y2 = q.v.y, z2 = q.v.z;
    return Quaternion(w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                      w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2);
}

template <typename T>
void Quaternion<T>::normalize()
{
    // Taken once beforehand, because dividing w already changes the length. It must not be zero.
    const T len = length();
    w /= len;
    v /= len;
}

template <typename T>
Quaternion<T> Quaternion<T>::fromEulerAngles(T xDeg, T yDeg, T zDeg)
{
    const auto half = [](T degrees) { return detail::degreesToRadians(static_cast<double>(degrees)) * 0.5; };
    const double hx = half(xDeg), hy = half(yDeg), hz = half(zDeg);
    const Quaternion qx(cosInDouble<T>(hx), sinInDouble<T>(hx), T(0), T(0));
    const Quaternion qy(cosInDouble<T>(hy), T(0), sinInDouble<T>(hy), T(0));
    const Quaternion qz(cosInDouble<T>(hz), T(0), T(0), sinInDouble<T>(hz));
    // Turns about z first, then y, then x, the same order as Vector3::rotate.
    return (qx * qy) * qz;
}

template <typename T>
Quaternion<T> Quaternion<T>::fromAxisRot(const Vector3<T>& axis, float angleDeg)
{
    const double half = detail::degreesToRadians(static_cast<double>(angleDeg)) * 0.5;
    // The axis must have unit length, or the quaternion does not and rotMatrix no longer yields a
    // pure rotation.
    return Quaternion(cosInDouble<T>(half), axis * sinInDouble<T>(half));
}

// Holds for unit quaternions, as nothing is divided by the length. A quarter turn about z has w =
// z = 0.7071: element (0, 0) becomes 1 - 2 x 0.5 = 0 and at(0, 1) becomes 1, so x turns onto y.
template <typename T>
Matrix3<T> Quaternion<T>::rotMatrix() const
{
    const T x = v.x, y = v.y, z = v.z;
    Matrix3<T> m;
    // at(column, row)
    m.at(0, 0) = 1 - 2 * (y * y + z * z);
    m.at(1, 0) = 2 * (x * y - z * w);
    m.at(2, 0) = 2 * (x * z + y * w);
    m.at(0, 1) = 2 * (x * y + z * w);
    m.at(1, 1) = 1 - 2 * (z * z + x * x);
    m.at(2, 1) = 2 * (y * z - x * w);
    m.at(0, 2) = 2 * (x * z - y * w);
    m.at(1, 2) = 2 * (x * w + y * z);
    m.at(2, 2) = 1 - 2 * (x * x + y * y);
    return m;
}

template <typename T>
Matrix4<T> Quaternion<T>::transform() const
{
    Matrix4<T> m;
    m.setRotation(rotMatrix());
    return m;
}

// Reads just the upper left 3x3 block, so it serves both matrix sizes; that block must be a pure
// rotation without scale. The branches differ in which component is taken from a root, chosen so
// that the divisor for the other three stays well away from zero.
template <typename T>
template <typename M>
Quaternion<T> Quaternion<T>::fromRotationBlock(const M& m)
{
    // mij: row i, column j.
    const T m00 = m.at(0, 0), m01 = m.at(1, 0), m02 = m.at(2, 0);
    const T m10 = m.at(0, 1), m11 = m.at(1, 1), m12 = m.at(2, 1);
    const T m20 = m.at(0, 2), m21 = m.at(1, 2), m22 = m.at(2, 2);
    const auto root = [](T value) { return detail::sqrtInDouble(value); };

    Quaternion q;
    const T trace = m00 + m11 + m22;
    if (static_cast<double>(trace) >= EPSILON) {
        // For a rotation the trace plus 1 is 4 w squared, so s is 1 / (4w). The identity has trace
        // 3, giving s = 0.25 and w = 1.
        const T s = T(0.5) / static_cast<T>(std::sqrt(static_cast<double>(trace) + 1.0));
        q.w = T(0.25) / s;
        q.v.x = (m21 - m12) * s;
        q.v.y = (m02 - m20) * s;
        q.v.z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        // A half turn about x has the diagonal 1, -1, -1 and trace -1, where w is 0 and cannot be
        // divided by. Here the root is 2, s is 4, and x comes out as 1.
        const T s = T(2) * root(T(1) + m00 - m11 - m22);
        q.w = (m21 - m12) / s;
        q.v.x = T(0.25) * s;
        q.v.y = (m01 + m10) / s;
        q.v.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        const T s = T(2) * root(T(1) + m11 - m00 - m22);
        q.w = (m02 - m20) / s;
        q.v.x = (m01 + m10) / s;
        q.v.y = T(0.25) * s;
        q.v.z = (m12 + m21) / s;
    } else {
        const T s = T(2) * root(T(1) + m22 - m00 - m11);
        q.w = (m10 - m01) / s;
        q.v.x = (m02 + m20) / s;
        q.v.y = (m12 + m21) / s;
        q.v.z = T(0.25) * s;
    }
    return q;
}

template <typename T>
Quaternion<T> Quaternion<T>::fromMatrix(const Matrix3<T>& m)
{
    return fromRotationBlock(m);
}

template <typename T>
Quaternion<T> Quaternion<T>::fromMatrix(const Matrix4<T>& m)
{
    return fromRotationBlock(m);
}

template <typename T>
Quaternion<T> Quaternion<T>::lerp(T t, const Quaternion& q) const
{
    // The result is not brought back to unit length: halfway from the identity to a half turn
    // about z it is (0.5, 0, 0, 0.5), of length 0.7071.
    return Quaternion((T(1) - t) * w + t * q.w, v + (q.v - v) * t);
}

template <typename T>
Quaternion<T> Quaternion<T>::slerp(T t, const Quaternion& q) const
{
    // For unit quaternions this dot product is the cosine of the angle between them.
    const T c = w * q.w + v.x * q.v.x + v.y * q.v.y + v.z * q.v.z;
    const T theta = std::acos(c);
    if (static_cast<double>(std::abs(theta)) < EPSILON)
        return *this;
    const T sinTheta = static_cast<T>(std::sqrt(1.0 - static_cast<double>(c) * static_cast<double>(c)));
    if (static_cast<double>(std::abs(sinTheta)) < EPSILON)
        return lerp(T(0.5), q);
    // The weights keep unit length: at theta = 60 degrees and t = 0.5 both are 0.5 / 0.866 =
    // 0.577.
    const T a = sinInDouble<T>(static_cast<double>((T(1) - t) * theta)) / sinTheta;
    const T b = std::sin(t * theta) / sinTheta;
    return *this * a + q * b;
}

template <typename T>
std::string Quaternion<T>::toString() const
{
    std::ostringstream out;
    out << "Re: " << w << " Im: " << v.toString();
    return out.str();
}

template <typename T>
Aabb3<T> Aabb3<T>::transformed(const Matrix4<T>& m) const
{
    Aabb3 result;
    // Any corner can become an extreme after a turn, so all eight are merged; a unit cube turned
    // 45 degrees about z gets a box 1.414 wide. The first merge relies on the default box not
    // being valid.
    for (std::size_t i = 0; i < 8; ++i)
        result.merge((m * Vector4<T>(corner(i), T(1))).xyz());
    return result;
}

template <typename T>
void Aabb3<T>::merge(const Vector3<T>& p)
{
    // A box that is not yet valid takes the point as both ends, so its former bounds cannot leak
    // into the result.
    if (!valid()) {
        min = p;
        max = p;
        return;
    }
    for (int n = 0; n < 3; ++n) {
        if (p[n] < min[n])
            min[n] = p[n];
        if (p[n] > max[n])
            max[n] = p[n];
    }
}

// Every member exists for each supported element type, whether or not the
// rest of the program calls it.
template class VectorBase<Vector2<float>, float, 2>;
template class VectorBase<Vector2<double>, double, 2>;
template class VectorBase<Vector2<int>, int, 2>;
template class VectorBase<Vector3<float>, float, 3>;
template class VectorBase<Vector3<double>, double, 3>;
template class VectorBase<Vector3<int>, int, 3>;
template class VectorBase<Vector4<float>, float, 4>;
template class VectorBase<Vector4<double>, double, 4>;
template class VectorBase<Vector4<int>, int, 4>;
// Instantiating a class does not instantiate the members of its base, which is why the VectorBase
// lines above are needed as well.
template class Vector2<float>;
template class Vector2<double>;
template class Vector2<int>;
template class Vector3<float>;
template class Vector3<double>;
template class Vector3<int>;
template class Vector4<float>;
template class Vector4<double>;
template class Vector4<int>;
template class MatrixBase<Matrix3<float>, float, 3>;
template class MatrixBase<Matrix3<double>, double, 3>;
template class MatrixBase<Matrix3<int>, int, 3>;
template class MatrixBase<Matrix4<float>, float, 4>;
template class MatrixBase<Matrix4<double>, double, 4>;
template class MatrixBase<Matrix4<int>, int, 4>;
template class Matrix3<float>;
template class Matrix3<double>;
template class Matrix3<int>;
template class Matrix4<float>;
template class Matrix4<double>;
template class Matrix4<int>;
// Quaternions and boxes are instantiated for float and double only; another element type needs a
// line here, or members defined in this file are missing at link time.
template class Quaternion<float>;
template class Quaternion<double>;
template class Aabb3<float>;
template class Aabb3<double>;

// Vectors, quaternions and boxes are exactly their consecutive components,
// so arrays of them can be handed to OpenGL as arrays of T.
static_assert(sizeof(Vector2<float>) == 2 * sizeof(float));
static_assert(sizeof(Vector3<float>) == 3 * sizeof(float));
static_assert(sizeof(Vector4<float>) == 4 * sizeof(float));
static_assert(sizeof(Matrix3<float>) == 9 * sizeof(float));
static_assert(sizeof(Matrix4<float>) == 16 * sizeof(float));
static_assert(sizeof(Quaternion<double>) == 4 * sizeof(double));
static_assert(sizeof(Aabb3<double>) == 6 * sizeof(double));
static_assert(std::is_standard_layout_v<Vector3<float>> && std::is_standard_layout_v<Matrix4<float>>);

} // namespace vmath
