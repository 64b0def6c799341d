// Small value types of the viewer's geometry: 2-, 3- and 4-component
// vectors, 3x3 and 4x4 column-major matrices, quaternions and axis-aligned
// boxes. The templates are instantiated once, in vmath.cpp, for the element
// types the viewer supports (float, double and int; quaternions and boxes
// for float and double only).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

// Index checks stay active in release builds: an index out of range ends
// the program with the usual assertion report instead of touching memory
// outside the object.
#define VMATH_ASSERT(cond)                                                                                             \
    ((cond) ? static_cast<void>(0) : ::vmath::detail::assertionFailed(#cond, __FILE__, __LINE__, __PRETTY_FUNCTION__))

namespace vmath {

// Tolerance of every equality test of the vector math types.
constexpr double EPSILON = 4.37114e-5;

namespace detail {

constexpr double kPi = 3.141592653589793;

// Reports the failed check as a critical message of the utilities' log and
// aborts.
[[noreturn]] void assertionFailed(const char* expr, const char* file, int line, const char* function);

inline double degreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}

// |a - b| < EPSILON, the difference formed in T; a NaN never compares close.
template <typename T>
bool closeTo(T a, T b)
{
    return static_cast<double>(std::abs(a - b)) < EPSILON;
}

// |a - b| >= EPSILON, the difference formed in T; a NaN never compares apart.
template <typename T>
bool apart(T a, T b)
{
    return static_cast<double>(std::abs(a - b)) >= EPSILON;
}

// Square root taken in double precision and rounded (or, for int,
// truncated) back to T.
template <typename T>
T sqrtInDouble(T value)
{
    return static_cast<T>(std::sqrt(static_cast<double>(value)));
}

} // namespace detail

// Operations shared by the three vector templates. V is the vector type,
// which provides operator[] over its N components.
template <typename V, typename T, int N>
class VectorBase {
public:
    V operator+(const V& r) const
    {
        return zip(r, [](T a, T b) { return a + b; });
    }
    V operator-(const V& r) const
    {
        return zip(r, [](T a, T b) { return a - b; });
    }
    V operator*(const V& r) const
    {
        return zip(r, [](T a, T b) { return a * b; });
    }
    V operator/(const V& r) const
    {
        return zip(r, [](T a, T b) { return a / b; });
    }

    V& operator+=(const V& r) { return self() = *this + r; }
    V& operator-=(const V& r) { return self() = *this - r; }
    V& operator*=(const V& r) { return self() = *this * r; }
    V& operator/=(const V& r) { return self() = *this / r; }

    V operator+(T s) const
    {
        return map([s](T a) { return a + s; });
    }
    V operator-(T s) const
    {
        return map([s](T a) { return a - s; });
    }
    V operator*(T s) const
    {
        return map([s](T a) { return a * s; });
    }
    V operator/(T s) const
    {
        return map([s](T a) { return a / s; });
    }

    V& operator+=(T s) { return self() = *this + s; }
    V& operator-=(T s) { return self() = *this - s; }
    V& operator*=(T s) { return self() = *this * s; }
    V& operator/=(T s) { return self() = *this / s; }

    bool operator==(const V& r) const
    {
        for (int n = 0; n < N; ++n) {
            if (!detail::closeTo(self()[n], r[n]))
                return false;
        }
        return true;
    }
    bool operator!=(const V& r) const { return !(*this == r); }

    V operator-() const
    {
        return map([](T a) { return -a; });
    }

    T lengthSq() const
    {
        T sum = 0;
        for (int n = 0; n < N; ++n)
            sum += self()[n] * self()[n];
        return sum;
    }
    T length() const { return detail::sqrtInDouble(lengthSq()); }

    void normalize()
    {
        const T len = length();
        for (int n = 0; n < N; ++n)
            self()[n] /= len;
    }

    V lerp(T t, const V& r) const { return *this + (r - self()) * t; }

    std::string toString() const
    {
        std::ostringstream out;
        out << "[";
        for (int n = 0; n < N; ++n)
            out << (n ? "," : "") << self()[n];
        out << "]";
        return out.str();
    }

protected:
    VectorBase() = default;

private:
    V& self() { return static_cast<V&>(*this); }
    const V& self() const { return static_cast<const V&>(*this); }

    template <typename F>
    V map(F f) const
    {
        V result;
        for (int n = 0; n < N; ++n)
            result[n] = f(self()[n]);
        return result;
    }
    template <typename F>
    V zip(const V& r, F f) const
    {
        V result;
        for (int n = 0; n < N; ++n)
            result[n] = f(self()[n], r[n]);
        return result;
    }
};

template <typename T>
class Vector2 : public VectorBase<Vector2<T>, T, 2> {
public:
    T x, y;

    Vector2() : x(0), y(0) {}
    Vector2(T nx, T ny) : x(nx), y(ny) {}

    T& operator[](int n)
    {
        VMATH_ASSERT(n >= 0 && n <= 1);
        return n == 0 ? x : y;
    }
    const T& operator[](int n) const
    {
        VMATH_ASSERT(n >= 0 && n <= 1);
        return n == 0 ? x : y;
    }

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    // (b - a) as a unit vector.
    static Vector2 vectorDirection(const Vector2& a, const Vector2& b)
    {
        Vector2 d = b - a;
        d.normalize();
        return d;
    }
    // The unit direction from a to b turned by +90 degrees.
    static Vector2 vectorNormal(const Vector2& a, const Vector2& b)
    {
        const Vector2 d = b - a;
        const T len = d.length();
        return Vector2(-(d.y / len), d.x / len);
    }
};

template <typename T>
class Vector3 : public VectorBase<Vector3<T>, T, 3> {
public:
    T x, y, z;

    Vector3() : x(0), y(0), z(0) {}
    Vector3(T nx, T ny, T nz) : x(nx), y(ny), z(nz) {}
    Vector3(const Vector2<T>& xy, T nz) : x(xy.x), y(xy.y), z(nz) {}

    T& operator[](int n)
    {
        VMATH_ASSERT(n >= 0 && n <= 2);
        return n == 0 ? x : (n == 1 ? y : z);
    }
    const T& operator[](int n) const
    {
        VMATH_ASSERT(n >= 0 && n <= 2);
        return n == 0 ? x : (n == 1 ? y : z);
    }

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    T dotProduct(const Vector3& r) const { return x * r.x + y * r.y + z * r.z; }
    Vector3 crossProduct(const Vector3& r) const
    {
        return Vector3(y * r.z - z * r.y, z * r.x - x * r.z, x * r.y - y * r.x);
    }
    static Vector3 crossProduct(const Vector3& a, const Vector3& b) { return a.crossProduct(b); }

    // a x b as a unit vector.
    static Vector3 vectorNormal(const Vector3& a, const Vector3& b)
    {
        Vector3 n = a.crossProduct(b);
        n.normalize();
        return n;
    }
    // Unit normal of the triangle a, b, c; counter-clockwise order gives the
    // right-handed normal.
    static Vector3 vectorNormal(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        return vectorNormal(b - a, c - a);
    }

    static Vector3 mean(const Vector3& a, const Vector3& b)
    {
        if constexpr (std::is_integral_v<T>) {
            return (a + b) / T(2);
        } else {
            return (a + b) * T(0.5);
        }
    }
    static Vector3 mean(const Vector3& a, const Vector3& b, const Vector3& c) { return ((a + b) + c) / T(3); }

    // Rotates in place by Rx(ax) * Ry(ay) * Rz(az), angles in degrees: the z
    // rotation acts first.
    void rotate(T ax, T ay, T az);
};

template <typename T>
class Vector4 : public VectorBase<Vector4<T>, T, 4> {
public:
    T x, y, z, w;

    Vector4() : x(0), y(0), z(0), w(0) {}
    Vector4(T nx, T ny, T nz, T nw) : x(nx), y(ny), z(nz), w(nw) {}
    Vector4(T nx, T ny, T nz) : x(nx), y(ny), z(nz), w(1) {}
    Vector4(const Vector3<T>& xyz, T nw) : x(xyz.x), y(xyz.y), z(xyz.z), w(nw) {}
    explicit Vector4(const Vector3<T>& xyz) : Vector4(xyz, T(1)) {}

    T& operator[](int n)
    {
        VMATH_ASSERT(n >= 0 && n <= 3);
        return component(*this, n);
    }
    const T& operator[](int n) const
    {
        VMATH_ASSERT(n >= 0 && n <= 3);
        return component(*this, n);
    }

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    // Homogeneous division; a w of exactly 0 (a direction) or 1 leaves the
    // components as they are.
    Vector3<T> xyz() const
    {
        if (w == T(0) || w == T(1))
            return Vector3<T>(x, y, z);
        const T reciprocal = static_cast<T>(1.0 / w);
        return Vector3<T>(x * reciprocal, y * reciprocal, z * reciprocal);
    }

private:
    template <typename Self>
    static auto& component(Self& v, int n)
    {
        switch (n) {
        case 0:
            return v.x;
        case 1:
            return v.y;
        case 2:
            return v.z;
        default:
            return v.w;
        }
    }
};

using Vector3f = Vector3<float>;

// Operations shared by the two matrix templates. M is the matrix type; the
// N x N elements are stored column-major: row r, column c is data[c * N + r].
template <typename M, typename T, int N>
class MatrixBase {
public:
    T data[N * N];

    void identity()
    {
        for (int k = 0; k < N * N; ++k)
            data[k] = (k % (N + 1) == 0) ? T(1) : T(0);
    }

    // Column x, row y, both from 0.
    T& at(int x, int y)
    {
        checkAt(x, y);
        return data[x * N + y];
    }
    const T& at(int x, int y) const
    {
        checkAt(x, y);
        return data[x * N + y];
    }

    // Row i, column j, both from 1.
    T& operator()(int i, int j)
    {
        checkRowColumn(i, j);
        return data[(j - 1) * N + (i - 1)];
    }
    const T& operator()(int i, int j) const
    {
        checkRowColumn(i, j);
        return data[(j - 1) * N + (i - 1)];
    }

    operator T*() { return data; }
    operator const T*() const { return data; }

    M& operator=(const T* values)
    {
        for (int k = 0; k < N * N; ++k)
            data[k] = values[k];
        return self();
    }

    M operator+(const M& r) const
    {
        return zip(r, [](T a, T b) { return a + b; });
    }
    M operator-(const M& r) const
    {
        return zip(r, [](T a, T b) { return a - b; });
    }

    M operator+(T s) const
    {
        return map([s](T a) { return a + s; });
    }
    M operator-(T s) const
    {
        return map([s](T a) { return a - s; });
    }
    M operator*(T s) const
    {
        return map([s](T a) { return a * s; });
    }
    M operator/(T s) const
    {
        return map([s](T a) { return a / s; });
    }

    // The product this * r for column vectors: r acts first.
    M operator*(M r) const
    {
        M product;
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                T sum = 0;
                for (int k = 0; k < N; ++k)
                    sum += data[k * N + i] * r.data[j * N + k];
                product.data[j * N + i] = sum;
            }
        }
        return product;
    }

    // Only a difference of at least EPSILON makes two matrices unequal, so a
    // NaN element does not.
    bool operator==(const M& r) const
    {
        for (int k = 0; k < N * N; ++k) {
            if (detail::apart(data[k], r.data[k]))
                return false;
        }
        return true;
    }
    bool operator!=(const M& r) const { return !(*this == r); }

    M transpose() const
    {
        M result;
        for (int c = 0; c < N; ++c) {
            for (int r = 0; r < N; ++r)
                result.data[r * N + c] = data[c * N + r];
        }
        return result;
    }

    M lerp(T t, const M& r) const { return self() + (r - self()) * t; }

    // One line per row: "|\t", each element followed by "\t", then "|".
    std::string toString() const
    {
        std::ostringstream out;
        for (int r = 0; r < N; ++r) {
            out << "|\t";
            for (int c = 0; c < N; ++c)
                out << data[c * N + r] << "\t";
            out << "|\n";
        }
        return out.str();
    }

    // (Mx * My) * Mz from three angles in degrees. Acting on column vectors
    // each factor turns by the negated angle about its axis.
    static M createRotationAroundAxis(T xDeg, T yDeg, T zDeg)
    {
        M mx, my, mz;
        setPlaneRotation(mx, 1, 2, xDeg);
        setPlaneRotation(my, 2, 0, yDeg);
        setPlaneRotation(mz, 0, 1, zDeg);
        return (mx * my) * mz;
    }

protected:
    MatrixBase() = default;

    void copyFrom(const T* values)
    {
        for (int k = 0; k < N * N; ++k)
            data[k] = values[k];
    }

private:
    M& self() { return static_cast<M&>(*this); }
    const M& self() const { return static_cast<const M&>(*this); }

    void checkAt(int x, int y) const
    {
        if constexpr (N == 3) {
            VMATH_ASSERT(x >= 0 && x < 3);
            VMATH_ASSERT(y >= 0 && y < 3);
        } else {
            VMATH_ASSERT(x >= 0 && x < 4);
            VMATH_ASSERT(y >= 0 && y < 4);
        }
    }
    void checkRowColumn(int i, int j) const
    {
        if constexpr (N == 3) {
            VMATH_ASSERT(i >= 1 && i <= 3);
            VMATH_ASSERT(j >= 1 && j <= 3);
        } else {
            VMATH_ASSERT(i >= 1 && i <= 4);
            VMATH_ASSERT(j >= 1 && j <= 4);
        }
    }

    // Puts cos at (a, a) and (b, b), -sin at column a, row b and sin at
    // column b, row a. The radians are rounded to T and their sine and cosine
    // taken in T's own precision (truncated for int).
    static void setPlaneRotation(M& m, int a, int b, T degrees)
    {
        const T radians = static_cast<T>(detail::degreesToRadians(static_cast<double>(degrees)));
        const T c = static_cast<T>(std::cos(radians));
        const T s = static_cast<T>(std::sin(radians));
        m.at(a, a) = c;
        m.at(a, b) = -s;
        m.at(b, a) = s;
        m.at(b, b) = c;
    }

    template <typename F>
    M map(F f) const
    {
        M result;
        for (int k = 0; k < N * N; ++k)
            result.data[k] = f(data[k]);
        return result;
    }
    template <typename F>
    M zip(const M& r, F f) const
    {
        M result;
        for (int k = 0; k < N * N; ++k)
            result.data[k] = f(data[k], r.data[k]);
        return result;
    }
};

