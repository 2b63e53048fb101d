// The showcase: a lit, vertex-coloured torus knot and a row of brick columns fading
// into fog, with a translucent pane blended in front; a mirror ball reflecting a
// cube map; a floor of DXT1 tiles whose mip levels are tinted so they show as
// bands into the distance, with a projector throwing a picture onto it; a wall
// whose base texture is modulated by a light map on a second unit; and a quad
// cutting through a 3D texture. All from engine vertex and index buffers, with
// textures the demo writes itself and loads by name.

#include "VeskDemoGeometry.h"
#include "VeskDemoMedia.h"
#include "VeskDemoScene.h"

#include "VeskFrustum.h"
#include "VeskLight.h"
#include "VeskRenderSystem.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <cmath>

namespace VeskDemo {

namespace {

class ShowcaseScene : public DemoScene
{
public:
    explicit ShowcaseScene(RenderSystem* rs)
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
        mBricks.setTexture(tm.load("bricks.png", kMediaGroup));
        mBricks.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        // The file's own levels, sampled trilinearly: each tinted band is one level.
        mFloorTiles.setTexture(tm.load("floor.dds", kMediaGroup));
        mFloorTiles.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        // The projector adds its picture to the lit floor; outside its frustum the black border adds nothing.
        mProjector.setFOVy(Radian(Degree(42)));
        mProjector.setAspectRatio(1);
        mProjector.setNearClipDistance(0.5f);
        mProjector.setFarClipDistance(20);
        mProjector.setPositionAndDirection(Vector3(0.1f, 3.5f, 0.6f), Vector3(0, -1, -0.2f));
        mProjected.setTexture(tm.load("slide.png", kMediaGroup));
        mProjected.setCoordCalculation(TEXCALC_PROJECTIVE_TEXTURE, &mProjector);
        mProjected.setColourOperation(blend(LBT_COLOUR, LBX_ADD));
        mProjected.setTextureAddressingMode(addressing(TAM_BORDER));
        mProjected.setTextureBorderColour(ColourValue::Black);
        mProjected.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        mPanels.setTexture(tm.load("panels.png", kMediaGroup));
        mPanels.setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);
        mLightMap.setTexture(tm.load("lightmap.png", kMediaGroup));
        mLightMap.setTextureCoordSet(1);
        mLightMap.setColourOperation(blend(LBT_COLOUR, LBX_MODULATE, LBS_TEXTURE, LBS_CURRENT));
        mLightMap.setTextureAddressingMode(addressing(TAM_CLAMP));

        // Six files, sky_rt.png to sky_bk.png, found from the one name.
        mReflection.setTexture(tm.load("sky.png", kMediaGroup, TEX_TYPE_CUBE_MAP));
        mReflection.setCoordCalculation(TEXCALC_ENVIRONMENT_MAP_REFLECTION);
        mReflection.setColourOperation(blend(LBT_COLOUR, LBX_MODULATE_X2));
        mReflection.setTextureAddressingMode(addressing(TAM_CLAMP));

        const size_t volumeSize = 32;
        TexturePtr volume = tm.createManual("volume", kMediaGroup, TEX_TYPE_3D, volumeSize, volumeSize, volumeSize, 0,
                                            PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
        std::vector<unsigned char> voxels = VeskDemo::makeVolume(volumeSize);
        volume->getBuffer()->blitFromMemory(PixelBox(volumeSize, volumeSize, volumeSize, PF_BYTE_RGBA, voxels.data()));
        mVolume.setTexture(volume);
        mVolume.setColourOperation(blend(LBT_COLOUR, LBX_SOURCE1));
        mVolume.setTextureAddressingMode(addressing(TAM_CLAMP));
    }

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

    ColourValue backgroundColour() const override { return mFogColour; }

private:
    const ColourValue mFogColour{0.55f, 0.65f, 0.75f, 1.0f};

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

std::unique_ptr<DemoScene> makeShowcaseScene(RenderSystem* rs) { return std::make_unique<ShowcaseScene>(rs); }

}
