// Per-pixel lighting by a pair of assembly programs: the vertex program hands the
// object-space normal and the directions to the light and the eye to the fragment
// program, which normalises them per pixel and adds diffuse and Blinn-Phong
// specular terms. A torus knot, a ball and a floor slab, lit by a lamp circling
// them; the lamp's colour is a constant the demo changes every frame. The program
// files are written by the demo with its other media and loaded by name.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskRenderSystem.h"
#include "VeskViewport.h"

#include <cmath>

namespace VeskDemo {

namespace {

class PerPixelScene : public DemoScene
{
public:
    explicit PerPixelScene(RenderSystem* rs)
        : mRs(rs), mKnot(makeKnot()), mBall(makeSphere(0.8f)),
          mSlab(makeBox(Vector3(-4, -1.9f, -4), Vector3(4, -1.6f, 3), rgba(0.75f, 0.75f, 0.8f)))
    {
        GpuProgramManager& pm = GpuProgramManager::getSingleton();
        mVertexProgram = pm.load("perpixel.vp", kMediaGroup, "perpixel.vp", GPT_VERTEX_PROGRAM, "arbvp1");
        mFragmentProgram = pm.load("perpixel.fp", kMediaGroup, "perpixel.fp", GPT_FRAGMENT_PROGRAM, "arbfp1");

        // Registers as the program files name them.
        mVertexParams = mVertexProgram->createParameters();
        mVertexParams->setAutoConstant(0, GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        mVertexParams->setAutoConstant(4, GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE, 0);
        mVertexParams->setAutoConstant(5, GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE);
        mFragmentParams = mFragmentProgram->createParameters();
        mFragmentParams->setConstant(1, Vector4(0.12f, 0.12f, 0.16f, 1));  // ambient
        mFragmentParams->setConstant(2, Vector4(48, 0, 0, 0));             // specular exponent

        mLamp.setType(Light::LT_POINT);
    }

    void viewportRender(Viewport* vp) override
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 50.0f,
                                   proj, true);
        const Vector3 eye(0, 1.2f, 6.5f);
        const Matrix4 view = rotation(0, 0.18f) * translation(-eye.x, -eye.y, -eye.z);

        // The lamp circles the objects; its colour runs round the hue circle.
        mLamp.setPosition(Vector3(2.6f * std::cos(time * 1.3f), -0.6f, 2.6f * std::sin(time * 1.3f)));
        mSource.setViewMatrix(view);
        mSource.setProjectionMatrix(proj);
        mSource.setCameraPosition(eye);
        mSource.setLights(LightList{&mLamp});
        const float hue = time * 0.7f;
        mFragmentParams->setConstant(0, Vector4(0.6f + 0.4f * std::cos(hue), 0.6f + 0.4f * std::cos(hue + 2.1f),
                                                0.6f + 0.4f * std::cos(hue + 4.2f), 1));

        mRs->setLightingEnabled(false);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);

        mRs->bindGpuProgram(mVertexProgram->_getBindingDelegate());
        mRs->bindGpuProgram(mFragmentProgram->_getBindingDelegate());
        mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, mFragmentParams, GPV_ALL);

        draw(mSlab, Matrix4::IDENTITY);
        draw(mKnot, translation(-1.4f, 0.2f, 0) * rotation(time * 0.8f, 0.4f + time * 0.25f) * scaling(0.6f));
        draw(mBall, translation(1.5f, -0.3f, 0.3f));

        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.05f, 0.05f, 0.08f); }

private:
    void draw(const Mesh& mesh, const Matrix4& world)
    {
        // Only what changes per object is worked out and sent again.
        mSource.setWorldMatrix(world);
        mVertexParams->_updateAutoParams(&mSource, GPV_ALL);
        mRs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, mVertexParams, GPV_ALL);
        mRs->_render(mesh.op());
    }

    RenderSystem* mRs;
    Mesh mKnot, mBall, mSlab;
    Light mLamp;
    GpuProgramPtr mVertexProgram, mFragmentProgram;
    GpuProgramParametersSharedPtr mVertexParams, mFragmentParams;
    AutoParamDataSource mSource;
};

}

std::unique_ptr<DemoScene> makePerPixelScene(RenderSystem* rs)
{
    return std::unique_ptr<DemoScene>(new PerPixelScene(rs));
}

}
