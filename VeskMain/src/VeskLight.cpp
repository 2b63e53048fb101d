/*
 * Gives a light its defaults and packs it into one homogeneous vector, whose w tells a direction
 * (0) from a position (1).
 */
#include "VeskLight.h"

namespace Vesk {

Light::Light()
    : mType(LT_POINT), mPosition(Vector3::ZERO), mDirection(Vector3::NEGATIVE_UNIT_Z),
      mDiffuse(ColourValue::White), mSpecular(ColourValue::Black), mRange(100000), mAttenuationConst(1),
      mAttenuationLinear(0), mAttenuationQuad(0), mSpotInner(Degree(30)), mSpotOuter(Degree(40)),
      mSpotFalloff(1), mCameraRelativeOrigin(0)
{
}

Vector4 Light::getAs4DVector(bool cameraRelative) const
{
    if (mType == LT_DIRECTIONAL)
    {
        // Negated, so the vector points towards the light, against the way it shines.
        Vector3 d = -getDerivedDirection();
        return Vector4(d.x, d.y, d.z, 0);
    }
    Vector3 p = getDerivedPosition();
    if (cameraRelative && mCameraRelativeOrigin)
        p = p - *mCameraRelativeOrigin;
    return Vector4(p.x, p.y, p.z, 1);
}

}
