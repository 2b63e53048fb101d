/*
 * An RGBA colour that defaults to opaque white, with exact comparison and access through a
 * pointer.
 */
#ifndef VESK_COLOUR_VALUE_H
#define VESK_COLOUR_VALUE_H

#include "VeskPrerequisites.h"

namespace Vesk {

class _VeskExport ColourValue
{
public:
    Real r, g, b, a;

    /* A lone argument sets red only: ColourValue(0.5f) is (0.5, 1, 1, 1). */
    explicit ColourValue(Real red = 1.0f, Real green = 1.0f, Real blue = 1.0f, Real alpha = 1.0f)
        : r(red), g(green), b(blue), a(alpha)
    {
    }
    bool operator==(const ColourValue& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColourValue& c) const { return !(*this == c); }
    /* Relies on r, g, b, a staying declared in this order. */
    const Real* ptr() const { return &r; }

    static const ColourValue ZERO;
    static const ColourValue Black;
    static const ColourValue White;
    static const ColourValue Red;
    static const ColourValue Green;
    static const ColourValue Blue;
};

}

#endif
