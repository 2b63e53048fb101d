// Particles on the GPU: a fountain of sparks whose positions, velocities and ages live
// only in vertex buffers. Each frame a vertex shader moves every spark one step (gravity,
// a bounce on the basin floor, a new start at the nozzle when its time is up) and render
// to vertex buffer records the result into the other of its two buffers; the sparks are
// then drawn as points straight from that buffer. The CPU writes them once, at the start.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskHighLevelGpuProgramManager.h"
#include "VeskMaterial.h"
#include "VeskRenderSystem.h"
#include "VeskRenderToVertexBuffer.h"
#include "VeskSceneManager.h"
#include "VeskViewport.h"

#include <cmath>
#include <random>

namespace VeskDemo {

namespace {

const int kSparks = 4000;
const float kLifetime = 2.4f;
const float kGravity = -2.2f;
const float kNozzleY = -0.9f;
const float kFloorY = -1.25f;

// One step of every spark. In: position, colour, velocity and age (texture set 0); out
// the same, so the output can be fed back in at the next update.
const char* kStepVertex = "#version 120\n"
                          "uniform float dt;\n"
                          "uniform float seed;\n"
                          "const float lifetime = 2.4;\n"
                          "const float nozzleY = -0.9;\n"
                          "const float floorY = -1.25;\n"
                          "float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }\n"
                          "void main() {\n"
                          "  vec3 pos = gl_Vertex.xyz;\n"
                          "  vec3 vel = gl_MultiTexCoord0.xyz;\n"
                          "  float age = gl_MultiTexCoord0.w + dt;\n"
                          "  if (age >= lifetime) {\n"
                          "    // Born again at the nozzle, thrown up in a direction of its own.\n"
                          "    age -= lifetime;\n"
                          "    float a = hash(vel + seed) * 6.2831853;\n"
                          "    float r = 0.2 + 0.45 * hash(pos.zxy + seed * 1.7);\n"
                          "    vel = vec3(cos(a) * r, 2.4 + 0.7 * hash(vel.yzx - seed), sin(a) * r);\n"
                          "    pos = vec3(0.0, nozzleY, 0.0);\n"
                          "  } else {\n"
                          "    vel.y += -2.2 * dt;\n"
                          "    pos += vel * dt;\n"
                          "    if (pos.y < floorY && vel.y < 0.0) {\n"
                          "      pos.y = floorY;\n"
                          "      vel = vec3(vel.x * 0.6, -vel.y * 0.3, vel.z * 0.6);\n"
                          "    }\n"
                          "  }\n"
                          "  float t = age / lifetime;\n"
                          "  gl_Position = vec4(pos, 1.0);\n"
                          "  gl_FrontColor = mix(vec4(1.0, 0.95, 0.7, 1.0), vec4(0.9, 0.2, 0.05, 0.0), t);\n"
                          "  gl_TexCoord[0] = vec4(vel, age);\n"
                          "}\n";

/// The sparks at the start, as if the fountain had been running: ages spread over a
/// lifetime, each where its throw has taken it since.
class SparkSource : public Renderable
{
public:
    SparkSource() : mData(new VertexData())
    {
        VertexDeclaration* decl = mData->vertexDeclaration;
        decl->addElement(0, 0, VET_FLOAT4, VES_POSITION);
        decl->addElement(0, 16, VET_FLOAT4, VES_DIFFUSE);
        decl->addElement(0, 32, VET_FLOAT4, VES_TEXTURE_COORDINATES, 0);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> v;
        for (int i = 0; i < kSparks; ++i)
        {
            const float age = kLifetime * i / kSparks;
            const float a = unit(rng) * 6.2831853f, r = 0.2f + 0.45f * unit(rng);
            const Vector3 v0(std::cos(a) * r, 2.4f + 0.7f * unit(rng), std::sin(a) * r);
            Vector3 p(v0.x * age, kNozzleY + v0.y * age + 0.5f * kGravity * age * age, v0.z * age);
            const Vector3 vel(v0.x, v0.y + kGravity * age, v0.z);
            p.y = std::fmax(p.y, kFloorY);
            v.insert(v.end(), {p.x, p.y, p.z, 1, 1, 1, 1, 1, vel.x, vel.y, vel.z, age});
        }
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            48, kSparks, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, v.size() * sizeof(float), v.data(), true);
        mData->vertexBufferBinding->setBinding(0, vb);
        mData->vertexCount = kSparks;
    }

