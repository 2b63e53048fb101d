#ifndef VESK_LIGHT_H
#define VESK_LIGHT_H

#include "VeskColourValue.h"
#include "VeskMath.h"
#include "VeskMemoryAllocator.h"
#include "VeskVector.h"

namespace Vesk {

/// A light source as the fixed-function pipeline sees it.
class _VeskExport Light : public AllocatedObject
{
public:
    enum LightTypes
    {
        LT_POINT = 0,
        LT_DIRECTIONAL = 1,
        LT_SPOTLIGHT = 2
    };

    Light();

    void setType(LightTypes type) { mType = type; }
    LightTypes getType() const { return mType; }
    void setPosition(const Vector3& p) { mPosition = p; }
    const Vector3& getPosition() const { return mPosition; }
    void setDirection(const Vector3& d) { mDirection = d; }
    const Vector3& getDirection() const { return mDirection; }
    void setDiffuseColour(const ColourValue& c) { mDiffuse = c; }
    const ColourValue& getDiffuseColour() const { return mDiffuse; }
    void setSpecularColour(const ColourValue& c) { mSpecular = c; }
    const ColourValue& getSpecularColour() const { return mSpecular; }
    void setAttenuation(Real range, Real constant, Real linear, Real quadratic)
    {
        mRange = range;
        mAttenuationConst = constant;
        mAttenuationLinear = linear;
        mAttenuationQuad = quadratic;
    }
    Real getAttenuationRange() const { return mRange; }
    Real getAttenuationConstant() const { return mAttenuationConst; }
    Real getAttenuationLinear() const { return mAttenuationLinear; }
    Real getAttenuationQuadric() const { return mAttenuationQuad; }
    void setSpotlightRange(const Radian& inner, const Radian& outer, Real falloff = 1.0f)
    {
        mSpotInner = inner;
        mSpotOuter = outer;
        mSpotFalloff = falloff;
    }
    const Radian& getSpotlightInnerAngle() const { return mSpotInner; }
    const Radian& getSpotlightOuterAngle() const { return mSpotOuter; }
    Real getSpotlightFalloff() const { return mSpotFalloff; }

    /// The world position lights are placed at; equal to the position unless a node moves the light.
    const Vector3& getDerivedPosition() const { return mPosition; }
    /// The world direction (unit length).
    Vector3 getDerivedDirection() const { return mDirection.normalisedCopy(); }
    /** Position for GL: (x, y, z, 1) for point and spot lights, the reversed
        direction with w 0 for directional lights. `cameraRelative` subtracts the
        camera-relative origin, when one is set. */
    Vector4 getAs4DVector(bool cameraRelative = false) const;
    void _setCameraRelative(const Vector3* origin) { mCameraRelativeOrigin = origin; }

private:
    LightTypes mType;
    Vector3 mPosition;
    Vector3 mDirection;
    ColourValue mDiffuse;
    ColourValue mSpecular;
    Real mRange;
    Real mAttenuationConst;
    Real mAttenuationLinear;
    Real mAttenuationQuad;
    Radian mSpotInner;
    Radian mSpotOuter;
    Real mSpotFalloff;
    const Vector3* mCameraRelativeOrigin;
};

typedef std::vector<Light*> LightList;

}

#endif