template <typename T>
class Matrix3 : public MatrixBase<Matrix3<T>, T, 3> {
    using Base = MatrixBase<Matrix3<T>, T, 3>;

public:
    using Base::data;
    using Base::operator=;
    using Base::operator*;

    Matrix3() { this->identity(); }
    explicit Matrix3(const T* values) { this->copyFrom(values); }
    Matrix3(const Matrix3&) = default;
    Matrix3& operator=(const Matrix3&) = default;

    Vector3<T> operator*(const Vector3<T>& v) const
    {
        return Vector3<T>(data[0] * v.x + data[3] * v.y + data[6] * v.z, data[1] * v.x + data[4] * v.y + data[7] * v.z,
                          data[2] * v.x + data[5] * v.y + data[8] * v.z);
    }

    T det() const;
    // The adjugate times the reciprocal of the determinant; a singular matrix
    // gives non-finite elements.
    Matrix3 inverse() const;
};

template <typename T>
class Matrix4 : public MatrixBase<Matrix4<T>, T, 4> {
    using Base = MatrixBase<Matrix4<T>, T, 4>;

public:
    using Base::data;
    using Base::operator=;
    using Base::operator*;

    Matrix4() { this->identity(); }
    explicit Matrix4(const T* values) { this->copyFrom(values); }
    // Copied in memory order: the array's first index is the column.
    explicit Matrix4(const T values[4][4]) { this->copyFrom(&values[0][0]); }
    // The four vectors become the four columns.
    explicit Matrix4(const Vector4<T>* columns);
    Matrix4(const Matrix4&) = default;
    Matrix4& operator=(const Matrix4&) = default;