    void getRenderOperation(RenderOperation& op) override
    {
        op.vertexData = mData.get();
        op.operationType = RenderOperation::OT_POINT_LIST;
        op.useIndexes = false;
        op.indexData = 0;
    }

private:
    std::unique_ptr<VertexData> mData;
};

class ParticleScene : public DemoScene
{
public:
    explicit ParticleScene(RenderSystem* rs)
        : mRs(rs), mSceneManager("particles", rs),
          mBasin(makeBox(Vector3(-1.1f, -1.6f, -1.1f), Vector3(1.1f, kFloorY, 1.1f), rgba(0.16f, 0.18f, 0.24f))),
          mNozzle(makeBox(Vector3(-0.06f, kFloorY, -0.06f), Vector3(0.06f, kNozzleY, 0.06f), rgba(0.45f, 0.42f, 0.38f))),
          mMaterial(new Material("spark step"))
    {
        mStep = HighLevelGpuProgramManager::getSingleton().createProgram("particles step.vert", kMediaGroup, "glsl",
                                                                          GPT_VERTEX_PROGRAM);
        mStep->setSource(kStepVertex);
        mMaterial->createTechnique()->createPass()->setVertexProgram(mStep);

        mSparks = HardwareBufferManager::getSingleton().createRenderToVertexBuffer();
        VertexDeclaration* decl = mSparks->getVertexDeclaration();
        decl->addElement(0, 0, VET_FLOAT4, VES_POSITION);
        decl->addElement(0, 16, VET_FLOAT4, VES_DIFFUSE);
        decl->addElement(0, 32, VET_FLOAT4, VES_TEXTURE_COORDINATES, 0);
        mSparks->setOperationType(RenderOperation::OT_POINT_LIST);
        mSparks->setMaxVertexCount(kSparks);
        mSparks->setSourceRenderable(&mSource);
        mSparks->setRenderToBufferMaterial(mMaterial);
    }

    ~ParticleScene() override
    {
        mSparks.reset();
        mMaterial.reset();
        HighLevelGpuProgramManager::getSingleton().remove(mStep);
    }

    void viewportRender(Viewport* vp) override
    {
        // The step on the GPU, by the time since the last frame (none when a frame is drawn again).
        const float dt = std::fmin(std::fmax(time - mLastTime, 0.0f), 0.1f);
        mLastTime = time;
        const GpuProgramParametersSharedPtr& params = mMaterial->getTechnique(0)->getPass(0)->getVertexProgramParameters();
        params->setNamedConstant("dt", dt);
        params->setNamedConstant("seed", time);
        mSparks->update(&mSceneManager);
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);

        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 50.0f, proj);
        const Vector3 eye(0, 0.6f, 4.4f);
        mRs->_setProjectionMatrix(proj);
        mRs->_setViewMatrix(rotation(0, 0.16f) * translation(-eye.x, -eye.y, -eye.z));
        mRs->_setWorldMatrix(rotation(time * 0.25f, 0));
        mRs->setLightingEnabled(false);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_render(mBasin.op());
        mRs->_render(mNozzle.op());

        // The sparks straight from the buffer the update wrote, glowing: added, not written to depth.
        mRs->_setDepthBufferParams(true, false, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE);
        mRs->_setPointParameters(3.0f, false, 1, 0, 0, 1, 64);
        RenderOperation op;
        mSparks->getRenderOperation(op);
        mRs->_render(op);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setPointParameters(1.0f, false, 1, 0, 0, 1, 64);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.02f, 0.02f, 0.05f); }

private:
    RenderSystem* mRs;
    SceneManager mSceneManager;
    SparkSource mSource;
    Mesh mBasin, mNozzle;
    HighLevelGpuProgramPtr mStep;
    MaterialPtr mMaterial;
    RenderToVertexBufferSharedPtr mSparks;
    float mLastTime = 0;
};

}

std::unique_ptr<DemoScene> makeParticleScene(RenderSystem* rs) { return std::make_unique<ParticleScene>(rs); }

}
