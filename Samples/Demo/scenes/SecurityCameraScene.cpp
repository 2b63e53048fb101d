// A security camera: a camera in the corner of a small gallery watches a turning
// knot on its plinth; what it sees is rendered into a texture every frame and shown
// on a monitor standing in the room, green-tinted like an old screen. The render
// texture is drawn with whichever strategy the render system chose at bring-up
// (frame buffer objects, PBuffers or framebuffer copies; `--rtt` forces one).

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskHardwarePixelBuffer.h"
#include "VeskLight.h"
#include "VeskRenderSystem.h"
#include "VeskRenderTexture.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <cmath>

namespace VeskDemo {

namespace {

/// A view: where the eye is and what it looks at.
Matrix4 lookAt(const Vector3& eye, const Vector3& target)
{
    const Vector3 z = (eye - target).normalisedCopy();
    const Vector3 x = Vector3::UNIT_Y.crossProduct(z).normalisedCopy();
    const Vector3 y = z.crossProduct(x);
    return Matrix4(x.x, x.y, x.z, -x.dotProduct(eye), y.x, y.y, y.z, -y.dotProduct(eye), z.x, z.y, z.z,
                   -z.dotProduct(eye), 0, 0, 0, 1);
}

class SecurityCameraScene : public DemoScene
{
public:
    explicit SecurityCameraScene(RenderSystem* rs)
        : mRs(rs), mKnot(makeKnot()), mFloor(makeBox(Vector3(-6, -2.2f, -8), Vector3(6, -2, 4), rgba(0.45f, 0.42f, 0.4f))),
          mBackWall(makeBox(Vector3(-6, -2, -8.2f), Vector3(6, 3.5f, -8), rgba(0.75f, 0.7f, 0.62f))),
          mSideWall(makeBox(Vector3(-6.2f, -2, -8), Vector3(-6, 3.5f, 4), rgba(0.62f, 0.68f, 0.75f))),
          mPlinth(makeBox(Vector3(-0.7f, -2, -3.7f), Vector3(0.7f, -0.9f, -2.3f), rgba(0.9f, 0.9f, 0.88f))),
          mCameraBody(makeBox(Vector3(-0.3f, -0.18f, -0.2f), Vector3(0.3f, 0.18f, 0.45f), rgba(0.2f, 0.2f, 0.22f))),
          mStand(makeBox(Vector3(3.5f, -2, 0.05f), Vector3(3.7f, -0.4f, 0.25f), rgba(0.25f, 0.25f, 0.25f))),
          mBezel(makeBox(Vector3(2.25f, -0.55f, -0.02f), Vector3(4.95f, 1.5f, 0.08f), rgba(0.12f, 0.12f, 0.12f))),
          mScreen(makeScreen())
    {
        for (int i = 0; i < 3; ++i)
            mCrates.emplace_back(makeBox(Vector3(1.6f + 1.1f * i, -2, -7.0f), Vector3(2.4f + 1.1f * i, -1.1f + 0.4f * i, -6.2f),
                                         rgba(0.8f - 0.25f * i, 0.35f + 0.2f * i, 0.3f + 0.25f * i)));
        mLight.setType(Light::LT_POINT);
        mLight.setPosition(Vector3(1, 3, 1));
        mLight.setDiffuseColour(ColourValue(1.0f, 0.95f, 0.85f));
        mLight.setAttenuation(40, 1.0f, 0.02f, 0.0f);

        // The camera's picture: a render-target texture whose one slice is its render target.
        // Half floats: with PBuffers that gives it a PBuffer of its own (8-bit pictures that
        // fit the window are drawn in the window).
        mPicture = TextureManager::getSingleton().createManual("security camera", kMediaGroup, TEX_TYPE_2D, 256,
                                                                256, 0, PF_FLOAT16_RGBA, TU_RENDERTARGET);
        mCamera = mPicture->getBuffer()->getRenderTarget();
        // The host updates render textures before windows: with framebuffer copies the picture
        // is drawn in the window's back buffer and copied out before the window draws over it.
        mCamera->addViewport()->setBackgroundColour(ColourValue(0.05f, 0.06f, 0.05f));
        mCamera->addListener(this);

        // On the monitor: the picture modulated by the screen's green vertex colour.
        mMonitor.setTexture(mPicture);
        mMonitor.setFiltering(FO_LINEAR, FO_LINEAR, FO_NONE);
        mMonitor.setTextureAddressingMode(addressing(TAM_CLAMP));
        mMonitor.setColourOperation(blend(LBT_COLOUR, LBX_MODULATE, LBS_TEXTURE, LBS_DIFFUSE));
    }