    Vector4<T> operator*(const Vector4<T>& v) const
    {
        return Vector4<T>(data[0] * v.x + data[4] * v.y + data[8] * v.z + data[12] * v.w,
                          data[1] * v.x + data[5] * v.y + data[9] * v.z + data[13] * v.w,
                          data[2] * v.x + data[6] * v.y + data[10] * v.z + data[14] * v.w,
                          data[3] * v.x + data[7] * v.y + data[11] * v.z + data[15] * v.w);
    }
    // The upper-left 3x3 block only: no translation, no division by w.
    Vector3<T> operator*(const Vector3<T>& v) const
    {
        return Vector3<T>(data[0] * v.x + data[4] * v.y + data[8] * v.z, data[1] * v.x + data[5] * v.y + data[9] * v.z,
                          data[2] * v.x + data[6] * v.y + data[10] * v.z);
    }

    T det() const;
    // The transposed cofactor matrix divided element by element by the
    // determinant; a singular matrix gives non-finite elements.
    Matrix4 inverse() const;

    static Matrix4 createTranslation(T x, T y, T z, T w = 1);
    static Matrix4 createScale(T sx, T sy, T sz);
    static Matrix4 createLookAt(const Vector3<T>& eye, const Vector3<T>& center, const Vector3<T>& up);
    static Matrix4 createFrustum(T left, T right, T bottom, T top, T zNear, T zFar);
    static Matrix4 createOrtho(T left, T right, T bottom, T top, T zNear, T zFar);
    // Perspective projection from a vertical field of view in degrees,
    // without guards.
    static Matrix4 Perspective_vmath(T fovy, T aspect, T zNear, T zFar);
    // The same projection; degenerate parameters give the identity.
    static Matrix4 Perspective(T fovy, T aspect, T zNear, T zFar);

