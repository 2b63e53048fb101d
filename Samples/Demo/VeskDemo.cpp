// The demo drives the GL render system exactly as an engine would: it loads the
// plug-in module by name, picks the render system, sets options, initialises,
// renders a few frames through the engine's frame loop and writes a screenshot
// and the log.
//
// The scene: a lit, vertex-coloured torus knot and a row of brick columns fading
// into fog, with a translucent pane blended in front; a mirror ball reflecting a
// cube map; a floor of DXT1 tiles whose mip levels are tinted so they show as
// bands into the distance, with a projector throwing a picture onto it; a wall
// whose base texture is modulated by a light map on a second unit; and a quad
// cutting through a 3D texture. All from engine vertex and index buffers, with
// textures the demo writes itself and loads by name.

#include "VeskDemoMedia.h"

#include "VeskException.h"
#include "VeskFrustum.h"
#include "VeskHardwareBufferManager.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace Vesk;

namespace {

const String kGroup = "Demo";

struct Vertex
{
    float pos[3];
    float normal[3];
    uint32 colour;  // bytes R, G, B, A
    float uv0[3];   // set 0: three components, so that a 3D texture can be cut through
    float uv1[2];   // set 1: light-map coordinates
};

Vertex vertex(const Vector3& p, const Vector3& n, uint32 colour, const Vector3& uv0 = Vector3::ZERO,
              float u1 = 0, float v1 = 0)
{
    return {{p.x, p.y, p.z}, {n.x, n.y, n.z}, colour, {uv0.x, uv0.y, uv0.z}, {u1, v1}};
}

uint32 rgba(float r, float g, float b, float a = 1)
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
void gridIndexes(std::vector<uint16>& idx, int rows, int cols)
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
Mesh makeKnot()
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
Mesh makeSphere(float radius)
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
Mesh makeBox(const Vector3& lo, const Vector3& hi, uint32 colour, float tile = 1)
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
Mesh makeQuad(const Vector3 (&corner)[4], const Vector3 (&uv0)[4], const float (&uv1)[4][2], uint32 colour,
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

Matrix4 rotation(float yaw, float pitch)
{
    float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    Matrix4 ry(cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1);
    Matrix4 rx(1, 0, 0, 0, 0, cp, -sp, 0, 0, sp, cp, 0, 0, 0, 0, 1);
    return ry * rx;
}

Matrix4 translation(float x, float y, float z)
{
    Matrix4 m;
    m.makeTrans(Vector3(x, y, z));
    return m;
}

Matrix4 scaling(float s)
{
    return Matrix4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

LayerBlendModeEx blend(LayerBlendType type, LayerBlendOperationEx op, LayerBlendSource s1 = LBS_TEXTURE,
                       LayerBlendSource s2 = LBS_CURRENT)
{
    LayerBlendModeEx bm;
    bm.blendType = type;
    bm.operation = op;
    bm.source1 = s1;
    bm.source2 = s2;
    return bm;
}

UVWAddressingMode addressing(TextureAddressingMode mode)
{
    UVWAddressingMode uvw;
    uvw.u = uvw.v = uvw.w = mode;
    return uvw;
}

/// Draws the scene inside each frame of the window's viewport.
class Scene : public RenderTargetListener
{
public:
    explicit Scene(RenderSystem* rs)
        : mRs(rs), mKnot(makeKnot()), mSphere(makeSphere(0.85f)),
          mPane(makeBox(Vector3(-2.2f, -1.3f, 1.9f), Vector3(-0.9f, -0.1f, 1.95f), rgba(0.9f, 0.95f, 1.0f, 0.35f))),
          mFloor(makeFloor()), mWall(makeWall()), mSlice(makeSlice())
    {
        for (int i = 0; i < 6; ++i)
        {
            float z = -3.0f - 4.0f * i;
            mColumns.emplace_back(makeBox(Vector3(-3.6f, -2, z - 0.5f), Vector3(-2.8f, 2.5f, z + 0.5f),
                                          rgba(1.0f, 0.9f, 0.8f)));
        }
        mSun.setType(Light::LT_DIRECTIONAL);
        mSun.setDirection(Vector3(-0.4f, -0.6f, -1.0f));
        mSun.setDiffuseColour(ColourValue(1.0f, 0.95f, 0.85f));
        mSun.setSpecularColour(ColourValue(0.6f, 0.6f, 0.6f));
        mLamp.setPosition(Vector3(2.0f, 1.5f, 2.5f));
        mLamp.setDiffuseColour(ColourValue(0.5f, 0.6f, 1.0f));
        mLamp.setAttenuation(50, 1.0f, 0.05f, 0.0f);

        TextureManager& tm = TextureManager::getSingleton();
        mBricks.setTexture(tm.load("bricks.png", kGroup));
        mBricks.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        // The file's own levels, sampled trilinearly: each tinted band is one level.
        mFloorTiles.setTexture(tm.load("floor.dds", kGroup));
        mFloorTiles.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        // The projector adds its picture to the lit floor; outside its frustum the black border adds nothing.
        mProjector.setFOVy(Radian(Degree(42)));
        mProjector.setAspectRatio(1);
        mProjector.setNearClipDistance(0.5f);
        mProjector.setFarClipDistance(20);
        mProjector.setPositionAndDirection(Vector3(0.1f, 3.5f, 0.6f), Vector3(0, -1, -0.2f));
        mProjected.setTexture(tm.load("slide.png", kGroup));
        mProjected.setCoordCalculation(TEXCALC_PROJECTIVE_TEXTURE, &mProjector);
        mProjected.setColourOperation(blend(LBT_COLOUR, LBX_ADD));
        mProjected.setTextureAddressingMode(addressing(TAM_BORDER));
        mProjected.setTextureBorderColour(ColourValue::Black);
        mProjected.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        mPanels.setTexture(tm.load("panels.png", kGroup));
        mPanels.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);
        mLightMap.setTexture(tm.load("lightmap.png", kGroup));
        mLightMap.setTextureCoordSet(1);
        mLightMap.setColourOperation(blend(LBT_COLOUR, LBX_MODULATE, LBS_TEXTURE, LBS_CURRENT));
        mLightMap.setTextureAddressingMode(addressing(TAM_CLAMP));

        // Six files, sky_rt.png to sky_bk.png, found from the one name.
        mReflection.setTexture(tm.load("sky.png", kGroup, TEX_TYPE_CUBE_MAP));
        mReflection.setCoordCalculation(TEXCALC_ENVIRONMENT_MAP_REFLECTION);
        mReflection.setColourOperation(blend(LBT_COLOUR, LBX_MODULATE_X2));
        mReflection.setTextureAddressingMode(addressing(TAM_CLAMP));

        const size_t volumeSize = 32;
        TexturePtr volume = tm.createManual("volume", kGroup, TEX_TYPE_3D, volumeSize, volumeSize, volumeSize, 0,
                                            PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
        std::vector<unsigned char> voxels = VeskDemo::makeVolume(volumeSize);
        volume->getBuffer()->blitFromMemory(PixelBox(volumeSize, volumeSize, volumeSize, PF_BYTE_RGBA, voxels.data()));
        mVolume.setTexture(volume);
        mVolume.setColourOperation(blend(LBT_COLOUR, LBX_SOURCE1));
        mVolume.setTextureAddressingMode(addressing(TAM_CLAMP));
    }

    float time = 0;

    void viewportRender(Viewport* vp) override
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(55)), static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 60.0f, proj);
        mRs->_setProjectionMatrix(proj);
        mRs->_setViewMatrix(rotation(0, 0.12f) * translation(0, -0.9f, -6.5f));
        mRs->_setWorldMatrix(Matrix4::IDENTITY);

        mRs->setLightingEnabled(true);
        mRs->setAmbientLight(0.3f, 0.3f, 0.35f);
        mRs->_useLights(LightList{&mSun, &mLamp}, 8);
        mRs->setNormaliseNormals(true);
        mRs->setShadingType(SO_GOURAUD);
        mRs->_setSurfaceParams(ColourValue::White, ColourValue::White, ColourValue(0.8f, 0.8f, 0.8f),
                               ColourValue::Black, 40, TVC_AMBIENT | TVC_DIFFUSE);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_LINEAR, mFogColour, 0, 10.0f, 40.0f);

