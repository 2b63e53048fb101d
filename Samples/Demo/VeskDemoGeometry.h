#ifndef VESK_DEMO_GEOMETRY_H
#define VESK_DEMO_GEOMETRY_H

// Meshes in engine buffers and the small builders and matrices the scenes share.

#include "VeskBlendMode.h"
#include "VeskHardwareBufferManager.h"
#include "VeskMatrix4.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <cmath>
#include <memory>
#include <vector>

namespace VeskDemo {

using namespace Vesk;

struct Vertex
{
    float pos[3];
    float normal[3];
    uint32 colour;  // bytes R, G, B, A
    float uv0[3];   // set 0: three components, so that a 3D texture can be cut through
    float uv1[2];   // set 1: light-map coordinates
};

inline Vertex vertex(const Vector3& p, const Vector3& n, uint32 colour, const Vector3& uv0 = Vector3::ZERO,
              float u1 = 0, float v1 = 0)
{
    return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, colour, {uv0.x, uv0.y, uv0.z}, {u1, v1}};
}

inline uint32 rgba(float r, float g, float b, float a = 1)
{
    auto c = [](float v) { return static_cast<uint32>(std::lround(std::fmax(0.f, std::fmin(1.f, v)) * 255)); };
    return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}

/// Vertices and 16-bit indexes in engine buffers, drawn as a triangle list.
class Mesh
{
public:
    Mesh(const std::vector<Vertex>& verts, const std::vector<uint16>& idx)
        : mVertexData(new VertexData()), mIndexData(new IndexData())
    {
        VertexDeclaration* decl = mVertexData->vertexDeclaration;
        decl->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        decl->addElement(0, 12, VET_FLOAT3, VES_NORMAL);
        decl->addElement(0, 24, VET_COLOUR_ABGR, VES_DIFFUSE);
        decl->addElement(0, 28, VET_FLOAT3, VES_TEXTURE_COORDINATES, 0);
        decl->addElement(0, 40, VET_FLOAT2, VES_TEXTURE_COORDINATES, 1);
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(Vertex), verts.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, verts.size() * sizeof(Vertex), verts.data(), true);
        mVertexData->vertexBufferBinding->setBinding(0, vb);
        mVertexData->vertexCount = verts.size();

        mIndexData->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::IT_16BIT, idx.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        mIndexData->indexBuffer->writeData(0, idx.size() * sizeof(uint16), idx.data(), true);
        mIndexData->indexCount = idx.size();

        mOp.vertexData = mVertexData.get();
        mOp.indexData = mIndexData.get();
        mOp.useIndexes = true;
        mOp.operationType = RenderOperation::OT_TRIANGLE_LIST;
    }
    const RenderOperation& op() const { return mOp; }

private:
    std::unique_ptr<VertexData> mVertexData;
    std::unique_ptr<IndexData> mIndexData;
    RenderOperation mOp;
};

/// Two triangles of a (rows+1) x (cols+1) grid of vertices, anticlockwise as laid out.
inline void gridIndexes(std::vector<uint16>& idx, int rows, int cols)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
        {
            uint16 a = static_cast<uint16>(i * (cols + 1) + j), b = static_cast<uint16>(a + cols + 1);
            idx.insert(idx.end(), {a, b, static_cast<uint16>(a + 1), static_cast<uint16>(a + 1), b,
                                   static_cast<uint16>(b + 1)});
        }
}

/// A (2,3) torus knot tube, coloured along its length.
inline Mesh makeKnot()
{
    const int rings = 160, sides = 16;
    const float tube = 0.28f;
    auto curve = [](float t) {
        float r = 1.0f + 0.45f * std::cos(3 * t);
        return Vector3(r * std::cos(2 * t), r * std::sin(2 * t), 0.45f * std::sin(3 * t));
    };
    std::vector<Vertex> verts;
    std::vector<uint16> idx;
    for (int i = 0; i <= rings; ++i)
    {
        float t = Math::TWO_PI * i / rings;
        Vector3 p = curve(t), next = curve(t + 0.01f);
        Vector3 tangent = (next - p).normalisedCopy();
        Vector3 side = tangent.crossProduct(Vector3::UNIT_Z).normalisedCopy();
        Vector3 up = side.crossProduct(tangent);
        float h = static_cast<float>(i) / rings;
        for (int j = 0; j <= sides; ++j)
        {
            float a = Math::TWO_PI * j / sides;
            Vector3 n = side * std::cos(a) + up * std::sin(a);
            verts.push_back(vertex(p + n * tube, n,
                                   rgba(0.5f + 0.5f * std::cos(Math::TWO_PI * h),
                                        0.5f + 0.5f * std::cos(Math::TWO_PI * (h + 0.33f)),
                                        0.5f + 0.5f * std::cos(Math::TWO_PI * (h + 0.66f)))));
        }
    }
    gridIndexes(idx, rings, sides);
    return Mesh(verts, idx);
}

/// A sphere of latitude rings; its normals are what the reflection is generated from.
inline Mesh makeSphere(float radius)
{
    const int rings = 24, segments = 32;
    std::vector<Vertex> verts;
    std::vector<uint16> idx;
    for (int i = 0; i <= rings; ++i)
    {
        float lat = Math::PI * i / rings;
        for (int j = 0; j <= segments; ++j)
        {
            float lon = Math::TWO_PI * j / segments;
            // From the north pole down, longitude turning so that the rows wind anticlockwise outside.
            Vector3 n(std::sin(lat) * std::sin(lon), std::cos(lat), std::sin(lat) * std::cos(lon));
            verts.push_back(vertex(n * radius, n, rgba(1, 1, 1)));
        }
    }
    gridIndexes(idx, rings, segments);
    return Mesh(verts, idx);
}