    void setTranslation(const Vector3<T>& v) { setTranslation(v.x, v.y, v.z); }
    void setTranslation(T x, T y, T z)
    {
        data[12] = x;
        data[13] = y;
        data[14] = z;
        data[15] = 1;
    }
    Vector3<T> getTranslation() const { return Vector3<T>(data[12], data[13], data[14]); }

    // Copies m into the upper-left 3x3 block.
    void setRotation(const Matrix3<T>& m)
    {
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r)
                data[c * 4 + r] = m.data[c * 3 + r];
        }
    }

    // The diagonal itself, not the lengths of the columns.
    Vector3<T> getScale() const { return Vector3<T>(data[0], data[5], data[10]); }
    void setScale(T s) { setScale(s, s, s); }
    void setScale(T sx, T sy, T sz)
    {
        data[0] = sx;
        data[5] = sy;
        data[10] = sz;
    }
    void setScale(const Vector3<T>& s) { setScale(s.x, s.y, s.z); }
};

template <typename T>
class Quaternion {
public:
    T w;
    Vector3<T> v;

    // The zero quaternion, not the identity rotation.
    Quaternion() : w(0), v(0, 0, 0) {}
    Quaternion(T w_, const Vector3<T>& v_) : w(w_), v(v_) {}
    Quaternion(T w_, T x, T y, T z) : w(w_), v(x, y, z) {}

