/*
 * Stores a plane's normal and offset exactly as given, without normalising.
 */
#ifndef VESK_PLANE_H
#define VESK_PLANE_H

#include "VeskVector.h"

namespace Vesk {

/// The plane normal . p + d = 0.
class _VeskExport Plane
{
public:
    Vector3 normal;
    Real d;

    Plane() : normal(Vector3::ZERO), d(0) {}
    Plane(const Vector3& n, Real dist) : normal(n), d(dist) {}
    Plane(Real a, Real b, Real c, Real dist) : normal(a, b, c), d(dist) {}
    // Signed, and a true distance only for a unit normal: (0, 2, 0) with d = -4 gives 2 at y = 3,
    // one unit away.
    Real getDistance(const Vector3& p) const { return normal.dotProduct(p) + d; }
    bool operator==(const Plane& p) const { return normal == p.normal && d == p.d; }
};

typedef std::vector<Plane> PlaneList;

}

#endif
