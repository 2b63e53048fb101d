/*
 * Keeps angles in two types that convert into each other implicitly, while a plain number has to
 * be wrapped explicitly, so the unit shows wherever an angle is made. The trigonometric helpers
 * take Radian; a Degree handed to them is converted on the way in by Radian's constructor. Angle
 * arithmetic is defined on Radian alone.
 */
#ifndef VESK_MATH_H
#define VESK_MATH_H

#include "VeskPrerequisites.h"

#include <cmath>

namespace Vesk {

class Degree;

class Radian
{
public:
    explicit Radian(Real r = 0) : mRad(r) {}
    /* Only declared here because Degree is still incomplete; the body follows once both classes
       are defined. Degree(180) arrives as 180 * 0.0174533, about 3.14159. */
    inline Radian(const Degree& d);
    Real valueRadians() const { return mRad; }
    inline Real valueDegrees() const;
    Radian operator+(const Radian& r) const { return Radian(mRad + r.mRad); }
    Radian operator-(const Radian& r) const { return Radian(mRad - r.mRad); }
    Radian operator*(Real f) const { return Radian(mRad * f); }
    Radian operator/(Real f) const { return Radian(mRad / f); }
    Radian operator-() const { return Radian(-mRad); }
    bool operator==(const Radian& r) const { return mRad == r.mRad; }
    bool operator<(const Radian& r) const { return mRad < r.mRad; }

private:
    Real mRad;
};

class Degree
{
public:
    explicit Degree(Real d = 0) : mDeg(d) {}
    Degree(const Radian& r) : mDeg(r.valueDegrees()) {}
    Real valueDegrees() const { return mDeg; }
    Real valueRadians() const { return mDeg * 0.017453292519943295f; }
    bool operator==(const Degree& d) const { return mDeg == d.mDeg; }

private:
    Real mDeg;
};

inline Radian::Radian(const Degree& d) : mRad(d.valueRadians()) {}
inline Real Radian::valueDegrees() const { return mRad * 57.29577951308232f; }

class _VeskExport Math
{
public:
    static const Real PI;
    static const Real TWO_PI;
    static const Real HALF_PI;
    static const Real POS_INFINITY;
    static const Real NEG_INFINITY;

    static Real Abs(Real v) { return std::fabs(v); }
    static Real Sqrt(Real v) { return std::sqrt(v); }
    static Real Sin(const Radian& r) { return std::sin(r.valueRadians()); }
    static Real Cos(const Radian& r) { return std::cos(r.valueRadians()); }
    static Real Tan(const Radian& r) { return std::tan(r.valueRadians()); }
    static Radian ATan(Real v) { return Radian(std::atan(v)); }
    static Real Sign(Real v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
    /* The tolerance is absolute and inclusive, not scaled to the operands: 1000 and 1000.01 are
       unequal by default. NaN equals nothing. */
    static bool RealEqual(Real a, Real b, Real tolerance = 1e-6f) { return std::fabs(b - a) <= tolerance; }
};

}

#endif
