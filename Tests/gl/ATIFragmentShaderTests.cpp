// PS 1.x programs translated for GL_ATI_fragment_shader on the real driver (Mesa
// offers the extension): every accepted program of the corpus binds without a GL
// error, programs with known inputs draw the colour the PS 1.x language defines, and
// the program class loads, binds and feeds them through the engine's program manager.

#include "VeskGLTestFixture.h"
#include "VeskTestQuad.h"

#include "programs/atifs/ATI_FS_GLGpuProgram.h"
#include "PS1xCorpus.h"
#include "VeskDriverSeam.h"
#include "programs/atifs/ps_1_4.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskGpuProgramManager.h"
#include "VeskResourceGroupManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskHardwarePixelBuffer.h"
#include "VeskRenderWindow.h"
#include "VeskStringConverter.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace std::string_literals;

using namespace Vesk;
using VeskTest::RGB;

namespace {

/// Four floats with the arithmetic the expected colours are written in.
struct V4
{
    // The four floats must stay contiguous and in this order: setConstants() passes the address of
    // r to the GL as a four-float vector.
    float r, g, b, a;
};
V4 operator+(V4 x, V4 y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
V4 operator-(V4 x, V4 y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
V4 operator*(V4 x, V4 y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
V4 operator*(float s, V4 x) { return {s * x.r, s * x.g, s * x.b, s * x.a}; }
V4 all(float s) { return {s, s, s, s}; }
float dot3(V4 x, V4 y) { return x.r * y.r + x.g * y.g + x.b * y.b; }
float dot4(V4 x, V4 y) { return dot3(x, y) + x.a * y.a; }
float sat(float v) { return std::min(1.0f, std::max(0.0f, v)); }
// Stands for the clamp to 0..1 that a colour gets on its way into the frame buffer, or that the
// _sat modifier asks for inside a program.
V4 sat(V4 x) { return {sat(x.r), sat(x.g), sat(x.b), sat(x.a)}; }
V4 bytes(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

// The inputs every picture case sees.
const V4 T0 = bytes(200, 100, 50, 150);   // texture unit 0
// T0 has red above one half (200/255) and green and blue below it, so the compare and condition
// cases have to choose per channel. Changing these inputs can make such cases pass without testing
// both branches.
const V4 T1 = bytes(60, 120, 240, 128);   // texture unit 1
const V4 V0 = bytes(128, 64, 192, 255);   // vertex colour
const V4 C0 = {0.5f, 0.25f, 0.75f, 0.5f};
const V4 C1 = {0.25f, 0.75f, 0.5f, 0.2f};
const V4 C2 = {0.5f, 0.5f, 0.5f, 0.5f};
const V4 C3 = {1.0f, 1.0f, 1.0f, 0.4f};

// Red goes into the lowest byte, which on a little-endian machine is the byte order of
// PF_BYTE_RGBA. T0 = (200, 100, 50, 150) packs to 0x963264C8. Rounding undoes the division in
// bytes(), where truncating could lose one step.
uint32 packed(V4 c)
{
    auto byte = [](float v) { return uint32(std::lround(sat(v) * 255)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

/// A quad covering the viewport: the vertex colour V0, texture coordinates 0..1 in set 0.
struct Quad : VeskTest::Quad
{
    // The corners are clip-space positions, so this covers the viewport only with the set-up done
    // in prepare().
    Quad()
        : VeskTest::Quad(-1, -1, 1, 1,
                         VeskTest::QuadLayout().withColour(packed(V0)).withCoordinates(
                             VeskTest::QuadLayout::IMAGE_COORDINATES))
    {
    }
};

// Translates programs with PS_1_4 and hands them to the GL directly, without the engine's program
// classes. A picture test calls bindTextures() and setConstants() first, then record() and draw(),
// or expectDrawn() for both.
class ATIFragmentShader : public VeskTest::GLTest
{
protected:
    ATIFragmentShader()
        : GLTest("ATIFragmentShaderTests.log",
                 VeskTest::GLBringUp().window("atifs", size, size).borderless().withViewport().picturesOfFailures(
                     "ATIFS_"))
    {
    }

    // The pixel read back is (8, 8), whose centre lies at 8.5/16 = 0.53125 and not at one half.
    // The expected texture coordinates below depend on this.
    static const int size = 16;
    // Names from glGenFragmentShadersATI, refused shaders included; TearDown() deletes them.
    std::vector<GLuint> shaders;

    void prepare() override { drawInClipSpace(); }
    void SetUp() override
    {
        GLTest::SetUp();
        if (!GLEW_ATI_fragment_shader)
            GTEST_SKIP() << "the driver has no GL_ATI_fragment_shader";
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() after a skip in SetUp() too, and without the extension these
        // entry points are null.
        if (GLEW_ATI_fragment_shader)
        {
            glDisable(GL_FRAGMENT_SHADER_ATI);
            for (GLuint s : shaders)
                glDeleteFragmentShaderATI(s);
        }
        GLTest::TearDown();
    }

    /// Records a translated program as a GL fragment shader; 0 when the translation or the GL refuses it.
    GLuint record(const char* source, GLenum* error = 0)
    {
        // When the translation fails, no GL call is made and `error` is left untouched. A failure
        // message showing GL error 0x0 therefore points to the translator or to a false result
        // from the binding step, not to a GL error.
        PS_1_4 ps;
        if (!ps.compile(source))
            return 0;
        GLuint id = glGenFragmentShadersATI(1);
        // Stored before the outcome is known, so that a refused shader is deleted as well.
        shaders.push_back(id);
        glBindFragmentShaderATI(id);
        glBeginFragmentShaderATI();
        // The result is kept rather than returned at once: the definition has to be closed by
        // glEndFragmentShaderATI even after a failure, or the following GL calls would still fall
        // inside it.
        const bool ok = ps.bindAllMachineInstToFragmentShader();
        glEndFragmentShaderATI();
        // Rules about the whole program are checked when the definition ends, so the error is read
        // after that. An error left pending by earlier code would be charged to this program.
        const GLenum after = glGetError();
        if (error)
            *error = after;
        return ok && after == GL_NO_ERROR ? id : 0;
    }

    TexturePtr texture(const String& name, int w, int h, const std::vector<uint32>& texels)
    {
        // The name must be new to the texture manager, and `texels` must hold w * h entries, since
        // the blit below reads that many.
        TexturePtr t = TextureManager::getSingleton().createManual(name, "General", TEX_TYPE_2D, w, h, 0,
                                                                    PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
        t->getBuffer(0, 0)->blitFromMemory(PixelBox(w, h, 1, PF_BYTE_RGBA, const_cast<uint32*>(texels.data())));
        return t;
    }

    /// Units 0 and 1 hold T0 and T1, 2 and 3 white; every unit reads coordinate set 0.
    void bindTextures(TexturePtr unit1 = TexturePtr())
    {
        // Counts over the whole process, so a second call does not ask the manager for a texture
        // name already in use.
        static int serial = 0;
        const String n = StringConverter::toString(++serial);
        // Made first, bound after: making a texture binds it on the active unit.
        TexturePtr t[4] = {texture("t0-" + n, 2, 2, std::vector<uint32>(4, packed(T0))),
                           unit1 ? unit1 : texture("t1-" + n, 2, 2, std::vector<uint32>(4, packed(T1))),
                           texture("t2-" + n, 2, 2, std::vector<uint32>(4, 0xffffffff)),
                           texture("t3-" + n, 2, 2, std::vector<uint32>(4, 0xffffffff))};
        // Four units are set up whichever ones a program samples. A cut at 4 follows, so nothing
        // bound earlier on a higher unit takes part in the draw.
        for (size_t u = 0; u < 4; ++u)
        {
            glrs()->_setTexture(u, true, t[u]);
            glrs()->_setTextureCoordSet(u, 0);
        }
        // The draw path feeds coordinates to the units in use.
        glrs()->_disableTextureUnitsFrom(4);
        // Point sampling keeps the edge in the two-texel texture sharp: a coordinate left of the
        // middle reads pure red, one to the right pure green. Linear filtering would blend them
        // and the dependent-read cases would miss their colours.
        for (size_t u = 0; u < 4; ++u)
            glrs()->_setTextureUnitFiltering(u, FO_POINT, FO_POINT, FO_NONE);
    }

    void setConstants(V4 c0 = C0, V4 c1 = C1, V4 c2 = C2, V4 c3 = C3)
    {
        // Outside a definition these are the shared constants every shader reads.
        const V4 c[] = {c0, c1, c2, c3};
        // The constant enums are consecutive, so register i is GL_CON_0_ATI + i. The values stay
        // in the GL until set again, so a test that needs others must call this before drawing.
        for (GLuint i = 0; i < 4; ++i)
            glSetFragmentShaderConstantATI(GL_CON_0_ATI + i, &c[i].r);
    }

    /// Records the program, draws with it and compares the centre with `expected`.
    void expectDrawn(const char* name, const char* program, V4 expected);

    RGB draw(GLuint shader)
    {
        // The target is enabled only around the render call, which leaves later drawing in the
        // same context without a fragment shader. The black clear makes a draw that produced
        // nothing visible as 0 0 0.
        Quad quad;
        e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
        glEnable(GL_FRAGMENT_SHADER_ATI);
        glBindFragmentShaderATI(shader);
        e.rs->_render(quad.op);
        glDisable(GL_FRAGMENT_SHADER_ATI);
        return pixel(size / 2, size / 2);
    }
};

// Compares red, green and blue only. A case about alpha has to move it into the colour, as "mask
// a" does with its final mov r0, r1.a.
bool looksLike(const RGB& p, V4 expected, int tolerance = 2)
{
    // Expected values are written unclamped. In the "x4" case green is 4 * 0.75 * 0.75 = 2.25,
    // which is compared as 255.
    V4 s = sat(expected);
    return std::abs(p.r - int(std::lround(s.r * 255))) <= tolerance &&
           std::abs(p.g - int(std::lround(s.g * 255))) <= tolerance &&
           std::abs(p.b - int(std::lround(s.b * 255))) <= tolerance;
}

// Both overloads print bytes from 0 to 255, the scale looksLike() compares in, so the two halves
// of a failure message can be read against each other.
std::string show(const RGB& p) { return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b); }
std::string show(V4 c)
{
    V4 s = sat(c);
    return std::to_string(std::lround(s.r * 255)) + " " + std::to_string(std::lround(s.g * 255)) + " " +
           std::to_string(std::lround(s.b * 255));
}

}

void ATIFragmentShader::expectDrawn(const char* name, const char* program, V4 expected)
{
    GLenum error = GL_NO_ERROR;
    GLuint shader = record(program, &error);
    // A failed ASSERT returns from this function only, so the caller's loop goes on with its next
    // case.
    ASSERT_NE(shader, 0u) << name << ": GL error 0x" << std::hex << error;
    RGB p = draw(shader);
    EXPECT_TRUE(looksLike(p, expected)) << name << ": drew " << show(p) << ", expected " << show(expected);
}

TEST_F(ATIFragmentShader, EveryAcceptedProgramOfTheCorpusBindsWithoutAGLError)
{
    int accepted = 0;
    for (const VeskTest::PS1xProgram& p : VeskTest::ps1xCorpus)
    {
        if (!p.accepted)
            continue;
        ++accepted;
        GLenum error = GL_NO_ERROR;
        EXPECT_NE(record(p.source, &error), 0u) << p.name << ": GL error 0x" << std::hex << error;
    }
    // Keeps the test from passing on nothing, should the corpus shrink or its accepted flags be
    // lost.
    EXPECT_GT(accepted, 20);
}

TEST_F(ATIFragmentShader, TheGLRefusesWhatItsLimitsAndRulesForbid)
{
    for (const VeskTest::PS1xProgram& p : VeskTest::ps1xRefusedByTheGL)
    {
        PS_1_4 ps;
        // The translator has to accept the program first; otherwise the refusal would not come
        // from the GL step this test is about.
        ASSERT_TRUE(ps.compile(p.source)) << p.name;
        GLuint id = glGenFragmentShadersATI(1);
        shaders.push_back(id);
        glBindFragmentShaderATI(id);
        glBeginFragmentShaderATI();
        const bool bound = ps.bindAllMachineInstToFragmentShader();
        glEndFragmentShaderATI();
        const GLenum end = glGetError();
        // A refusal may show in either place: the binding step returns false, or the GL reports an
        // error by the end of the definition. glGetError has been called by then in both cases, so
        // the error is not left for the next program.
        EXPECT_TRUE(!bound || end != GL_NO_ERROR) << p.name;
    }
}

TEST_F(ATIFragmentShader, ProgramsDrawWhatThePixelShaderLanguageDefines)
{
    // The expected colour is written as the formula the program should compute, in the same
    // inputs, so changing an input constant carries over to it.
    struct Case { const char* name; const char* program; V4 expected; };
    const V4 black = all(0);
    (void)black;
    // Edge values matter here. "cnd at one half" picks c1 because 0.5 is not greater than 0.5,
    // while "cmp at zero" picks c0 because zero counts as not negative. "no sat" needs values
    // above 1 to survive between instructions: red is 4 * 200/255 - 2 = 1.14 and draws as 255, but
    // a clamp after the first instruction would give 1 - 2 and draw 0. "mask xw" adds the alpha
    // taken from c1 to the green kept from c0: 0.2 + 0.25 = 0.45.
    const Case cases[] = {
        {"texture", "ps.1.4\ntexld r0, t0\nmov r0, r0\n", T0},
        {"modulate", "ps.1.4\ntexld r0, t0\nmul r0, r0, v0\n", T0 * V0},
        {"negate", "ps.1.4\ntexld r0, t0\nadd r0, c3, -r0\n", C3 - T0},
        {"invert", "ps.1.4\ntexld r0, t0\nmov r0, 1-r0\n", all(1) - T0},
        {"bias", "ps.1.4\ntexld r0, t0\nadd r0, r0_bias, c1\n", T0 - all(0.5f) + C1},
        {"bx2", "ps.1.4\ntexld r0, t0\nmad r0, r0_bx2, c1, c2\n", (2 * T0 - all(1)) * C1 + C2},
        {"source x2", "ps.1.4\ntexld r1, t1\nmul r0, r1_x2, c1\n", 2 * T1 * C1},
        {"x2", "ps.1.4\ntexld r0, t0\nmul_x2 r0, r0, c1\n", 2 * T0 * C1},
        {"x4", "ps.1.4\nmul_x4 r0, c1, c1\n", 4 * C1 * C1},
        {"x8", "ps.1.4\ntexld r0, t0\nmul_x8 r0, r0, c1\nmul r0, r0, c1\n", 8 * T0 * C1 * C1},
        {"d2", "ps.1.4\ntexld r0, t0\nmov_d2 r0, r0\n", 0.5f * T0},
        {"d4", "ps.1.4\ntexld r0, t0\nmov_d4 r0, r0\n", 0.25f * T0},
        {"d8", "ps.1.4\ntexld r0, t0\nmov_d8 r0, r0\n", 0.125f * T0},
        {"sat", "ps.1.4\ntexld r0, t0\nmul_x4_sat r1, r0, c3\nsub r0, r1, c2\n", sat(4 * T0) - C2},
        {"no sat", "ps.1.4\ntexld r0, t0\nmul_x4 r1, r0, c3\nsub r0, r1, c3_x2\n", 4 * T0 - 2 * C3},
        {"mask g", "ps.1.4\nmov r0, c0\nmov r0.g, c1\n", V4{C0.r, C1.g, C0.b, C0.a}},
        {"mask rb", "ps.1.4\nmov r0, c0\nmov r0.rb, c1\n", V4{C1.r, C0.g, C1.b, C0.a}},
        {"mask a", "ps.1.4\nmov r1, c0\nmov r1.a, c1\nmov r0, r1.a\n", all(C1.a)},
        {"mask xw", "ps.1.4\nmov r1, c0\nmov r1.xw, c1\nmov r0.rgb, r1\n+mov r0.a, r1\nadd r0.g, r1.a, r1.g\n",
         V4{C1.r, C1.a + C0.g, C0.b, 1}},
        {"replicate b", "ps.1.4\ntexld r0, t0\nmov r0, r0.b\n", all(T0.b)},
        {"replicate a", "ps.1.4\ntexld r0, t0\nmov r0, r0.a\n", all(T0.a)},
        {"replicate r", "ps.1.4\ntexld r1, t1\nmov r0, r1.r\n", all(T1.r)},
        {"lrp", "ps.1.4\ntexld r0, t0\nlrp r0, c1, r0, v0\n", C1 * T0 + (all(1) - C1) * V0},
        {"mad", "ps.1.4\ntexld r0, t0\ntexld r1, t1\nmad r0, r0, r1, c1\n", T0 * T1 + C1},
        {"dp3", "ps.1.4\ntexld r0, t0\ndp3 r0.rgb, r0, c0\n", all(dot3(T0, C0))},
        {"dp4", "ps.1.4\ntexld r0, t0\ndp4 r0, r0, c0\n", all(dot4(T0, C0))},
        {"cmp", "ps.1.4\ntexld r0, t0\nsub r1, r0, c2\ncmp r0, r1, c0, c1\n", V4{C0.r, C1.g, C1.b, 0}},
        {"cmp at zero", "ps.1.4\ntexld r0, t0\nsub r1, r0, r0\ncmp r0, r1, c0, c1\n", C0},
        {"cnd", "ps.1.4\ntexld r0, t0\ncnd r0, r0, c0, c1\n", V4{C0.r, C1.g, C1.b, 0}},
        {"cnd at one half", "ps.1.4\nmov r1, c2\ncnd r0, r1, c0, c1\n", C1},
        {"cnd 1.1 r0.a", "ps.1.1\ntex t0\nmov r0, t0\ncnd r0, r0.a, c0, c1\n", C0},
        {"cnd 1.1 r0.a below", "ps.1.1\ntex t0\nmov r0, c3\ncnd r0, r0.a, c0, c1\n", C1},
        {"1.1 texture product", "ps.1.1\ntex t0\ntex t1\nmul r0, t0, t1\n", T0 * T1},
        {"1.1 vertex colour and modifiers", "ps.1.1\ntex t0\nmad_d2 r0, t0_bx2, v0, 1-c1\n",
         0.5f * ((2 * T0 - all(1)) * V0 + all(1) - C1)},
        {"1.1 ends with r1", "ps.1.1\ntex t0\nmov r0, t0\nmov r1, c0\n", T0},
        {"1.1 ends with part of r0", "ps.1.1\ntex t0\nmov r0, c0\nmov r0.rgb, t0\n", T0},
        {"1.1 texcoord", "ps.1.1\ntexcoord t0\nmov r0, t0\n", V4{8.5f / 16, 8.5f / 16, 0, 1}},
        {"1.2 cmp", "ps.1.2\ntex t0\nsub r1, t0, c2\ncmp r0, r1, c0, c1\n", V4{C0.r, C1.g, C1.b, 0}},
        {"two phases carry registers", "ps.1.4\ntexld r0, t0\nmov r1, c0\nphase\nadd r0, r0, r1\n", T0 + C0},
        {"co-issue", "ps.1.4\ntexld r0, t0\nmul r0.rgb, r0, v0\n+mov r0.a, c0\n", T0 * V0},
        {"texture phase, then arithmetic", "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1\nphase\nmul r0, r0, r1\n",
         T0 * V4{8.5f / 16, 8.5f / 16, 0, 1}},
    };
    // Set once for the whole table. No case changes textures or shared constants, so the order of
    // the cases does not matter.
    bindTextures();
    setConstants();
    for (const Case& c : cases)
        expectDrawn(c.name, c.program, c.expected);
}

TEST_F(ATIFragmentShader, DependentReadsInTheSecondPhase)
{
    // Unit 1: left half red, right half green; the coordinate is computed in phase 1.
    TexturePtr halves = texture("halves", 2, 1, {packed(V4{1, 0, 0, 1}), packed(V4{0, 1, 0, 1})});
    // The split texture takes the place of T1 on unit 1, while unit 0 still holds T0, whose
    // channels serve as coordinates in the 1.1 cases.
    bindTextures(halves);
    struct Case { const char* name; const char* program; V4 c1; V4 expected; };
    // Red means the lookup landed left of u = 0.5, green right of it. In the first two cases
    // c2_bias is 0.5 - 0.5 = 0, so the interpolated coordinate drops out and u is c1.r. In the
    // bump cases u starts at 0.53125: c1.r = 0.3 shifts it by (0.6 - 1) * 0.5 = -0.2 to 0.33, and
    // 0.7 shifts it by +0.2 to 0.73. The texture is one texel high, so v does not affect the
    // colour.
    const Case cases[] = {
        // r0 = (0, 0, 0) * texture coordinate + c1: a constant coordinate.
        {"1.4 right", "ps.1.4\ntexcrd r0.rgb, t0\nmad r0.rgb, r0, c2_bias, c1\nphase\ntexld r1, r0\nmov r0, r1\n",
         V4{0.75f, 0.5f, 0, 0}, V4{0, 1, 0, 1}},
        {"1.4 left", "ps.1.4\ntexcrd r0.rgb, t0\nmad r0.rgb, r0, c2_bias, c1\nphase\ntexld r1, r0\nmov r0, r1\n",
         V4{0.25f, 0.5f, 0, 0}, V4{1, 0, 0, 1}},
        // a perturbed coordinate: u = t1.u + (2 c1.r - 1) * 0.5, worked out in the first phase
        {"1.4 bump", "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1\nmad r1.rgb, c1_bx2, c2, r1\nphase\ntexld r1, r1\nmov r0, r1\n",
         V4{0.3f, 0.5f, 0, 0}, V4{1, 0, 0, 1}},
        {"1.4 bump right", "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1\nmad r1.rgb, c1_bx2, c2, r1\nphase\ntexld r1, r1\nmov r0, r1\n",
         V4{0.7f, 0.5f, 0, 0}, V4{0, 1, 0, 1}},
        // texreg2ar: (u, v) = (t0.a, t0.r), T0.a = 150/255 lies right of the middle
        {"1.1 texreg2ar", "ps.1.1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n", C1, V4{0, 1, 0, 1}},
        // texreg2gb: (u, v) = (t0.g, t0.b), T0.g = 100/255 lies left
        {"1.1 texreg2gb", "ps.1.1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", C1, V4{1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        // Each case brings its own c1, and the shared value of the previous case would otherwise
        // still be in force.
        setConstants(C0, c.c1);
        expectDrawn(c.name, c.program, c.expected);
    }
}

TEST_F(ATIFragmentShader, ADefinedConstantWinsOverTheSharedOne)
{
    bindTextures();
    // Shared c0 is red and the defined one grey, so the picture tells which of them the shader
    // read.
    setConstants(V4{1, 0, 0, 1});
    GLuint defined = record("ps.1.4\ndef c0, 0.25, 0.25, 0.25, 1\nmov r0, c0\n");
    ASSERT_NE(defined, 0u);
    EXPECT_TRUE(looksLike(draw(defined), all(0.25f)));
    // Recorded and drawn after the program with the definition: red here shows that the def stayed
    // inside its own shader and did not overwrite the shared register.
    GLuint shared = record("ps.1.4\nmov r0, c0\n");
    ASSERT_NE(shared, 0u);
    EXPECT_TRUE(looksLike(draw(shared), V4{1, 0, 0, 1}));
}

// ---- the program class, through the engine's program manager ------------------------

namespace {

/// Every glSetFragmentShaderConstantATI call: register and values.
std::vector<std::pair<GLuint, std::vector<float>>> gConstantCalls;
// The driver's own function, kept at file scope because the replacement is a plain function
// pointer and can carry no state. It has to be set before recordConstant() is installed.
PFNGLSETFRAGMENTSHADERCONSTANTATIPROC gRealSetConstant = 0;

void GLAPIENTRY recordConstant(GLuint dst, const GLfloat* value)
{
    // The values are copied, since the pointer need not stay valid after the call. Four floats are
    // read, the size of one constant register.
    gConstantCalls.push_back({dst, std::vector<float>(value, value + 4)});
    gRealSetConstant(dst, value);
}

// Works through GpuProgramManager and the render system instead of raw GL calls. Programs made
// here own their shader names, so they do not go into `shaders`.
class ATIPrograms : public ATIFragmentShader
{
protected:
    GpuProgramManager& mgr() { return GpuProgramManager::getSingleton(); }
    GpuProgramPtr fromText(const String& name, const String& source, const String& syntax = "ps_1_4")
    {
        // Creates the program without loading it. A test calls load() itself, or loadError() where
        // it expects a refusal.
        return mgr().createProgramFromString(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, source,
                                             GPT_FRAGMENT_PROGRAM, syntax);
    }
    // Unchecked cast: `p` must be a program made for one of the ps_1_x syntaxes, which the first
    // test below confirms with a dynamic_cast.
    static ATI_FS_GLGpuProgram* ati(const GpuProgramPtr& p) { return static_cast<ATI_FS_GLGpuProgram*>(p.get()); }
    /// Draws the quad with the engine's binding of `p` and its parameters; reads the centre.
    RGB drawWith(const GpuProgramPtr& p, const GpuProgramParametersSharedPtr& params)
    {
        // The program is bound before its parameters, and unbinding it afterwards disables the
        // target again. GPV_ALL sends the constants of every variability, so a changed value
        // reaches the GL without picking a mask.
        Quad quad;
        e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
        e.rs->bindGpuProgram(p.get());
        e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
        e.rs->_render(quad.op);
        e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        return pixel(size / 2, size / 2);
    }
};

String loadError(const GpuProgramPtr& p)
{
    // Turns each outcome into text, so a test can compare with one EXPECT_EQ and a mismatch shows
    // what happened instead.
    try
    {
        p->load();
    }
    catch (const InternalErrorException& e)
    {
        EXPECT_EQ(e.getSource(), p->getName());
        return e.getDescription();
    }
    catch (const Exception& e)
    {
        return "unexpected " + e.getFullDescription();
    }
    return "no exception";
}

}

TEST_F(ATIPrograms, EveryPS1xSyntaxGetsAnATIFragmentShader)
{
    // contains() matches a whole log line, so the list of syntaxes and their order are both part
    // of the check.
    EXPECT_TRUE(e.log->contains("GL program factories for: arbvp1 ps_1_4 ps_1_3 ps_1_2 ps_1_1 arbfp1"));
    for (const char* syntax : {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"})
    {
        // The text begins with ps.1.1 for all four, so it is the syntax argument that differs
        // between the programs. Nothing is loaded here.
        GpuProgramPtr p = fromText(String("p") + syntax, "ps.1.1\nmov r0, v0\n", syntax);
        ASSERT_NE(dynamic_cast<ATI_FS_GLGpuProgram*>(p.get()), nullptr) << syntax;
        EXPECT_EQ(p->getSyntaxCode(), syntax);
        EXPECT_EQ(p->getType(), GPT_FRAGMENT_PROGRAM);
        EXPECT_NE(ati(p)->getProgramID(), 0u) << "a fragment shader name from construction on";
        EXPECT_TRUE(mgr().isSyntaxSupported(syntax));
    }
}

TEST_F(ATIPrograms, ATranslationErrorNamesItsLineAndTheProgram)
{
    GpuProgramPtr p = fromText("bad.ps", "ps.1.4\ntexld r0, t0\ntexkill r0\nmov r0, r0\n");
    // Cleared after the program is made, so the indices below refer to lines logged by the load.
    e.log->clear();
    EXPECT_EQ(loadError(p), "Cannot Compile ATI fragment shader : bad.ps\n\nerror on line 3 in pixel shader source\n");
    EXPECT_FALSE(p->isLoaded());
    const int warning = e.log->indexOf("Warning: atifs compiler reported the following errors:");
    ASSERT_GE(warning, 0);
    // The error has to be the very next log line after the warning. Its text contains a line break
    // and then the program name, both within one log entry.
    EXPECT_EQ(e.log->indexOf("error on line 3 in pixel shader source\nbad.ps", size_t(warning)), warning + 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Blank lines count, and an instruction without a translation is refused on its own line.
    GpuProgramPtr specular = fromText("specular.ps", "ps.1.3\ntex t0\n\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\n"
                                                     "texm3x3spec t3, t0\nmov r0, t3\n", "ps_1_3");
    EXPECT_EQ(loadError(specular), "Cannot Compile ATI fragment shader : specular.ps\n\nerror on line 6 in pixel shader source\n");

    // A NUL does not end the program: it is refused on its line.
    GpuProgramPtr nul = fromText("nul.ps", "ps.1.4\nmov r0, c0\n\0mov r0, c1\n"s);
    // The s suffix on the literal keeps the full length. As a plain C string the program would end
    // at the NUL after two valid lines and load without an error.
    EXPECT_EQ(loadError(nul), "Cannot Compile ATI fragment shader : nul.ps\n\nerror on line 3 in pixel shader source\n");
    EXPECT_FALSE(nul->isLoaded());
}

TEST_F(ATIPrograms, WhatTheGLRefusesFailsTheLoad)
{
    for (const VeskTest::PS1xProgram& r : VeskTest::ps1xRefusedByTheGL)
    {
        GpuProgramPtr p = fromText(r.name, r.source);
        // The message differs from that of a translation error, which shows that the program got
        // through the translator and failed when handed to the GL.
        EXPECT_EQ(loadError(p), String("Cannot Bind ATI fragment shader :") + r.name) << r.name;
        EXPECT_FALSE(p->isLoaded()) << r.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << r.name;
    }
    // A GL error left by something else does not fail a good program.
    glBindTexture(GL_TEXTURE_2D, 0xffffffffu);
    // An invalid capability raises GL_INVALID_ENUM, which stays pending until somebody reads it. A
    // load that took this error for its own would throw.
    glEnable(0xffffffffu);
    GpuProgramPtr good = fromText("good", "ps.1.4\nmov r0, v0\n");
    EXPECT_NO_THROW(good->load());
}

TEST_F(ATIPrograms, BindingEnablesAndUnbindingOnlyDisables)
{
    bindTextures();
    GpuProgramPtr red = fromText("red", "ps.1.4\ndef c0, 1, 0, 0, 1\nmov r0, c0\n");
    red->load();
    e.rs->bindGpuProgram(red.get());
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_SHADER_ATI));
    // Unbinding takes the program type and not the program; the shader itself stays the current
    // one in the GL.
    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_SHADER_ATI));
    // Still bound: enabling the target alone draws with it.
    glEnable(GL_FRAGMENT_SHADER_ATI);
    // Drawn without a clear, as the quad covers the whole viewport.
    Quad quad;
    e.rs->_render(quad.op);
    glDisable(GL_FRAGMENT_SHADER_ATI);
    // GL_ATI_fragment_shader has no binding query: the picture tells which shader is bound.
    EXPECT_TRUE(looksLike(pixel(size / 2, size / 2), V4{1, 0, 0, 1}));
}

TEST_F(ATIPrograms, ConstantsGoToTheATIRegistersOfTheirLogicalIndex)
{
    GpuProgramPtr p = fromText("constants", "ps.1.4\nmov r0, c0\n");
    p->load();
    GpuProgramParametersSharedPtr params = p->createParameters();
    // A four-float constant at logical index n goes to ATI register n. The uploads below are laid
    // out to fill registers 0 and 2 to 7, leaving 1 unset.
    params->setConstant(0, Vector4(0.25f, 0.5f, 0.75f, 1));
    // The elements are i / 16: all different, so a transposed or shifted upload shows up, and
    // exactly representable, so they can be compared with ==.
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<Real>(i) / 16;
    params->setConstant(2, m);  // 16 floats: registers 2 to 5
    // Six floats: one register and a half; the half is padded, not read past the constant.
    const size_t six = params->_getFloatConstantPhysicalIndex(6, 6, GPV_GLOBAL);
    // Registers 6 and 7: the first takes 1 to 4, the second 5 and 6 followed by two zeros.
    const float sixValues[6] = {1, 2, 3, 4, 5, 6};
    params->_writeRawConstants(six, sixValues, 6);
    params->setConstant(9, Vector4(9, 9, 9, 9));  // past the last ATI constant

    VeskTest::DriverSeam seam;
    gConstantCalls.clear();
    // Saved before the seam replaces the pointer; afterwards it would be recordConstant itself,
    // which would then call itself without end.
    gRealSetConstant = __glewSetFragmentShaderConstantATI;
    seam.set(__glewSetFragmentShaderConstantATI, recordConstant);
    e.log->clear();
    e.rs->bindGpuProgram(p.get());
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_GLOBAL);
    // A map keeps one entry per register, so a register sent twice would not show in it. The count
    // taken from the raw call list covers that.
    std::map<GLuint, std::vector<float>> sent(gConstantCalls.begin(), gConstantCalls.end());
    // One for register 0, four for the matrix and two for the six floats make 7. The constant at
    // index 9 adds none.
    EXPECT_EQ(gConstantCalls.size(), 7u);
    EXPECT_EQ(sent[GL_CON_0_ATI], (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    for (GLuint row = 0; row < 4; ++row)
        EXPECT_EQ(sent[GL_CON_2_ATI + row], (std::vector<float>{m[row][0], m[row][1], m[row][2], m[row][3]})) << row;
    EXPECT_EQ(sent[GL_CON_6_ATI], (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(sent[GL_CON_7_ATI], (std::vector<float>{5, 6, 0, 0}));
    // count() is used because operator[] would insert an empty entry for the missing register.
    EXPECT_EQ(sent.count(GL_CON_0_ATI + 9), 0u);
    EXPECT_TRUE(e.log->contains("ATI fragment shader constants: constant register 9 is past the last of the 8 "
                                "ATI constants; it and any others past them are not sent"));
    // Logged once, not on every upload.
    e.log->clear();
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_GLOBAL);
    EXPECT_FALSE(e.log->contains("ATI fragment shader constants: constant register 9 is past the last of the 8 "
                                 "ATI constants; it and any others past them are not sent"));

    // Variability: per-object constants wait for their mask. (A program's parameter
    // sets share one register map: another program for these.)
    GpuProgramPtr q = fromText("autos", "ps.1.4\nmov r0, c0\n");
    q->load();
    e.rs->bindGpuProgram(q.get());
    GpuProgramParametersSharedPtr autos = q->createParameters();
    // The world matrix takes registers 0 to 3 and varies per object, while the plain constant at 4
    // is global. Each mask below must therefore send one group and leave the other out: one call,
    // then four.
    autos->setAutoConstant(0, GpuProgramParameters::ACT_WORLD_MATRIX);
    autos->setConstant(4, Vector4(4, 4, 4, 4));
    gConstantCalls.clear();
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, autos, GPV_GLOBAL);
    ASSERT_EQ(gConstantCalls.size(), 1u);
    EXPECT_EQ(gConstantCalls[0].first, static_cast<GLuint>(GL_CON_4_ATI));
    gConstantCalls.clear();
    e.rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, autos, GPV_PER_OBJECT);
    ASSERT_EQ(gConstantCalls.size(), 4u);
    EXPECT_EQ(gConstantCalls[0].first, static_cast<GLuint>(GL_CON_0_ATI));
    EXPECT_EQ(gConstantCalls[3].first, static_cast<GLuint>(GL_CON_3_ATI));

    // The pass-iteration constant: to its register, and nothing without one.
    GpuProgramPtr r = fromText("iteration", "ps.1.4\nmov r0, c0\n");
    r->load();
    GpuProgramParametersSharedPtr iteration = r->createParameters();
    gConstantCalls.clear();
    // Called on the program directly, before the parameters have a pass-iteration constant: it
    // must send nothing.
    ati(r)->bindProgramPassIterationParameters(iteration);
    EXPECT_TRUE(gConstantCalls.empty());
    iteration->setAutoConstant(3, GpuProgramParameters::ACT_PASS_ITERATION_NUMBER);
    iteration->setPassIterationNumber(2);
    // Now the constant has a register, so exactly one call is expected: register 3, with the pass
    // number 2 in its first component.
    ati(r)->bindProgramPassIterationParameters(iteration);
    ASSERT_EQ(gConstantCalls.size(), 1u);
    EXPECT_EQ(gConstantCalls[0].first, static_cast<GLuint>(GL_CON_3_ATI));
    EXPECT_EQ(gConstantCalls[0].second[0], 2.0f);
    e.rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
}

TEST_F(ATIPrograms, ConstantsChangedBetweenFramesChangeThePicture)
{
    bindTextures();
    GpuProgramPtr p = fromText("tint", "ps.1.4\ntexld r0, t0\nmul r0, r0, c1\n");
    p->load();
    GpuProgramParametersSharedPtr params = p->createParameters();
    // The program is loaded once and the same parameter object is reused, so a new colour can only
    // come from sending the constants again. T0 times the second tint gives 0, 100, 50.
    for (const V4& c : {V4{1, 0, 0, 1}, V4{0, 1, 1, 1}, V4{0.5f, 0.5f, 0.25f, 1}})
    {
        params->setConstant(1, Vector4(c.r, c.g, c.b, c.a));
        RGB drawn = drawWith(p, params);
        EXPECT_TRUE(looksLike(drawn, T0 * c)) << "drew " << show(drawn) << ", expected " << show(T0 * c);
    }
}

namespace {

// Names as a driver hands them out that reuses freed ones at once (Mesa does not).
std::set<GLuint> gLiveShaders;
// The driver's delete function, saved before freeShader() replaces it.
PFNGLDELETEFRAGMENTSHADERATIPROC gRealDeleteShader = 0;

GLuint GLAPIENTRY lowestFreeShader(GLuint range)
{
    // Starts at 1000 and takes the first name not in use: with 1000 live the next is 1001, and
    // once 1000 is freed it is handed out again. The driver is not asked for a name, so it has to
    // accept one it did not generate itself.
    GLuint name = 1000;
    while (gLiveShaders.count(name))
        ++name;
    for (GLuint i = 0; i < range; ++i)
        gLiveShaders.insert(name + i);
    return name;
}

void GLAPIENTRY freeShader(GLuint id)
{
    // The name becomes free for the next request straight away, and the real delete still runs so
    // that the shader does not stay in the driver.
    gLiveShaders.erase(id);
    gRealDeleteShader(id);
}

}

TEST_F(ATIPrograms, AReloadDoesNotTakeANameHandedOutAgain)
{
    bindTextures();
    VeskTest::DriverSeam seam;
    gLiveShaders.clear();
    gRealDeleteShader = __glewDeleteFragmentShaderATI;
    // Both functions are replaced before the first program is made, because a program takes its
    // shader name at construction. Otherwise a driver name would be missing from the live set.
    seam.set(__glewGenFragmentShadersATI, lowestFreeShader);
    seam.set(__glewDeleteFragmentShaderATI, freeShader);

    GpuProgramPtr a = fromText("a", "ps.1.4\ndef c0, 1, 0, 0, 1\nmov r0, c0\n");
    a->load();
    const GLuint first = ati(a)->getProgramID();
    a->unload();
    // b gets the name a gave back, as such a driver does.
    GpuProgramPtr b = fromText("b", "ps.1.4\ndef c0, 0, 1, 0, 1\nmov r0, c0\n");
    b->load();
    // Makes sure the situation under test has really arisen: b now holds the name that a used
    // before.
    EXPECT_EQ(ati(b)->getProgramID(), first);
    // a has to ask for a new name here. Going back to its old one would record the red program
    // over b's green one.
    a->load();
    EXPECT_NE(ati(a)->getProgramID(), ati(b)->getProgramID());
    // Both programs define c0 in their text, so one parameter set without constants serves for
    // either draw.
    GpuProgramParametersSharedPtr none = b->createParameters();
    EXPECT_TRUE(looksLike(drawWith(b, none), V4{0, 1, 0, 1})) << "b keeps its own shader";
    EXPECT_TRUE(looksLike(drawWith(a, none), V4{1, 0, 0, 1}));
    // Destroyed programs give their names back, loaded or not.
    GpuProgramPtr never = fromText("never", "ps.1.4\nmov r0, v0\n");
    // Counted while the program exists but has not been loaded; its name is already among the live
    // ones.
    const size_t live = gLiveShaders.size();
    // The manager and the local pointer each hold a reference. The program is destroyed, and its
    // name freed, when both are gone.
    mgr().remove(never->getName());
    never.reset();
    EXPECT_EQ(gLiveShaders.size(), live - 1);
}
