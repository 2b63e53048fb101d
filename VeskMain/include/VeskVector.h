/*
 * Provides three- and four-component vectors of Real with public components. The arithmetic
 * operators return new vectors, while normalise and the writable index operator change the object
 * in place. Indexing and ptr count from the address of x, so the components must stay declared in
 * order, and an index is not range-checked.
 */
#ifndef VESK_VECTOR_H
#define VESK_VECTOR_H

#include "VeskMath.h"

namespace Vesk {

class _VeskExport Vector3
{
public:
    Real x, y, z;

    Vector3() : x(0), y(0), z(0) {}
    Vector3(Real fx, Real fy, Real fz) : x(fx), y(fy), z(fz) {}
    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    /* Exact comparison without tolerance: results that differ only by rounding are unequal. */
    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return !(*this == v); }
    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(Real f) const { return Vector3(x * f, y * f, z * f); }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }
    Real dotProduct(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 crossProduct(const Vector3& v) const
    {
        /* Order matters, as swapping the operands flips the sign: (1,0,0) with (0,1,0) gives
           (0,0,1). */
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    Real length() const { return std::sqrt(x * x + y * y + z * z); }
    Real normalise()
    {
        Real len = length();
        /* A length of 1e-08 or less leaves the vector as it is, which avoids dividing by zero. */
        if (len > 1e-08f)
        {
            Real inv = 1.0f / len;
            x *= inv;
            y *= inv;
            z *= inv;
        }
        /* The length before scaling: (3,0,4) returns 5 and becomes (0.6,0,0.8). */
        return len;
    }
    Vector3 normalisedCopy() const
    {
        Vector3 r(*this);
        r.normalise();
        return r;
    }

    static const Vector3 ZERO;
    static const Vector3 UNIT_X;
    static const Vector3 UNIT_Y;
    static const Vector3 UNIT_Z;
    static const Vector3 NEGATIVE_UNIT_Z;
};

class _VeskExport Vector4
{
public:
    Real x, y, z, w;

    Vector4() : x(0), y(0), z(0), w(0) {}
    Vector4(Real fx, Real fy, Real fz, Real fw) : x(fx), y(fy), z(fz), w(fw) {}
    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    const Real* ptr() const { return &x; }
    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    Real dotProduct(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};

}

#endif
