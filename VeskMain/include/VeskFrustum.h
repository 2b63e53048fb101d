#ifndef VESK_FRUSTUM_H
#define VESK_FRUSTUM_H

#include "VeskMath.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocator.h"

namespace Vesk {

/** A perspective view volume placed in the world: what a camera or a texture
    projector sees. */
class _VeskExport Frustum : public AllocatedObject
{
public:
    /// Keeps depth of an infinite far plane just inside the clip volume.
    static const Real INFINITE_FAR_PLANE_ADJUST;

    Frustum();
    virtual ~Frustum() {}

    void setFOVy(const Radian& fovy) { mFOVy = fovy; }
    const Radian& getFOVy() const { return mFOVy; }
    void setAspectRatio(Real ratio) { mAspect = ratio; }
    Real getAspectRatio() const { return mAspect; }
    /// 0 means an infinite far plane.
    void setNearClipDistance(Real d) { mNear = d; }
    void setFarClipDistance(Real d) { mFar = d; }
    Real getNearClipDistance() const { return mNear; }
    Real getFarClipDistance() const { return mFar; }

    /// Places the frustum at a position looking along a direction (with a preferred up).
    void setPositionAndDirection(const Vector3& position, const Vector3& direction,
                                 const Vector3& up = Vector3::UNIT_Y);
    const Vector3& getPosition() const { return mPosition; }

    /// GL-style perspective projection (clip space z in [-1, 1]).
    Matrix4 getProjectionMatrix() const;
    Matrix4 getViewMatrix() const { return mView; }
    /// The view as seen from a point taken as the world's origin (camera-relative rendering).
    Matrix4 getViewMatrix(const Vector3& origin) const;

private:
    Radian mFOVy;
    Real mAspect;
    Real mNear;
    Real mFar;
    Vector3 mPosition;
    Matrix4 mView;
};

}

#endif
