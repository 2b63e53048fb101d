// Texture unit state on the real driver: targets enabled per unit, combiners
// checked against their formulas on pixels, coordinate generation, filtering,
// addressing, anisotropy and texture matrices.

#include "VeskGLTestFixture.h"
#include "VeskTestQuad.h"

#include "VeskDriverSeam.h"
#include "VeskException.h"
#include "VeskFrustum.h"
#include "core/VeskGLRenderSystem.h"
#include "textures/VeskGLTexture.h"
#include "textures/VeskGLTextureManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskHardwarePixelBuffer.h"
#include "VeskRenderWindow.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Vesk;
using VeskTest::RGB;

namespace {

GLint geti(GLenum e)
{
    // v starts at 0 because glGetIntegerv writes nothing when it rejects the enum; the caller then
    // gets 0 instead of garbage.
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

/// A quad covering the viewport, with one colour and texture coordinates 0..1 read by `sets` sets.
struct Quad : VeskTest::Quad
{
    // The corners at -1 and 1 fill the window only while drawInClipSpace() is in force. A test
    // that samples from two coordinate sets has to pass sets = 2, because the default writes one.
    explicit Quad(uint32 colour, unsigned short sets = 1)
        : VeskTest::Quad(-1, -1, 1, 1,
                         VeskTest::QuadLayout().withColour(colour).withCoordinates(
                             VeskTest::QuadLayout::IMAGE_COORDINATES, sets))
    {
    }
};

// Red goes into the lowest byte, so on a little-endian machine the bytes lie in memory as R, G, B,
// A. rgba(1, 2, 3) gives 0xFF030201. Arguments must be within 0..255; a larger one would spill
// into the next channel.
uint32 rgba(int r, int g, int b, int a = 255) { return uint32(r) | uint32(g) << 8 | uint32(b) << 16 | uint32(a) << 24; }

// Fixture shared by the tests below: a small window, textures built from a function of the texel
// position, and pixel reads. The tests change state through the render system and then ask GL
// itself, or the drawn pixels, what arrived.
class Units : public VeskTest::GLTest
{
protected:
    // Without a border the window can really be 32 pixels wide, since Windows widens captioned
    // windows; the pixel positions derived from size depend on that.
    Units() : GLTest("GLTextureUnitTests.log", VeskTest::GLBringUp().window("units", size, size).borderless().withViewport())
    {
    }

    // Null until prepare() has run, so it is for test bodies and not for the constructor.
    GLRenderSystem* rs = 0;
    static const int size = 32;

    void prepare() override
    {
        rs = glrs();
        drawInClipSpace();
    }
    void TearDown() override
    {
        // The base class tears down first, so the check below also covers what that does to the
        // active unit. It still needs a current GL context at that point.
        GLTest::TearDown();
        EXPECT_EQ(geti(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0)) << "unit 0 active again";
    }

    /// A w x h texture of one RGBA colour per texel, from a function of (x, y).
    template <typename F> TexturePtr texture(const String& name, int w, int h, F colourAt, TextureType type = TEX_TYPE_2D)
    {
        TexturePtr t = TextureManager::getSingleton().createManual(name, "General", type, w, h, 0, PF_BYTE_RGBA,
                                                                    TU_STATIC_WRITE_ONLY);
        // Rows follow each other without padding: in a 64 x 64 texture, texel (2, 1) is element 1
        // * 64 + 2 = 66.
        std::vector<uint32> texels(static_cast<size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texels[static_cast<size_t>(y * w + x)] = colourAt(x, y);
        // A cube map has one buffer per face, and each must be filled. All six get the same
        // texels, so a sample does not tell which face it came from.
        size_t faces = type == TEX_TYPE_CUBE_MAP ? 6 : 1;
        for (size_t f = 0; f < faces; ++f)
            t->getBuffer(f, 0)->blitFromMemory(PixelBox(w, h, 1, PF_BYTE_RGBA, texels.data()));
        return t;
    }
    // With all four texels alike, neither the coordinates nor blending between texels can alter
    // the sampled colour, which leaves the combiner as the only influence on a pixel.
    TexturePtr solid(const String& name, uint32 c) { return texture(name, 2, 2, [c](int, int) { return c; }); }

    RGB centre() { return pixel(size / 2, size / 2); }
};

// Binding queries answer for the active unit, so the unit is selected first. Unit 0 is put back
// because the tests query GL directly, without selecting a unit, and TearDown() checks for it.
// Returns 0 when nothing is bound.
GLuint boundOn(size_t unit, GLenum binding)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    GLint name = 0;
    glGetIntegerv(binding, &name);
    glActiveTexture(GL_TEXTURE0);
    return static_cast<GLuint>(name);
}

// Texture targets are enabled separately for each unit, hence the same switch to the unit and back
// to 0 as in boundOn().
bool enabledOn(size_t unit, GLenum target)
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    bool on = glIsEnabled(target);
    glActiveTexture(GL_TEXTURE0);
    return on;
}

}

