// Multisampling in a render texture: the same small picture of thin spinning blades is
// rendered into two render textures of 80 x 60, one with 4 samples per pixel (resolved
// into its texture when it is swapped) and one without, and both are shown side by side,
// magnified with point sampling so that each texel is a visible square: stair-stepped edges
// on the right, edges blended by their coverage on the left.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskHardwarePixelBuffer.h"
#include "VeskRenderSystem.h"
#include "VeskRenderTexture.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

namespace VeskDemo {

namespace {

class MultisampleScene : public DemoScene
{
public:
    explicit MultisampleScene(RenderSystem* rs)
        : mRs(rs), mBlade(makeBox(Vector3(-0.02f, 0.15f, -0.02f), Vector3(0.02f, 1.0f, 0.02f), rgba(1, 1, 1))),
          mHub(makeBox(Vector3(-0.12f, -0.12f, -0.12f), Vector3(0.12f, 0.12f, 0.12f), rgba(1.0f, 0.6f, 0.2f))),
          mLeft(makeScreenPanel(-0.98f, -0.02f)), mRight(makeScreenPanel(0.02f, 0.98f))
    {
        // 8 samples asked for; the render system gives what the driver has (4 on Mesa).
        const unsigned int samples[2] = {8, 0};
        for (int i = 0; i < 2; ++i)
        {
            mPictures[i] = TextureManager::getSingleton().createManual(
                i ? "blades" : "blades multisampled", kMediaGroup, TEX_TYPE_2D, 80, 60, 1, 0, PF_A8R8G8B8,
                TU_RENDERTARGET, 0, false, samples[i]);
            mTargets[i] = mPictures[i]->getBuffer()->getRenderTarget();
            // Updated by the host before the window, and resolved right after.
            mTargets[i]->addViewport()->setBackgroundColour(ColourValue(0.08f, 0.1f, 0.16f));
            mTargets[i]->addListener(this);
            mShown[i].setTexture(mPictures[i]);
            mShown[i].setFiltering(FO_POINT, FO_POINT, FO_NONE);
            mShown[i].setTextureAddressingMode(addressing(TAM_CLAMP));
            mShown[i].setColourOperation(blend(LBT_COLOUR, LBX_SOURCE1, LBS_TEXTURE));
        }
    }

    ~MultisampleScene() override
    {
        for (int i = 0; i < 2; ++i)
        {
            mTargets[i]->removeListener(this);
            TextureManager::getSingleton().remove(mPictures[i]);
        }
    }

    void viewportRender(Viewport* vp) override
    {
        mRs->setLightingEnabled(false);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);
        if (vp->getTarget() == mTargets[0] || vp->getTarget() == mTargets[1])
            drawBlades(vp);
        else
            drawPanels();
    }

    ColourValue backgroundColour() const override { return ColourValue(0.02f, 0.02f, 0.03f); }

private:
    void drawBlades(Viewport* vp)
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50.0f)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 20.0f,
                                   proj);
        mRs->_setProjectionMatrix(proj);
        mRs->_setViewMatrix(translation(0, 0, -3.2f));
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        const int blades = 9;
        for (int b = 0; b < blades; ++b)
        {
            const float angle = time * 0.6f + Math::TWO_PI * b / blades;
            // A turn about the view axis: x' = x cos - y sin, y' = x sin + y cos.
            const float c = std::cos(angle), s = std::sin(angle);
            mRs->_setWorldMatrix(Matrix4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) * rotation(0, 0.4f));
            mRs->_render(mBlade.op());
        }
        mRs->_setWorldMatrix(rotation(time, time * 0.7f));
        mRs->_render(mHub.op());
    }

    void drawPanels()
    {
        // The panels are given in clip space.
        mRs->_setProjectionMatrix(Matrix4::IDENTITY);
        mRs->_setViewMatrix(Matrix4::IDENTITY);
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->_setDepthBufferParams(false, false, CMPF_ALWAYS_PASS);
        const Mesh* panels[2] = {&mLeft, &mRight};
        for (int i = 0; i < 2; ++i)
        {
            mRs->_setTextureUnitSettings(0, mShown[i]);
            mRs->_disableTextureUnitsFrom(1);
            mRs->_render(panels[i]->op());
        }
        mRs->_disableTextureUnitsFrom(0);
    }

    RenderSystem* mRs;
    Mesh mBlade, mHub, mLeft, mRight;
    TexturePtr mPictures[2];
    RenderTexture* mTargets[2];
    TextureUnitState mShown[2];
};

}

std::unique_ptr<DemoScene> makeMultisampleScene(RenderSystem* rs) { return std::make_unique<MultisampleScene>(rs); }

}