    ~SecurityCameraScene() override
    {
        mCamera->removeListener(this);
        TextureManager::getSingleton().remove(mPicture);
    }

    void viewportRender(Viewport* vp) override
    {
        const bool fromCamera = vp->getTarget() == mCamera;
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(fromCamera ? 48.0f : 55.0f)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.3f, 40.0f,
                                   proj);
        mRs->_setProjectionMatrix(proj);
        // The camera hangs in the far left corner, looking down at the plinth and the room.
        const Vector3 cameraAt(-5.4f, 3.0f, -7.4f);
        mRs->_setViewMatrix(fromCamera ? lookAt(cameraAt, Vector3(0.3f, -1.2f, -2.4f))
                                       : lookAt(Vector3(2.4f, 1.0f, 7.2f), Vector3(-0.2f, -0.2f, -3.0f)));

        mRs->setLightingEnabled(true);
        mRs->setAmbientLight(0.35f, 0.35f, 0.38f);
        mRs->_useLights(LightList{&mLight}, 8);
        mRs->setNormaliseNormals(true);
        mRs->setShadingType(SO_GOURAUD);
        mRs->_setSurfaceParams(ColourValue::White, ColourValue::White, ColourValue(0.5f, 0.5f, 0.5f),
                               ColourValue::Black, 30, TVC_AMBIENT | TVC_DIFFUSE);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);

        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        for (const Mesh* m : {&mFloor, &mBackWall, &mSideWall, &mPlinth, &mStand, &mBezel})
            mRs->_render(m->op());
        for (const Mesh& m : mCrates)
            mRs->_render(m.op());

        mRs->_setWorldMatrix(translation(0, 0.25f, -3.0f) * rotation(time * 1.1f, 0.35f + time * 0.4f) *
                             scaling(0.6f));
        mRs->_render(mKnot.op());

        // The camera itself, turned towards the plinth; it does not see its own body.
        if (!fromCamera)
        {
            mRs->_setWorldMatrix(translation(cameraAt.x, cameraAt.y, cameraAt.z) * rotation(0.83f, 0.5f));
            mRs->_render(mCameraBody.op());
        }

        // The monitor shows the camera's last picture, unlit.
        mRs->setLightingEnabled(false);
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->_setTextureUnitSettings(0, mMonitor);
        mRs->_disableTextureUnitsFrom(1);
        mRs->_render(mScreen.op());
        mRs->_disableTextureUnitsFrom(0);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.1f, 0.1f, 0.12f); }

private:
    static Mesh makeScreen()
    {
        // Just in front of the bezel; the picture's top row at the top of the screen.
        const Vector3 corner[4] = {Vector3(2.4f, -0.4f, 0.1f), Vector3(4.8f, -0.4f, 0.1f),
                                   Vector3(4.8f, 1.35f, 0.1f), Vector3(2.4f, 1.35f, 0.1f)};
        const Vector3 uv[4] = {Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)};
        const float none[4][2] = {};
        return makeQuad(corner, uv, none, rgba(0.75f, 1.0f, 0.8f), 1);
    }

    RenderSystem* mRs;
    Mesh mKnot, mFloor, mBackWall, mSideWall, mPlinth, mCameraBody, mStand, mBezel, mScreen;
    std::vector<Mesh> mCrates;
    Light mLight;
    TexturePtr mPicture;
    RenderTexture* mCamera;
    TextureUnitState mMonitor;
};

}

std::unique_ptr<DemoScene> makeSecurityCameraScene(RenderSystem* rs)
{
    return std::make_unique<SecurityCameraScene>(rs);
}

}
