/*
 * Computes the view matrix from a position and direction, and the perspective projection from
 * field of view, aspect and clip distances.
 */
#include "VeskFrustum.h"

namespace Vesk {

Frustum::Frustum() : mFOVy(Degree(45)), mAspect(1.3333333f), mNear(1), mFar(1000), mPosition(Vector3::ZERO) {}

void Frustum::setPositionAndDirection(const Vector3& position, const Vector3& direction, const Vector3& up)
{
    mPosition = position;
    // The view looks down -z: z axis is the reversed direction.
    Vector3 zAxis = (-direction).normalisedCopy();
    Vector3 xAxis = up.crossProduct(zAxis);
    // A direction parallel to up gives a zero cross product, which cannot be normalised. Looking
    // along -y with up +y, x becomes (1,0,0) and y becomes (0,0,-1).
    if (xAxis.length() < 1e-6f)
        xAxis = Vector3::UNIT_X;
    xAxis.normalise();
    Vector3 yAxis = zAxis.crossProduct(xAxis);
    mView = Matrix4(xAxis.x, xAxis.y, xAxis.z, -xAxis.dotProduct(position), yAxis.x, yAxis.y, yAxis.z,
                    -yAxis.dotProduct(position), zAxis.x, zAxis.y, zAxis.z, -zAxis.dotProduct(position), 0, 0, 0, 1);
}

Matrix4 Frustum::getProjectionMatrix() const
{
    Real t = Math::Tan(Radian(mFOVy.valueRadians() * 0.5f));
    Real h = 1.0f / t;
    Real w = h / mAspect;
    Real q, qn;
    // A far distance of 0 means an infinite view; the general formula would put the far plane at
    // the eye.
    if (mFar == 0)
    {
        q = INFINITE_FAR_PLANE_ADJUST - 1;
        qn = mNear * (INFINITE_FAR_PLANE_ADJUST - 2);
    }
    else
    {
        // Maps the near plane to depth -1 and the far plane to 1; near 1 and far 1000 give q =
        // -1.002 and qn = -2.002.
        q = -(mFar + mNear) / (mFar - mNear);
        qn = -2 * mFar * mNear / (mFar - mNear);
    }
    Matrix4 m = Matrix4::ZERO;
    m[0][0] = w;
    m[1][1] = h;
    m[2][2] = q;
    m[2][3] = qn;
    m[3][2] = -1;
    return m;
}

Matrix4 Frustum::getViewMatrix(const Vector3& origin) const
{
    // Moving the world by -origin moves the eye by the same amount.
    Matrix4 v = mView;
    // Adds the rotated origin to the translation; an origin equal to the camera position cancels
    // it to zero.
    v[0][3] += v[0][0] * origin.x + v[0][1] * origin.y + v[0][2] * origin.z;
    v[1][3] += v[1][0] * origin.x + v[1][1] * origin.y + v[1][2] * origin.z;
    v[2][3] += v[2][0] * origin.x + v[2][1] * origin.y + v[2][2] * origin.z;
    return v;
}

}
