// A PS 1.4 pixel shader in two phases, run as an ATI fragment shader: in the first
// phase a ripple map's offsets bend the coordinates of a picture; in the second the
// picture is read at the bent coordinates (a dependent read) and blended over bricks.
// The ripple strength is a program constant changed every frame.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskGpuProgramManager.h"
#include "VeskHardwarePixelBuffer.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <cmath>

namespace VeskDemo {

namespace {

// Fills most of the window with a picture that wobbles as if under water, mixed with some brick.
// The constructor computes the ripple map, loads the picture and the bricks, and builds the shader
// if the driver takes ps_1_4. Each frame viewportRender puts them in units 0 to 2, as the shader
// expects, writes a new strength to c0 and the mix to c1, and draws one quad given in clip space.
// It then releases the program and units and turns depth testing back on. Without the shader it
// returns before touching any state.
const char* const kRippleShader =
    "ps.1.4\n"
    "// phase 1: offsets from the ripple map (unit 0) bend set 1's coordinates\n"
    "texld r0, t0\n"
    "texcrd r1.rgb, t1\n"
    "texld r2, t2                ; the bricks (unit 2)\n"
    "mad r1.rgb, r0_bx2, c0, r1  ; coordinate + (2 ripple - 1) * strength\n"
    "phase\n"
    "// phase 2: the picture (unit 1) where the bent coordinates point\n"
    "texld r1, r1\n"
    "lrp r0.rgb, c1, r1, r2\n"
    "+mov r0.a, c1\n";

/// Concentric ripples: their slope, in red and green, as 0.5 + offset.
TexturePtr makeRipples()
{
    const size_t n = 128;
    std::vector<uint32> texels(n * n);
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x)
        {
            float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
            // The small term keeps the divisions by r finite at the exact centre, which a texel
            // would hit if n were odd.
            float r = std::sqrt(dx * dx + dy * dy) + 1e-4f;
            float slope = std::cos(r * 60.0f);
            // dx / r and dy / r form a direction of length at most 1, so each channel stays within
            // 0 to 1. To the right of the centre, on a crest of the cosine, red is about 1, which
            // the shader's _bx2 turns into +1; 0.5 means no shift. Blue is 0.5 throughout and so
            // shifts nothing.
            texels[y * n + x] = rgba(0.5f + 0.5f * slope * dx / r, 0.5f + 0.5f * slope * dy / r, 0.5f);
        }
    TexturePtr t = TextureManager::getSingleton().createManual("ripples", kMediaGroup, TEX_TYPE_2D, n, n, 0,
                                                               PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
    t->getBuffer()->blitFromMemory(PixelBox(n, n, 1, PF_BYTE_RGBA, texels.data()));
    return t;
}

class RippledPictureScene : public DemoScene
{
public:
    explicit RippledPictureScene(RenderSystem* rs) : mRs(rs), mQuad(makeScreen())
    {
        TextureManager& tm = TextureManager::getSingleton();
        mRipples.setTexture(makeRipples());
        // Shared with the bricks, so the ripple map too is read at coordinates up to 3.
        mRipples.setTextureCoordSet(0);
        mPicture.setTexture(tm.load("slide.png", kMediaGroup));
        mPicture.setTextureCoordSet(1);
        // Bent coordinates leave the 0 to 1 range by up to 0.085 at the borders; mirroring
        // continues the picture there instead of bringing in its opposite edge.
        mPicture.setTextureAddressingMode(addressing(TAM_MIRROR));
        mBricks.setTexture(tm.load("bricks.png", kMediaGroup));
        mBricks.setTextureCoordSet(0);
        for (TextureUnitState* u : {&mRipples, &mPicture, &mBricks})
            u->setFiltering(FO_LINEAR, FO_LINEAR, FO_LINEAR);

        GpuProgramManager& programs = GpuProgramManager::getSingleton();
        if (programs.isSyntaxSupported("ps_1_4"))
        {
            mShader = programs.createProgramFromString("demo/ripples.ps14", kMediaGroup, kRippleShader,
                                                       GPT_FRAGMENT_PROGRAM, "ps_1_4");
            mShader->load();
            mParams = mShader->createParameters();
        }
        else
            LogManager::getSingleton().logMessage("Demo: no ps_1_4 programs on this driver; the ripples are not drawn");
    }

    // The viewport is not needed: the corners are already in clip space, so the quad stretches
    // with the window and no aspect ratio comes in.
    void viewportRender(Viewport*) override
    {
        if (!mShader)
            return;
        mRs->_setProjectionMatrix(Matrix4::IDENTITY);
        mRs->_setViewMatrix(Matrix4::IDENTITY);
        mRs->_setWorldMatrix(Matrix4::IDENTITY);
        mRs->setLightingEnabled(false);
        mRs->_setFog(FOG_NONE);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_setDepthBufferParams(false, false);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setTextureUnitSettings(0, mRipples);
        mRs->_setTextureUnitSettings(1, mPicture);
        mRs->_setTextureUnitSettings(2, mBricks);
        mRs->_disableTextureUnitsFrom(3);

        // The ripples breathe: their strength follows the time.
        const float strength = 0.05f + 0.035f * std::sin(time * 2.5f);
        // Strength runs from 0.015 to 0.085 of the picture's width and never reaches zero, so some
        // ripple stays. The zero in z keeps the third coordinate as it was.
        mParams->setConstant(0, Vector4(strength, strength, 0, 0));
        // The weight for lrp: 0.8 of the picture plus 0.2 of the bricks. The last value is the
        // alpha that the shader's final mov writes.
        mParams->setConstant(1, Vector4(0.8f, 0.8f, 0.8f, 1));
        mRs->bindGpuProgram(mShader->_getBindingDelegate());
        // Both constants have to be set before this call, which hands them over for the draw.
        mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, mParams, GPV_ALL);
        mRs->_render(mQuad.op());
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        mRs->_disableTextureUnitsFrom(0);
        // Undoes the depth setting made above, so that later drawing finds testing and writing on.
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.1f, 0.1f, 0.12f); }

private:
    static Mesh makeScreen()
    {
        // Most of the window; the bricks tile three times across, the picture spans it once.
        const Vector3 corner[4] = {Vector3(-0.9f, -0.9f, 0), Vector3(0.9f, -0.9f, 0), Vector3(0.9f, 0.9f, 0),
                                   Vector3(-0.9f, 0.9f, 0)};
        const Vector3 uv0[4] = {Vector3(0, 3, 0), Vector3(3, 3, 0), Vector3(3, 0, 0), Vector3(0, 0, 0)};
        // v is 1 at the bottom corners and 0 at the top, which puts the first row of the picture
        // at the top.
        const float uv1[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // The shader does not read the vertex colour, so white here has no effect on the result.
        return makeQuad(corner, uv0, uv1, rgba(1, 1, 1), 1);
    }

    RenderSystem* mRs;
    Mesh mQuad;
    TextureUnitState mRipples, mPicture, mBricks;
    // Null when ps_1_4 is not supported, which viewportRender tests before it uses mParams.
    GpuProgramPtr mShader;
    GpuProgramParametersSharedPtr mParams;
};

}

std::unique_ptr<DemoScene> makeRippledPictureScene(RenderSystem* rs)
{
    return std::make_unique<RippledPictureScene>(rs);
}

}