/** An axis-aligned box from lo to hi in one colour; texture set 0 is the world position along
    each face's two axes divided by tile, so that textures keep their scale on every face. */
inline Mesh makeBox(const Vector3& lo, const Vector3& hi, uint32 colour, float tile = 1)
{
    std::vector<Vertex> verts;
    std::vector<uint16> idx;
    const Vector3 normals[6] = {Vector3::UNIT_X, -Vector3::UNIT_X, Vector3::UNIT_Y,
                                -Vector3::UNIT_Y, Vector3::UNIT_Z, -Vector3::UNIT_Z};
    for (const Vector3& n : normals)
    {
        // Two axes spanning the face, chosen so the corners wind anticlockwise seen from outside.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::UNIT_Z : Vector3::UNIT_Y;
        Vector3 v = n.crossProduct(u);
        uint16 base = static_cast<uint16>(verts.size());
        for (int k = 0; k < 4; ++k)
        {
            float su = (k == 1 || k == 2) ? 1.f : -1.f, sv = (k >= 2) ? 1.f : -1.f;
            Vector3 c = n + u * su + v * sv;  // corner of the unit cube
            Vector3 p(c.x > 0 ? hi.x : lo.x, c.y > 0 ? hi.y : lo.y, c.z > 0 ? hi.z : lo.z);
            // v of the picture runs down the face, u across it as seen from outside.
            Vector3 uv(v.dotProduct(p) / tile, -u.dotProduct(p) / tile, 0);
            verts.push_back(vertex(p, n, colour, uv));
        }
        idx.insert(idx.end(), {base, static_cast<uint16>(base + 1), static_cast<uint16>(base + 2), base,
                               static_cast<uint16>(base + 2), static_cast<uint16>(base + 3)});
    }
    return Mesh(verts, idx);
}

/** A flat quad from four corners (anticlockwise seen from the front), each with its set-0
    and set-1 coordinates, split into a grid so that lighting and fog vary across it. */
inline Mesh makeQuad(const Vector3 (&corner)[4], const Vector3 (&uv0)[4], const float (&uv1)[4][2], uint32 colour,
              int steps = 8)
{
    Vector3 n = (corner[1] - corner[0]).crossProduct(corner[3] - corner[0]).normalisedCopy();
    std::vector<Vertex> verts;
    std::vector<uint16> idx;
    for (int i = 0; i <= steps; ++i)
    {
        float t = static_cast<float>(i) / steps;
        for (int j = 0; j <= steps; ++j)
        {
            float s = static_cast<float>(j) / steps;
            // Bilinear across the quad: s from corner 0 to 1, t from corner 0 to 3.
            auto lerp4 = [&](const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
                return (a * (1 - s) + b * s) * (1 - t) + (d * (1 - s) + c * s) * t;
            };
            float u1 = (uv1[0][0] * (1 - s) + uv1[1][0] * s) * (1 - t) + (uv1[3][0] * (1 - s) + uv1[2][0] * s) * t;
            float v1 = (uv1[0][1] * (1 - s) + uv1[1][1] * s) * (1 - t) + (uv1[3][1] * (1 - s) + uv1[2][1] * s) * t;
            verts.push_back(vertex(lerp4(corner[0], corner[1], corner[2], corner[3]), n, colour,
                                   lerp4(uv0[0], uv0[1], uv0[2], uv0[3]), u1, v1));
        }
    }
    // Rows run from corner 0 towards 3, so a row's triangles wind (a, a+1, b) anticlockwise.
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
        {
            uint16 a = static_cast<uint16>(i * (steps + 1) + j), b = static_cast<uint16>(a + steps + 1);
            idx.insert(idx.end(), {a, static_cast<uint16>(a + 1), b, static_cast<uint16>(a + 1),
                                   static_cast<uint16>(b + 1), b});
        }
    return Mesh(verts, idx);
}

/** A panel from x0 to x1 across the window in clip space, as tall as a 4:3 picture of that
    width on a 4:3 window, with a render texture's top row at its top. */
inline Mesh makeScreenPanel(float x0, float x1)
{
    const float h = (x1 - x0) / 2;
    const Vector3 corner[4] = {Vector3(x0, -h, 0), Vector3(x1, -h, 0), Vector3(x1, h, 0), Vector3(x0, h, 0)};
    const Vector3 uv[4] = {Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)};
    const float none[4][2] = {};
    return makeQuad(corner, uv, none, rgba(1, 1, 1), 1);
}

inline Matrix4 rotation(float yaw, float pitch)
{
    float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    Matrix4 ry(cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1);
    Matrix4 rx(1, 0, 0, 0, 0, cp, -sp, 0, 0, sp, cp, 0, 0, 0, 0, 1);
    return ry * rx;
}

inline Matrix4 translation(float x, float y, float z)
{
    Matrix4 m;
    m.makeTrans(Vector3(x, y, z));
    return m;
}

inline Matrix4 scaling(float s)
{
    return Matrix4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

inline LayerBlendModeEx blend(LayerBlendType type, LayerBlendOperationEx op, LayerBlendSource s1 = LBS_TEXTURE,
                       LayerBlendSource s2 = LBS_CURRENT)
{
    LayerBlendModeEx bm;
    bm.blendType = type;
    bm.operation = op;
    bm.source1 = s1;
    bm.source2 = s2;
    return bm;
}

inline UVWAddressingMode addressing(TextureAddressingMode mode)
{
    UVWAddressingMode uvw;
    uvw.u = uvw.v = uvw.w = mode;
    return uvw;
}

}

#endif