TEST_F(Units, FilterTableAndAddressingReachTheTexture)
{
    TexturePtr t = solid("f", rgba(1, 2, 3));
    rs->_setTexture(0, true, t);
    const GLenum none = 0;
    // Min and mip together select one GL filter: min decides the part before MIPMAP, mip the part
    // after it, and FO_NONE for mip drops mipmaps. FO_ANISOTROPIC counts as linear in both
    // columns. The last row is a value outside the enum and must map to 0.
    const struct { FilterOptions min, mip; GLenum gl; } table[] = {
        {FO_NONE, FO_NONE, GL_NEAREST},           {FO_POINT, FO_POINT, GL_NEAREST_MIPMAP_NEAREST},
        {FO_POINT, FO_LINEAR, GL_NEAREST_MIPMAP_LINEAR}, {FO_POINT, FO_ANISOTROPIC, GL_NEAREST_MIPMAP_LINEAR},
        {FO_LINEAR, FO_NONE, GL_LINEAR},          {FO_LINEAR, FO_POINT, GL_LINEAR_MIPMAP_NEAREST},
        {FO_ANISOTROPIC, FO_LINEAR, GL_LINEAR_MIPMAP_LINEAR}, {FO_LINEAR, FO_ANISOTROPIC, GL_LINEAR_MIPMAP_LINEAR},
        {static_cast<FilterOptions>(7), FO_POINT, none}};
    for (const auto& row : table)
    {
        // Two calls are needed per row, and after the first one this row's mip is still paired
        // with the previous row's min. The result is therefore checked only after both.
        rs->_setTextureUnitFiltering(0, FT_MIP, row.mip);
        rs->_setTextureUnitFiltering(0, FT_MIN, row.min);
        EXPECT_EQ(rs->getCombinedMinMipFilter(), row.gl);
        // GL ignores a rejected filter and keeps the old one, so for the row expecting 0 there is
        // nothing to read back.
        if (row.gl)
        {
            GLint f = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &f);
            EXPECT_EQ(f, static_cast<GLint>(row.gl));
        }
    }
    glGetError();  // the unknown option above sends 0, which GL rejects
    rs->_setTextureUnitFiltering(0, FT_MAG, FO_POINT);
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, static_cast<GLint>(GL_NEAREST));
    // The call with three options covers magnification too: it has to move from the GL_NEAREST
    // just checked to GL_LINEAR.
    e.rs->_setTextureUnitFiltering(0, FO_LINEAR, FO_LINEAR, FO_NONE);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, static_cast<GLint>(GL_LINEAR));

    // Each axis gets a different mode, so a mix-up between S, T and R would show.
    UVWAddressingMode uvw{TAM_MIRROR, TAM_CLAMP, TAM_BORDER};
    rs->_setTextureAddressingMode(0, uvw);
    GLint s = 0, tt = 0, r = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &tt);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, &r);
    EXPECT_EQ(s, static_cast<GLint>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(tt, static_cast<GLint>(GL_CLAMP_TO_EDGE));
    EXPECT_EQ(r, static_cast<GLint>(GL_CLAMP_TO_BORDER));

    rs->_setTextureBorderColour(0, ColourValue(0.25f, 0.5f, 0.75f, 1));
    GLfloat border[4];
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    EXPECT_FLOAT_EQ(border[2], 0.75f);

    rs->_setTextureMipmapBias(0, 1.5f);
    GLfloat bias = 0;
    // The bias is read from the texture environment, not from the texture, because this form of it
    // belongs to the active unit.
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
    EXPECT_FLOAT_EQ(bias, 1.5f);

    // Anisotropy above the driver's limit is clamped to it.
    GLfloat limit = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &limit);
    // With a driver limit of 16 this asks for 64, and 16 must come back. The floor in the check
    // allows for a limit that is not a whole number.
    rs->_setTextureLayerAnisotropy(0, static_cast<unsigned int>(limit) * 4);
    EXPECT_FLOAT_EQ(rs->_getCurrentAnisotropy(0), std::floor(limit));
    // 2 is within the limit of every driver that has the extension, so it must be taken unchanged,
    // and it shows that the value can go down again.
    rs->_setTextureLayerAnisotropy(0, 2);
    EXPECT_FLOAT_EQ(rs->_getCurrentAnisotropy(0), 2.0f);
}

