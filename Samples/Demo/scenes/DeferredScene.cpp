// The first half of deferred shading: one GLSL fragment shader writes two pictures at
// once into the two render textures of a multiple render target, the surface colour
// into the first and the view-space normal (mapped from -1..1 to 0..1) into the second.
// Both are shown side by side: the turning objects in their colours on the left, the
// same objects in normal colours on the right.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskHardwarePixelBuffer.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderTexture.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

namespace VeskDemo {

namespace {

// The normal goes in with w = 0, so the translation in worldView has no effect on it. Its length
// is left alone here, since interpolation would change it again; the fragment shader normalises
// it.
const char* kGBufferVertex = "#version 120\n"
                             "attribute vec4 vertex;\n"
                             "attribute vec3 normal;\n"
                             "uniform mat4 worldViewProj;\n"
                             "uniform mat4 worldView;\n"
                             "varying vec3 viewNormal;\n"
                             "varying vec4 surface;\n"
                             "void main() {\n"
                             "  gl_Position = worldViewProj * vertex;\n"
                             "  // Rotations and uniform scales only: the world-view matrix turns normals too.\n"
                             "  viewNormal = (worldView * vec4(normal, 0.0)).xyz;\n"
                             "  surface = gl_Color;\n"
                             "}\n";

// Each index of gl_FragData is the index the constructor passes to bindSurface. A normal facing
// the viewer, (0, 0, 1), is stored as (0.5, 0.5, 1).
const char* kGBufferFragment = "#version 120\n"
                               "varying vec3 viewNormal;\n"
                               "varying vec4 surface;\n"
                               "void main() {\n"
                               "  gl_FragData[0] = surface;\n"
                               "  gl_FragData[1] = vec4(normalize(viewNormal) * 0.5 + 0.5, 1.0);\n"
                               "}\n";

// Listens to two targets: its own multiple render target, where it draws the objects, and the
// window, where it shows the resulting pictures. Both arrive at viewportRender, which tells them
// apart by the viewport's target.
class DeferredScene : public DemoScene
{
public:
    // rs is kept as a plain pointer and used again in the destructor, so it must outlive the
    // scene.
    explicit DeferredScene(RenderSystem* rs)
        : mRs(rs), mKnot(makeKnot()), mBall(makeSphere(0.7f)), mLeft(makeScreenPanel(-0.98f, -0.02f)),
          mRight(makeScreenPanel(0.02f, 0.98f))
    {
        static const char* const names[2] = {"gbuffer colour", "gbuffer normal"};
        mTarget = mRs->createMultiRenderTarget("gbuffer");
        for (int i = 0; i < 2; ++i)
        {
            mPictures[i] = TextureManager::getSingleton().createManual(names[i], kMediaGroup, TEX_TYPE_2D, 320, 240,
                                                                        1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
            RenderTexture* surface = mPictures[i]->getBuffer()->getRenderTarget();
            // Drawn through the multiple render target only.
            surface->setAutoUpdated(false);
            mTarget->bindSurface(static_cast<size_t>(i), surface);
            mShown[i].setTexture(mPictures[i]);
            mShown[i].setTextureAddressingMode(addressing(TAM_CLAMP));
            // Takes the texture colour alone, so the panels' vertex colours do not alter the
            // pictures.
            mShown[i].setColourOperation(blend(LBT_COLOUR, LBX_SOURCE1, LBS_TEXTURE));
        }
        // Zero cannot be mistaken for a stored normal: a unit vector mapped to 0..1 never has all
        // three components at 0.
        mTarget->addViewport()->setBackgroundColour(ColourValue(0, 0, 0, 0));
        mTarget->addListener(this);

        HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
        mVertex = hm.createProgram("gbuffer.vert", kMediaGroup, "glsl", GPT_VERTEX_PROGRAM);
        mVertex->setSource(kGBufferVertex);
        mFragment = hm.createProgram("gbuffer.frag", kMediaGroup, "glsl", GPT_FRAGMENT_PROGRAM);
        mFragment->setSource(kGBufferFragment);
        mVertex->load();
        mFragment->load();
        // Only the vertex program needs parameters, as the fragment shader declares no uniforms.
        // Both values are automatic and are filled from mSource in draw.
        mParams = mVertex->createParameters();
        mParams->setNamedAutoConstant("worldViewProj", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        mParams->setNamedAutoConstant("worldView", GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
    }

    // Goes from user to used: the listener is detached while the target still exists, and the
    // target goes before the textures whose surfaces are bound to it.
    ~DeferredScene() override
    {
        mTarget->removeListener(this);
        mRs->destroyRenderTarget("gbuffer");
        for (int i = 0; i < 2; ++i)
            TextureManager::getSingleton().remove(mPictures[i]);
        HighLevelGpuProgramManager::getSingleton().remove(mVertex);
        HighLevelGpuProgramManager::getSingleton().remove(mFragment);
    }

    // Sets the shared state on each call, for either target. Texture units are switched off first
    // so that the pictures are not bound for reading while drawGBuffer renders into them.
    void viewportRender(Viewport* vp) override
    {
        mRs->setLightingEnabled(false);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);
        if (vp->getTarget() == mTarget)
            drawGBuffer(vp);
        else
            drawPanels();
    }

    ColourValue backgroundColour() const override { return ColourValue(0.02f, 0.02f, 0.03f); }

private:
    void drawGBuffer(Viewport* vp)
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 50.0f,
                                   proj, true);
        // Projection and view hold for the whole pass; draw adds the world matrix of each object.
        // The view moves the world back by 4.5, which puts the eye at z = 4.5.
        mSource.setProjectionMatrix(proj);
        mSource.setViewMatrix(translation(0, 0, -4.5f));
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->bindGpuProgram(mVertex->_getBindingDelegate());
        mRs->bindGpuProgram(mFragment->_getBindingDelegate());
        // Applied from right to left: the knot is shrunk, turned about its own centre and only
        // then moved left, so it spins in place.
        draw(mKnot, translation(-0.9f, 0, 0) * rotation(time * 0.8f, 0.3f + time * 0.3f) * scaling(0.55f));
        draw(mBall, translation(1.2f, 0, 0));
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }

    // The order matters. The world matrix must be in mSource before the automatic constants are
    // computed from it, and they must be bound before the mesh is rendered. mParams is shared, so
    // each object overwrites the values of the one before.
    void draw(const Mesh& mesh, const Matrix4& world)
    {
        mSource.setWorldMatrix(world);
        mParams->_updateAutoParams(&mSource, GPV_ALL);
        mRs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, mParams, GPV_ALL);
        mRs->_render(mesh.op());
    }

    // Runs without GPU programs, which drawGBuffer unbinds when it ends. Depth is neither tested
    // nor written, as the two panels lie side by side.
    void drawPanels()
    {
        // The panels are given in clip space.
        mRs->_setProjectionMatrix(Matrix4::IDENTITY);
        mRs->_setViewMatrix(Matrix4::IDENTITY);
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_setDepthBufferParams(false, false, CMPF_ALWAYS_PASS);
        const Mesh* panels[2] = {&mLeft, &mRight};
        for (int i = 0; i < 2; ++i)
        {
            mRs->_setTextureUnitSettings(0, mShown[i]);
            mRs->_disableTextureUnitsFrom(1);
            mRs->_render(panels[i]->op());
        }
        // Releases the second picture, so that it does not stay bound as a texture after this
        // pass.
        mRs->_disableTextureUnitsFrom(0);
    }

    RenderSystem* mRs;
    Mesh mKnot, mBall, mLeft, mRight;
    // Created by mRs and destroyed through it by name, so it is not deleted here.
    MultiRenderTarget* mTarget;
    TexturePtr mPictures[2];
    TextureUnitState mShown[2];
    HighLevelGpuProgramPtr mVertex, mFragment;
    GpuProgramParametersSharedPtr mParams;
    AutoParamDataSource mSource;
};

}

std::unique_ptr<DemoScene> makeDeferredScene(RenderSystem* rs) { return std::make_unique<DeferredScene>(rs); }

}
