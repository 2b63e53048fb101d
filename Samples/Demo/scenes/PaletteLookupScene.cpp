// A PS 1.1 pixel shader run as an ATI fragment shader: texreg2gb reads a palette at
// the coordinates a height map stores in green and blue (a dependent read the
// translation builds from version 1.4 instructions), tinted by the vertex colour
// and lit by a light map. The tile sways.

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

// Draws one swaying tile whose colour comes from a lookup in two steps: a height map texel is not
// shown itself but says where to read in a palette. The constructor computes both maps on the CPU,
// loads the light map and builds the shader if the driver takes ps_1_1. Each frame viewportRender
// sets its own matrices and states, puts the maps in units 0 to 2 in the order the shader numbers
// them, draws, and then releases the program and the units. Without the shader, nothing is drawn
// but the background.
const char* const kPaletteShader =
    "ps.1.1\n"
    "tex t0                  ; heights: green and blue are palette coordinates\n"
    "texreg2gb t1, t0        ; the palette (unit 1) at (t0.g, t0.b)\n"
    "tex t2                  ; the light map\n"
    "mul r0, t1, v0\n"
    "mul_x2 r0.rgb, r0, t2\n";

// Asks texel for a colour at each texel's centre, u across and v down the rows. For n = 64 u runs
// from 0.5 / 64 = 0.0078 to 0.9922, so 0 and 1 themselves are not passed.
TexturePtr makeTexture(const String& name, size_t n, uint32 (*texel)(float u, float v))
{
    std::vector<uint32> texels(n * n);
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x)
            texels[y * n + x] = texel((x + 0.5f) / n, (y + 0.5f) / n);
    TexturePtr t = TextureManager::getSingleton().createManual(name, kMediaGroup, TEX_TYPE_2D, n, n, 0, PF_BYTE_RGBA,
                                                               TU_STATIC_WRITE_ONLY);
    t->getBuffer()->blitFromMemory(PixelBox(n, n, 1, PF_BYTE_RGBA, texels.data()));
    return t;
}

/// Green: rings of height; blue: five petals around the centre.
uint32 heightTexel(float u, float v)
{
    float dx = u - 0.5f, dy = v - 0.5f;
    float rings = 0.5f + 0.5f * std::sin(std::sqrt(dx * dx + dy * dy) * 40.0f);
    // atan2 jumps from pi to -pi on the left side; a whole number of petals makes the cosine
    // repeat there, so the pattern runs on smoothly.
    float petals = 0.5f + 0.5f * std::cos(5 * std::atan2(dy, dx));
    return rgba(0, rings, petals);
}

/// Hue across, dark to light down.
uint32 paletteTexel(float u, float v)
{
    // Three cosines about a third of a turn apart: u = 0 gives about 1, 0.26 and 0.23, a red, and
    // u = 1 comes back to it.
    auto hue = [u](float shift) { return 0.5f + 0.5f * std::cos(Math::TWO_PI * (u + shift)); };
    float light = 0.25f + 0.75f * v;
    return rgba(hue(0) * light, hue(0.33f) * light, hue(0.66f) * light);
}

class PaletteLookupScene : public DemoScene
{
public:
    explicit PaletteLookupScene(RenderSystem* rs) : mRs(rs), mQuad(makeTile())
    {
        mHeights.setTexture(makeTexture("heights", 128, heightTexel));
        mPalette.setTexture(makeTexture("palette", 64, paletteTexel));
        // Petals reach 1, the palette's last row. Wrapping would let the linear filter mix that
        // row (light 0.99) with the first (0.26) and darken the petal tips to about 0.63.
        mPalette.setTextureAddressingMode(addressing(TAM_CLAMP));
        mLightMap.setTexture(TextureManager::getSingleton().load("lightmap.png", kMediaGroup));
        // Unit 2 takes the quad's second coordinate set, which is what t2 then holds in the
        // shader.
        mLightMap.setTextureCoordSet(1);
        for (TextureUnitState* u : {&mHeights, &mPalette, &mLightMap})
            u->setFiltering(FO_LINEAR, FO_LINEAR, FO_NONE);

        GpuProgramManager& programs = GpuProgramManager::getSingleton();
        if (programs.isSyntaxSupported("ps_1_1"))
        {
            mShader = programs.createProgramFromString("demo/palette.ps11", kMediaGroup, kPaletteShader,
                                                       GPT_FRAGMENT_PROGRAM, "ps_1_1");
            mShader->load();
            mParams = mShader->createParameters();
        }
        else
            LogManager::getSingleton().logMessage("Demo: no ps_1_1 programs on this driver; the palette is not drawn");
    }

    void viewportRender(Viewport* vp) override
    {
        if (!mShader)
            return;
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50)), static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(),
                                   0.5f, 20.0f, proj);
        mRs->_setProjectionMatrix(proj);
        mRs->_setViewMatrix(translation(0, 0, -3.4f));
        // The first angle swings between -0.6 and 0.6, the second between -0.5 and 0.1, at
        // unrelated speeds, so the sway does not look like a simple loop.
        mRs->_setWorldMatrix(rotation(0.6f * std::sin(time * 0.8f), 0.3f * std::cos(time * 0.5f) - 0.2f));
        mRs->setLightingEnabled(false);
        mRs->_setFog(FOG_NONE);
        mRs->_setCullingMode(CULL_NONE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setTextureUnitSettings(0, mHeights);
        mRs->_setTextureUnitSettings(1, mPalette);
        mRs->_setTextureUnitSettings(2, mLightMap);
        mRs->_disableTextureUnitsFrom(3);
        mRs->bindGpuProgram(mShader->_getBindingDelegate());
        mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, mParams, GPV_ALL);
        mRs->_render(mQuad.op());
        // Bindings outlast the draw, so they are undone here; otherwise whatever is rendered next
        // would still run this shader.
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        mRs->_disableTextureUnitsFrom(0);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.18f, 0.16f, 0.2f); }

private:
    static Mesh makeTile()
    {
        // Facing the camera; a warm vertex colour tints the palette.
        const Vector3 corner[4] = {Vector3(-1.2f, -1.2f, 0), Vector3(1.2f, -1.2f, 0), Vector3(1.2f, 1.2f, 0),
                                   Vector3(-1.2f, 1.2f, 0)};
        const Vector3 uv0[4] = {Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)};
        const float uv1[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        // The shader multiplies by this colour and then by twice the light map: a palette blue of
        // 0.5 becomes 0.4, and a light map value of 0.5 leaves it there.
        return makeQuad(corner, uv0, uv1, rgba(1.0f, 0.92f, 0.8f), 8);
    }

    RenderSystem* mRs;
    Mesh mQuad;
    TextureUnitState mHeights, mPalette, mLightMap;
    // Null when ps_1_1 is not supported; mParams is set only together with it.
    GpuProgramPtr mShader;
    GpuProgramParametersSharedPtr mParams;
};

}

std::unique_ptr<DemoScene> makePaletteLookupScene(RenderSystem* rs)
{
    return std::make_unique<PaletteLookupScene>(rs);
}

}