TEST_F(Units, EnabledTargetFollowsTheTextureType)
{
    TexturePtr flat = solid("flat", rgba(255, 0, 0));
    TexturePtr cube = texture("cube", 2, 2, [](int, int) { return rgba(0, 255, 0); }, TEX_TYPE_CUBE_MAP);
    rs->_setTexture(0, true, flat);
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_2D));
    rs->_setTexture(0, true, cube);
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_2D)) << "the old target goes off first";
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(boundOn(0, GL_TEXTURE_BINDING_CUBE_MAP), static_cast<GLTexture*>(cube.get())->getGLTextureName());
    rs->_setTexture(0, true, cube);
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_CUBE_MAP)) << "the same target twice stays on";
    rs->_setTexture(0, true, flat);
    // Left enabled, the cube map would hide the flat texture: when several targets are on,
    // fixed-function GL samples the cube map in preference to 2D.
    EXPECT_FALSE(enabledOn(0, GL_TEXTURE_CUBE_MAP));
    EXPECT_TRUE(enabledOn(0, GL_TEXTURE_2D));

    // No texture: the warning texture, as a 2D texture.
    rs->_setTexture(1, true, TexturePtr());
    EXPECT_EQ(boundOn(1, GL_TEXTURE_BINDING_2D),
              static_cast<GLTextureManager*>(TextureManager::getSingletonPtr())->getWarningTextureName());
    // Switching a unit off has to do both: disable the target and leave texture name 0 bound.
    rs->_setTexture(1, false, TexturePtr());
    EXPECT_FALSE(enabledOn(1, GL_TEXTURE_2D));
    EXPECT_EQ(boundOn(1, GL_TEXTURE_BINDING_2D), 0u);

    // Beyond the fixed-function units: bound for fragment programs, never enabled.
    const size_t beyond = rs->getFixedFunctionTextureUnits();
    // Units count from 0, so the number of fixed-function units is also the index of the first
    // unit past them: with 8 of them, unit 8. The driver must have that unit for the rest to make
    // sense, so the test stops here otherwise.
    ASSERT_LT(beyond, e.rs->getCapabilities()->getNumTextureUnits());
    rs->_setTexture(beyond, true, flat);
    EXPECT_EQ(boundOn(beyond, GL_TEXTURE_BINDING_2D), static_cast<GLTexture*>(flat.get())->getGLTextureName());
    EXPECT_FALSE(enabledOn(beyond, GL_TEXTURE_2D));
    // Texture matrices, generation and blending do not exist there: nothing is sent (GL would refuse).
    rs->_setTextureMatrix(beyond, Matrix4::ZERO);
    rs->_setTextureCoordCalculation(beyond, TEXCALC_ENVIRONMENT_MAP);
    rs->_setTextureBlendMode(beyond, LayerBlendModeEx());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Units, BlendOperationsMatchTheirFormulas)
{
    // Unit 0 puts texture A over the vertex colour; unit 1 combines texture B with it.
    const int A[4] = {200, 100, 40, 64}, B[4] = {100, 150, 220, 191}, D[4] = {40, 80, 160, 64};
    TexturePtr ta = solid("a", rgba(A[0], A[1], A[2], A[3]));
    TexturePtr tb = solid("b", rgba(B[0], B[1], B[2], B[3]));
    // Two coordinate sets, because unit 1 is told below to read set 1.
    Quad quad(rgba(D[0], D[1], D[2], D[3]), 2);
    rs->_setTexture(0, true, ta);
    rs->_setTexture(1, true, tb);
    rs->_setTextureCoordSet(0, 0);
    rs->_setTextureCoordSet(1, 1);
    LayerBlendModeEx replace;
    replace.operation = LBX_SOURCE1;
    replace.source1 = LBS_TEXTURE;
    replace.source2 = LBS_CURRENT;
    rs->_setTextureBlendMode(0, replace);
    // Colour and alpha are blended by separate settings, so alpha needs a call of its own. After
    // both, the current value reaching unit 1 is texture A in full, including the alpha of 64 that
    // the "blend current alpha" row counts on.
    LayerBlendModeEx replaceAlpha = replace;
    replaceAlpha.blendType = LBT_ALPHA;
    rs->_setTextureBlendMode(0, replaceAlpha);

    // Combiner results are limited to the displayable range. On red, add gives 100 + 200 = 300 and
    // becomes 255; subtract gives 100 - 200 and becomes 0.
    auto clamp = [](double v) { return std::max(0.0, std::min(255.0, v)); };
    // f is the weight of the first argument, source1. On red, the manual row gives 100 * 0.3 + 200
    // * 0.7 = 170.
    auto lerp = [](double a, double b, double f) { return a * f + b * (1 - f); };
    const double manual = 0.3;
    const struct
    {
        LayerBlendOperationEx op;
        const char* name;
        std::function<double(int)> expect;  // colour channel c of the result
    } table[] = {
        {LBX_SOURCE1, "source1", [&](int c) { return double(B[c]); }},
        {LBX_SOURCE2, "source2", [&](int c) { return double(A[c]); }},
        {LBX_MODULATE, "modulate", [&](int c) { return B[c] * A[c] / 255.0; }},
        {LBX_MODULATE_X2, "modulate x2", [&](int c) { return clamp(2 * B[c] * A[c] / 255.0); }},
        {LBX_MODULATE_X4, "modulate x4", [&](int c) { return clamp(4 * B[c] * A[c] / 255.0); }},
        {LBX_ADD, "add", [&](int c) { return clamp(B[c] + A[c]); }},
        {LBX_ADD_SIGNED, "add signed", [&](int c) { return clamp(B[c] + A[c] - 127.5); }},
        {LBX_SUBTRACT, "subtract", [&](int c) { return clamp(B[c] - A[c]); }},
        {LBX_BLEND_DIFFUSE_ALPHA, "blend diffuse alpha", [&](int c) { return lerp(B[c], A[c], D[3] / 255.0); }},
        {LBX_BLEND_TEXTURE_ALPHA, "blend texture alpha", [&](int c) { return lerp(B[c], A[c], B[3] / 255.0); }},
        {LBX_BLEND_CURRENT_ALPHA, "blend current alpha", [&](int c) { return lerp(B[c], A[c], A[3] / 255.0); }},
        {LBX_BLEND_MANUAL, "blend manual", [&](int c) { return lerp(B[c], A[c], manual); }},
        {LBX_BLEND_DIFFUSE_COLOUR, "blend diffuse colour", [&](int c) { return lerp(B[c], A[c], D[c] / 255.0); }},
        {LBX_DOTPRODUCT, "dot product", [&](int) {
             // The channels are taken as signed values around 0.5, and the one sum goes to red,
             // green and blue alike, so the channel argument is unused. For A and B the sum is
             // about -0.165, which the clamp turns into 0.
             double d = 0;
             for (int k = 0; k < 3; ++k)
                 d += (B[k] / 255.0 - 0.5) * (A[k] / 255.0 - 0.5);
             return clamp(4 * d * 255);
         }},
    };
    for (const auto& row : table)
    {
        // A fresh mode for each row, so no setting carries over from the row before. The factor is
        // set every time, though only the manual blend's formula uses it.
        LayerBlendModeEx bm;
        bm.operation = row.op;
        bm.source1 = LBS_TEXTURE;
        bm.source2 = LBS_CURRENT;
        bm.factor = static_cast<Real>(manual);
        rs->_setTextureBlendMode(1, bm);
        // Without the clear, a draw that did nothing would leave the previous row's pixels to be
        // checked.
        e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
        e.rs->_render(quad.op);
        RGB px = centre();
        const int got[3] = {px.r, px.g, px.b};
        // The tolerance of 3 levels absorbs the rounding to 8 bits on the way to the frame buffer.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], row.expect(c), 3.0) << row.name << " channel " << c;
    }

    // Manual sources: the second constant colour wins when both are manual.
    LayerBlendModeEx manualBoth;
    // Fixed-function GL has a single constant colour per unit, so two manual sources cannot each
    // keep their own. Blue without red shows that colourArg2 is the one in place.
    manualBoth.operation = LBX_SOURCE2;
    manualBoth.source1 = LBS_MANUAL;
    manualBoth.source2 = LBS_MANUAL;
    manualBoth.colourArg1 = ColourValue(1, 0, 0);
    manualBoth.colourArg2 = ColourValue(0, 0, 1);
    rs->_setTextureBlendMode(1, manualBoth);
    e.rs->_render(quad.op);
    RGB px = centre();
    EXPECT_EQ(px.r, 0);
    EXPECT_EQ(px.b, 255);
}