    Quaternion operator+(const Quaternion& q) const { return Quaternion(w + q.w, v + q.v); }
    Quaternion operator-(const Quaternion& q) const { return Quaternion(w - q.w, v - q.v); }
    Quaternion& operator+=(const Quaternion& q) { return *this = *this + q; }
    Quaternion& operator-=(const Quaternion& q) { return *this = *this - q; }

    // Hamilton product this * q.
    Quaternion operator*(const Quaternion& q) const;
    Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
    Quaternion operator*(T s) const { return Quaternion(w * s, v * s); }
    Quaternion& operator*=(T s) { return *this = *this * s; }

    bool operator==(const Quaternion& q) const { return detail::closeTo(w, q.w) && v == q.v; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    Quaternion operator-() const { return Quaternion(-w, -v); }
    // The conjugate.
    Quaternion operator~() const { return Quaternion(w, -v); }

    T length() const { return static_cast<T>(std::sqrt(w * w + v.x * v.x + v.y * v.y + v.z * v.z)); }
    T lengthSq() const { return w * w + v.lengthSq(); }
    void normalize();

    static Quaternion fromEulerAngles(T xDeg, T yDeg, T zDeg);
    // The axis is used as given, without normalisation.
    static Quaternion fromAxisRot(const Vector3<T>& axis, float angleDeg);

    // The rotation matrix for column vectors, from the components as they
    // are (no normalisation first).
    Matrix3<T> rotMatrix() const;
    Matrix4<T> transform() const;

    static Quaternion fromMatrix(const Matrix3<T>& m);
    static Quaternion fromMatrix(const Matrix4<T>& m);

    Quaternion lerp(T t, const Quaternion& q) const;
    // Spherical interpolation; takes no shorter-arc shortcut and does not
    // clamp the cosine.
    Quaternion slerp(T t, const Quaternion& q) const;

    std::string toString() const;

private:
    template <typename M>
    static Quaternion fromRotationBlock(const M& m);
};

template <typename T>
class Aabb3 {
public:
    Vector3<T> min;
    Vector3<T> max;

