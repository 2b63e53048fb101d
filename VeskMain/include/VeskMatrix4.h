/*
 * Combines, applies and compares 4x4 transforms whose translation sits in the last column.
 * Products and transposes come back as new matrices, while setTrans and makeTrans change the
 * matrix in place. Multiplying a Vector4 keeps the resulting w; multiplying a Vector3 divides it
 * out.
 */
#ifndef VESK_MATRIX4_H
#define VESK_MATRIX4_H

#include "VeskVector.h"

namespace Vesk {

/** Row-major 4x4 matrix acting on column vectors (v' = M * v), as the engine
    keeps its transforms. GL wants column-major data: send the transpose. */
class _VeskExport Matrix4
{
public:
    Real m[4][4];

    /// Identity (built in place: static matrices elsewhere may be built before IDENTITY).
    Matrix4()
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = i == j ? 1.0f : 0.0f;
    }
    Matrix4(Real m00, Real m01, Real m02, Real m03, Real m10, Real m11, Real m12, Real m13,
            Real m20, Real m21, Real m22, Real m23, Real m30, Real m31, Real m32, Real m33)
    {
        m[0][0] = m00; m[0][1] = m01; m[0][2] = m02; m[0][3] = m03;
        m[1][0] = m10; m[1][1] = m11; m[1][2] = m12; m[1][3] = m13;
        m[2][0] = m20; m[2][1] = m21; m[2][2] = m22; m[2][3] = m23;
        m[3][0] = m30; m[3][1] = m31; m[3][2] = m32; m[3][3] = m33;
    }

    // Yields a pointer to the row, so a second index picks the column; neither index is checked
    // and both must be 0 to 3.
    Real* operator[](size_t row) { return m[row]; }
    const Real* operator[](size_t row) const { return m[row]; }

    // The right-hand matrix acts first: a translation by 5 times a scale by 2 takes x = 1 to 7,
    // the reverse order to 12.
    Matrix4 concatenate(const Matrix4& m2) const
    {
        // Writing into a separate result keeps both operands intact while they are read, even for
        // m * m. The loops overwrite every element of the starting value.
        Matrix4 r(ZERO);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[i][0] * m2.m[0][j] + m[i][1] * m2.m[1][j] + m[i][2] * m2.m[2][j] +
                            m[i][3] * m2.m[3][j];
        return r;
    }
    Matrix4 operator*(const Matrix4& m2) const { return concatenate(m2); }
    Vector4 operator*(const Vector4& v) const
    {
        return Vector4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
                       m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w);
    }
    /// Transforms a point (w = 1) and divides by the resulting w.
    Vector3 operator*(const Vector3& v) const
    {
        // The resulting w must not be zero. With a bottom row of (0, 0, -1, 0), a point at z = -4
        // gets w = 4 and is scaled by 0.25; with (0, 0, 0, 1) the division changes nothing.
        Real invW = 1.0f / (m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3]);
        return Vector3((m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3]) * invW,
                       (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3]) * invW,
                       (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]) * invW);
    }
    Matrix4 operator+(const Matrix4& m2) const
    {
        Matrix4 r(ZERO);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = m[i][j] + m2.m[i][j];
        return r;
    }
    // Exact comparison without tolerance, so matrices that differ only by rounding are unequal.
    bool operator==(const Matrix4& m2) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != m2.m[i][j])
                    return false;
        return true;
    }
    bool operator!=(const Matrix4& m2) const { return !(*this == m2); }
    Matrix4 transpose() const
    {
        // The constructor takes its values row by row, so passing columns swaps the axes; the
        // translation ends up in the bottom row.
        return Matrix4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1],
                       m[0][2], m[1][2], m[2][2], m[3][2], m[0][3], m[1][3], m[2][3], m[3][3]);
    }
    void setTrans(const Vector3& v)
    {
        m[0][3] = v.x;
        m[1][3] = v.y;
        m[2][3] = v.z;
    }
    // The reset has to come before setTrans, which writes just three elements; any earlier
    // rotation or scale is lost.
    void makeTrans(const Vector3& v)
    {
        *this = IDENTITY;
        setTrans(v);
    }
    Matrix4 inverse() const;

    static const Matrix4 ZERO;
    static const Matrix4 IDENTITY;
    /// Maps clip space x, y in [-1, 1] to image space [0, 1] with y pointing down.
    static const Matrix4 CLIPSPACE2DTOIMAGESPACE;
};

}

#endif
