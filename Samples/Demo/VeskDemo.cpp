// The demo drives the GL render system exactly as an engine would: it loads the
// plug-in module by name, picks the render system, sets options, initialises,
// renders a few frames through the engine's frame loop and writes a screenshot
// and the log.
//
// The scene: a lit, vertex-coloured torus knot and a row of columns fading into
// fog behind it, with a translucent pane blended in front; all from GL vertex
// and index buffers, depth tested.

#include "VeskException.h"
#include "VeskHardwareBufferManager.h"
#include "VeskLight.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Vesk;

namespace {

struct Vertex
{
    float pos[3];
    float normal[3];
    uint32 colour;  // bytes R, G, B, A
};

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
            Vector3 v = p + n * tube;
            Vertex vx = {{v.x, v.y, v.z}, {n.x, n.y, n.z},
                         rgba(0.5f + 0.5f * std::cos(Math::TWO_PI * h), 0.5f + 0.5f * std::cos(Math::TWO_PI * (h + 0.33f)),
                              0.5f + 0.5f * std::cos(Math::TWO_PI * (h + 0.66f)))};
            verts.push_back(vx);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
        {
            uint16 a = static_cast<uint16>(i * (sides + 1) + j), b = static_cast<uint16>(a + sides + 1);
            idx.insert(idx.end(), {a, b, static_cast<uint16>(a + 1), static_cast<uint16>(a + 1), b,
                                   static_cast<uint16>(b + 1)});
        }
    return Mesh(verts, idx);
}

/// An axis-aligned box from lo to hi in one colour.
Mesh makeBox(const Vector3& lo, const Vector3& hi, uint32 colour)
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
            verts.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, colour});
        }
        idx.insert(idx.end(), {base, static_cast<uint16>(base + 1), static_cast<uint16>(base + 2), base,
                               static_cast<uint16>(base + 2), static_cast<uint16>(base + 3)});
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

/// Draws the scene inside each frame of the window's viewport.
class Scene : public RenderTargetListener
{
public:
    explicit Scene(RenderSystem* rs) : mRs(rs), mKnot(makeKnot()), mPane(makeBox(Vector3(-0.9f, -1.1f, 1.6f), Vector3(0.3f, 0.2f, 1.65f), rgba(0.9f, 0.95f, 1.0f, 0.35f)))
    {
        for (int i = 0; i < 6; ++i)
        {
            float z = -3.0f - 4.0f * i;
            mColumns.emplace_back(makeBox(Vector3(-3.6f, -2, z - 0.5f), Vector3(-2.8f, 2.5f, z + 0.5f), rgba(0.8f, 0.5f, 0.3f)));
            mColumns.emplace_back(makeBox(Vector3(2.8f, -2, z - 0.5f), Vector3(3.6f, 2.5f, z + 0.5f), rgba(0.3f, 0.5f, 0.8f)));
        }
        mColumns.emplace_back(makeBox(Vector3(-4, -2.2f, -28), Vector3(4, -2.0f, 4), rgba(0.45f, 0.45f, 0.4f)));
        mSun.setType(Light::LT_DIRECTIONAL);
        mSun.setDirection(Vector3(-0.4f, -0.6f, -1.0f));
        mSun.setDiffuseColour(ColourValue(1.0f, 0.95f, 0.85f));
        mSun.setSpecularColour(ColourValue(0.6f, 0.6f, 0.6f));
        mLamp.setPosition(Vector3(2.0f, 1.5f, 2.5f));
        mLamp.setDiffuseColour(ColourValue(0.5f, 0.6f, 1.0f));
        mLamp.setAttenuation(50, 1.0f, 0.05f, 0.0f);
    }

    float time = 0;

    void viewportRender(Viewport* vp) override
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(55)), static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 60.0f, proj);
        mRs->_setProjectionMatrix(proj);
        mRs->_setViewMatrix(translation(0, -0.2f, -6.0f));
        mRs->_setWorldMatrix(Matrix4::IDENTITY);

        mRs->setLightingEnabled(true);
        mRs->setAmbientLight(0.25f, 0.25f, 0.3f);
        mRs->_useLights(LightList{&mSun, &mLamp}, 8);
        mRs->setNormaliseNormals(true);
        mRs->setShadingType(SO_GOURAUD);
        mRs->_setSurfaceParams(ColourValue::White, ColourValue::White, ColourValue(0.8f, 0.8f, 0.8f),
                               ColourValue::Black, 40, TVC_AMBIENT | TVC_DIFFUSE);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_LINEAR, mFogColour, 0, 8.0f, 30.0f);

        for (const Mesh& m : mColumns)
            mRs->_render(m.op());

        mRs->_setWorldMatrix(translation(0, 0.3f, 0) * rotation(time * 0.9f, 0.5f + time * 0.3f));
        mRs->_render(mKnot.op());

        // The pane last, blended over what is behind it, not hiding it from the depth test.
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->_setDepthBufferWriteEnabled(false);
        mRs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_render(mPane.op());
        mRs->_setDepthBufferWriteEnabled(true);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    }

    const ColourValue mFogColour{0.55f, 0.65f, 0.75f, 1.0f};

private:
    RenderSystem* mRs;
    Mesh mKnot;
    Mesh mPane;
    std::vector<Mesh> mColumns;
    Light mSun, mLamp;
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

    try
    {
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