        // Brick columns: one texture modulating the lit vertex colour.
        mRs->_setTextureUnitSettings(0, mBricks);
        mRs->_disableTextureUnitsFrom(1);
        for (const Mesh& m : mColumns)
            mRs->_render(m.op());

        // The floor: mipmapped tiles, then the projector's picture added on unit 1. The world
        // matrix comes first since projective coordinates are worked out from it.
        mRs->_setTextureUnitSettings(0, mFloorTiles);
        mRs->_setTextureUnitSettings(1, mProjected);
        mRs->_disableTextureUnitsFrom(2);
        mRs->_render(mFloor.op());

        // The wall carries no lighting of its own: the light map on unit 1 is its lighting.
        mRs->setLightingEnabled(false);
        mRs->_setTextureUnitSettings(0, mPanels);
        mRs->_setTextureUnitSettings(1, mLightMap);
        mRs->_disableTextureUnitsFrom(2);
        mRs->_render(mWall.op());
        mRs->setLightingEnabled(true);

        mRs->_disableTextureUnitsFrom(0);
        mRs->_setWorldMatrix(translation(-1.5f, 0.35f, 0) * rotation(time * 0.9f, 0.5f + time * 0.3f) * scaling(0.62f));
        mRs->_render(mKnot.op());

        // The mirror ball: the cube map along reflected view rays, shaded by the lights.
        mRs->_setWorldMatrix(translation(1.45f, 0.0f, 0.4f));
        mRs->_setTextureUnitSettings(0, mReflection);
        mRs->_disableTextureUnitsFrom(1);
        mRs->_render(mSphere.op());

        // A quad through the volume, its third coordinate running across it, turning.
        mRs->setLightingEnabled(false);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_setWorldMatrix(translation(0.0f, 2.3f, -1.5f) * rotation(0.4f * std::sin(time * 2), 0));
        mRs->_setTextureUnitSettings(0, mVolume);
        mRs->_disableTextureUnitsFrom(1);
        mRs->_render(mSlice.op());
        mRs->_disableTextureUnitsFrom(0);
        mRs->setLightingEnabled(true);