TEST_F(Units, OneCoordinateSetFeedsEveryUnitThatUsesIt)
{
    // Record which client texture units the draw points arrays for.
    static std::vector<GLenum> calls;
    // Static, like calls, because the replacement must convert to a plain function pointer, and a
    // lambda that captures cannot.
    static PFNGLCLIENTACTIVETEXTUREPROC real;
    // The driver's pointer is saved before the seam replaces it; taken afterwards, the replacement
    // would end up calling itself.
    real = __glewClientActiveTextureARB;
    VeskTest::DriverSeam seam;
    seam.set(__glewClientActiveTextureARB, static_cast<PFNGLCLIENTACTIVETEXTUREPROC>([](GLenum unit) {
        calls.push_back(unit);
        real(unit);
    }));

    TexturePtr t = solid("c", rgba(10, 20, 30));
    TextureUnitState tus;
    tus.setTexture(t);
    for (size_t u = 0; u < 3; ++u)
        e.rs->_setTextureUnitSettings(u, tus);
    // Assigned after the unit settings, so these are the sets in force for the draw: units 0 and 2
    // share set 0, unit 1 wants set 1, which the quad lacks.
    rs->_setTextureCoordSet(0, 0);
    rs->_setTextureCoordSet(1, 1);
    rs->_setTextureCoordSet(2, 0);
    Quad quad(rgba(255, 255, 255));  // only set 0
    // Drops the switches recorded during the setup, leaving only those of the draw.
    calls.clear();
    e.rs->_render(quad.op);
    // An assertion that ends the test, since the next lines index the first three entries.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], static_cast<GLenum>(GL_TEXTURE0));
    EXPECT_EQ(calls[1], static_cast<GLenum>(GL_TEXTURE2)) << "set 0 again for unit 2; unit 1 reads set 1, not sent";
    // The last switch returns to client unit 0, so later array calls do not land on unit 2.
    EXPECT_EQ(calls[2], static_cast<GLenum>(GL_TEXTURE0));
    // The value is the index of the first unit not in use: 3 while units 0 to 2 are on, 0 once all
    // are off.
    EXPECT_EQ(e.rs->_getDisabledTexUnitsFrom(), 3u);
    e.rs->_disableTextureUnitsFrom(0);
    EXPECT_FALSE(enabledOn(2, GL_TEXTURE_2D));
    EXPECT_EQ(e.rs->_getDisabledTexUnitsFrom(), 0u);
}