    // The invalid box min = (1, 1, 1), max = (-1, -1, -1).
    Aabb3() { invalidate(); }

    bool valid() const { return max.x >= min.x && max.y >= min.y && max.z >= min.z; }
    void invalidate()
    {
        min = Vector3<T>(1, 1, 1);
        max = Vector3<T>(-1, -1, -1);
    }

    Vector3<T> center() const { return (min + max) * T(0.5); }
    // The half size.
    Vector3<T> extent() const { return (max - min) * T(0.5); }
    Vector3<T> size() const { return max - min; }

    // Corner i: bit 0 set picks min.x, bit 1 min.y, bit 2 min.z; corner 0 is
    // max and corner 7 is min.
    Vector3<T> point(std::size_t i) const
    {
        VMATH_ASSERT(i < 8);
        return corner(i);
    }

    // The box around the eight corners transformed by m (divided by w unless
    // w is exactly 0 or 1).
    Aabb3 transformed(const Matrix4<T>& m) const;
    Aabb3 operator*(const Matrix4<T>& m) const { return transformed(m); }
    Aabb3& operator*=(const Matrix4<T>& m) { return *this = transformed(m); }

private:
    Vector3<T> corner(std::size_t i) const
    {
        return Vector3<T>((i & 1) ? min.x : max.x, (i & 2) ? min.y : max.y, (i & 4) ? min.z : max.z);
    }
    void merge(const Vector3<T>& p);
};

extern template class VectorBase<Vector2<float>, float, 2>;
extern template class VectorBase<Vector2<double>, double, 2>;
extern template class VectorBase<Vector2<int>, int, 2>;
extern template class VectorBase<Vector3<float>, float, 3>;
extern template class VectorBase<Vector3<double>, double, 3>;
extern template class VectorBase<Vector3<int>, int, 3>;
extern template class VectorBase<Vector4<float>, float, 4>;
extern template class VectorBase<Vector4<double>, double, 4>;
extern template class VectorBase<Vector4<int>, int, 4>;
extern template class Vector2<float>;
extern template class Vector2<double>;
extern template class Vector2<int>;
extern template class Vector3<float>;
extern template class Vector3<double>;
extern template class Vector3<int>;
extern template class Vector4<float>;
extern template class Vector4<double>;
extern template class Vector4<int>;
extern template class MatrixBase<Matrix3<float>, float, 3>;
extern template class MatrixBase<Matrix3<double>, double, 3>;
extern template class MatrixBase<Matrix3<int>, int, 3>;
extern template class MatrixBase<Matrix4<float>, float, 4>;
extern template class MatrixBase<Matrix4<double>, double, 4>;
extern template class MatrixBase<Matrix4<int>, int, 4>;
extern template class Matrix3<float>;
extern template class Matrix3<double>;
extern template class Matrix3<int>;
extern template class Matrix4<float>;
extern template class Matrix4<double>;
extern template class Matrix4<int>;
extern template class Quaternion<float>;
extern template class Quaternion<double>;
extern template class Aabb3<float>;
extern template class Aabb3<double>;

} // namespace vmath

#undef VMATH_ASSERT