        // The pane last, blended over what is behind it, not hiding it from the depth test.
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->_setDepthBufferWriteEnabled(false);
        mRs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
        mRs->_render(mPane.op());
        mRs->_setDepthBufferWriteEnabled(true);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setCullingMode(CULL_CLOCKWISE);
    }

    const ColourValue mFogColour{0.55f, 0.65f, 0.75f, 1.0f};

private:
    static Mesh makeFloor()
    {
        // Slabs three quarters of a unit across: 3 units per repeat of the 256-texel picture.
        const Vector3 corner[4] = {Vector3(-5, -2, 5), Vector3(3, -2, 5), Vector3(3, -2, -30), Vector3(-5, -2, -30)};
        Vector3 uv[4];
        for (int i = 0; i < 4; ++i)
            uv[i] = Vector3(corner[i].x / 3, corner[i].z / 3, 0);
        const float none[4][2] = {};
        return makeQuad(corner, uv, none, rgba(1, 1, 1), 16);
    }

    static Mesh makeWall()
    {
        // Facing into the corridor along its right side; the light map spans it once.
        const float near = 5, far = -30, bottom = -2, top = 4;
        const Vector3 corner[4] = {Vector3(3, bottom, far), Vector3(3, bottom, near), Vector3(3, top, near),
                                   Vector3(3, top, far)};
        const Vector3 uv[4] = {Vector3(-far / 2, (top - bottom) / 2, 0), Vector3(-near / 2, (top - bottom) / 2, 0),
                               Vector3(-near / 2, 0, 0), Vector3(-far / 2, 0, 0)};
        const float lm[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
        return makeQuad(corner, uv, lm, rgba(1, 1, 1), 16);
    }

    static Mesh makeSlice()
    {
        // The plane w = 0.15 + 0.7 u cuts the volume slantwise, so its shells show as rings.
        const Vector3 corner[4] = {Vector3(-1.0f, -0.7f, 0), Vector3(1.0f, -0.7f, 0), Vector3(1.0f, 0.7f, 0),
                                   Vector3(-1.0f, 0.7f, 0)};
        const Vector3 uvw[4] = {Vector3(0, 0, 0.15f), Vector3(1, 0, 0.85f), Vector3(1, 1, 0.85f),
                                Vector3(0, 1, 0.15f)};
        const float none[4][2] = {};
        return makeQuad(corner, uvw, none, rgba(1, 1, 1), 1);
    }

    RenderSystem* mRs;
    Mesh mKnot;
    Mesh mSphere;
    Mesh mPane;
    Mesh mFloor;
    Mesh mWall;
    Mesh mSlice;
    std::vector<Mesh> mColumns;
    Light mSun, mLamp;
    Frustum mProjector;
    TextureUnitState mBricks, mFloorTiles, mProjected, mPanels, mLightMap, mReflection, mVolume;
};

}

int main(int argc, char** argv)
{
    String outDir = ".";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outDir = argv[++i];
    const String logFile = outDir + "/VeskDemo.log";
    const String shotFile = outDir + "/VeskDemo.png";
    const String mediaDir = outDir + "/media";

    std::error_code ec;
    std::filesystem::create_directories(mediaDir, ec);
    if (ec)
    {
        std::fprintf(stderr, "Cannot create %s: %s\n", mediaDir.c_str(), ec.message().c_str());
        return 1;
    }

    try
    {
        VeskDemo::writeMedia(mediaDir);

        std::unique_ptr<Root> root(new Root(logFile));
        root->loadPlugin("RenderSystem_GL");

        RenderSystem* rs = root->getRenderSystemByName("OpenGL Rendering Subsystem");
        if (!rs)
        {
            std::fprintf(stderr, "The GL render system did not register itself\n");
            return 1;
        }
        root->setRenderSystem(rs);
        rs->setConfigOption("Full Screen", "No");
        rs->setConfigOption("VSync", "No");

        root->initialise(false);
        NameValuePairList params;
        params["title"] = "Vesk demo";
        RenderWindow* window = root->createRenderWindow("Vesk demo", 640, 480, false, &params);
        ResourceGroupManager::getSingleton().addResourceLocation(mediaDir, "FileSystem", kGroup);

        {
            Scene scene(rs);
            Viewport* vp = window->addViewport();
            vp->setBackgroundColour(scene.mFogColour);
            window->addListener(&scene);
            const int frames = 30;
            for (int f = 0; f < frames; ++f)
            {
                scene.time = 0.05f * f;
                root->renderOneFrame();
            }
            // Render the last frame again without swapping, and read it back.
            rs->_updateAllRenderTargets(false);
            window->writeContentsToFile(shotFile);
            window->removeListener(&scene);
        }

        root.reset();
        std::printf("screenshot: %s\nlog: %s\n", shotFile.c_str(), logFile.c_str());
        return 0;
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "%s\n", e.getFullDescription().c_str());
        return 1;
    }
}