TEST_F(Units, CoordinateGenerationAndItsAutomaticMatrices)
{
    TexturePtr t = solid("g", rgba(1, 1, 1));
    rs->_setTexture(0, true, t);
    GLfloat m[16];
    auto textureMatrix = [&] {
        // Reads the matrix of active unit 0. GL stores it by columns, so row r, column c is m[c *
        // 4 + r]: m[5] scales t, and m[12] is the translation in s.
        glGetFloatv(GL_TEXTURE_MATRIX, m);
    };

    rs->_setTextureCoordCalculation(0, TEXCALC_ENVIRONMENT_MAP);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    // Sphere mapping generates s and t only, so r has to stay off.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, static_cast<GLint>(GL_SPHERE_MAP));
    // Sending the identity leaves just the automatic part in the matrix, which is why each mode
    // below is followed by the same call.
    rs->_setTextureMatrix(0, Matrix4::IDENTITY);
    textureMatrix();
    EXPECT_EQ(m[5], -1.0f) << "sphere maps flip t";
    EXPECT_EQ(m[0], 1.0f);

    // Reflection: the view's rotation transposed, third column negated.
    Matrix4 view(0, 0, 1, 5, 0, 1, 0, 6, -1, 0, 0, 7, 0, 0, 0, 1);
    // A quarter turn about y with a translation of (5, 6, 7). It is set before the mode and matrix
    // that derive from it.
    e.rs->_setViewMatrix(view);
    rs->_setTextureCoordCalculation(0, TEXCALC_ENVIRONMENT_MAP_REFLECTION);
    glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, static_cast<GLint>(GL_REFLECTION_MAP));
    rs->_setTextureMatrix(0, Matrix4::IDENTITY);
    textureMatrix();
    // The view's third column is negated before transposing, so it ends up as the third row here:
    // m[2] is minus the view's row 0, column 2, or -1. m[8] is the view's row 2, column 0, which
    // is -1 already.
    EXPECT_EQ(m[2], -1.0f);
    EXPECT_EQ(m[8], -1.0f);
    EXPECT_EQ(m[12], 0.0f) << "no translation";

    rs->_setTextureCoordCalculation(0, TEXCALC_ENVIRONMENT_MAP_NORMAL);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, static_cast<GLint>(GL_NORMAL_MAP));
    rs->_setTextureMatrix(0, Matrix4::IDENTITY);
    textureMatrix();
    EXPECT_EQ(m[5], 1.0f) << "no automatic matrix for normal maps";

    rs->_setTextureCoordCalculation(0, TEXCALC_NONE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    e.rs->_setViewMatrix(Matrix4::IDENTITY);
}

TEST_F(Units, ProjectiveTexturingMapsTheProjectorsView)
{
    // A coordinate-coded texture: red grows with s, green with t.
    const int n = 64;
    // Dividing by n - 1 makes the last texel exactly 255. Texel 16 gets 16 * 255 / 63 = 64 in
    // integer arithmetic.
    TexturePtr t = texture("coded", n, n, [&](int x, int y) { return rgba(x * 255 / (n - 1), y * 255 / (n - 1), 0); });
    rs->_setTexture(0, true, t);
    // Point sampling without mipmaps, so a pixel shows the code of one texel and not a mixture.
    e.rs->_setTextureUnitFiltering(0, FO_POINT, FO_POINT, FO_NONE);
    LayerBlendModeEx replace;
    replace.operation = LBX_SOURCE1;
    rs->_setTextureBlendMode(0, replace);

    // Camera and projector both at the origin looking down -z; the quad fills a 90 degree view at z = -1.
    Frustum projector;
    projector.setFOVy(Radian(Degree(90)));
    projector.setAspectRatio(1);
    projector.setNearClipDistance(0.5f);
    projector.setFarClipDistance(10);
    projector.setPositionAndDirection(Vector3::ZERO, Vector3::NEGATIVE_UNIT_Z);
    Matrix4 proj;
    // The camera gets the projector's angle, aspect and clip distances, so each point on screen
    // projects to the same place in the texture. This replaces the clip-space setup made by
    // prepare().
    e.rs->_makeProjectionMatrix(Radian(Degree(90)), 1, 0.5f, 10, proj);
    e.rs->_setProjectionMatrix(proj);
    rs->_setTextureCoordCalculation(0, TEXCALC_PROJECTIVE_TEXTURE, &projector);
    rs->_setTextureMatrix(0, Matrix4::IDENTITY);

    // This quad carries no texture coordinates, so the picture can only come from the generated
    // ones.
    VeskTest::Quad quad(-1, -1, 1, 1, VeskTest::QuadLayout().withColour(rgba(255, 255, 255)).atDepth(-1));
    e.rs->_render(quad.op);

    // Image space has t growing downwards: the top-left quarter reads s = t = 1/4.
    RGB tl = pixel(size / 4, size / 4);
    RGB br = pixel(3 * size / 4, 3 * size / 4);
    // Pixel 8 has its middle at 8.5 / 32, which falls on the border of texels 16 and 17, red 64 or
    // 68. Pixel 24 falls between texels 48 and 49, red 194 or 198. The tolerance of 8 around 64
    // and 191 covers both.
    EXPECT_NEAR(tl.r, 64, 8);
    EXPECT_NEAR(tl.g, 64, 8);
    EXPECT_NEAR(br.r, 191, 8);
    EXPECT_NEAR(br.g, 191, 8);
    if (HasFailure())
        VeskTest::keepPicture(win, "ProjectiveTexturing");
    // The projector is a local passed by address, so generation goes off before it is destroyed.
    rs->_setTextureCoordCalculation(0, TEXCALC_NONE);
}
