// Engine enums to GL enums, every row of every table, without a context. Values
// outside an enum must give the harmless default rather than garbage.

// Before the GL headers, whose X11 macros clash with its names.
#include <gtest/gtest.h>

#include "core/VeskGLEnumMapping.h"

using namespace Vesk;

namespace {

// Holds each conversion from an engine enum against a table of the GL values it must give. A test
// walks its rows and prints the engine value on a mismatch, which tells the failing row apart. The
// last row of each table lies outside the enum, mostly through the helper below, and pins down the
// fallback value. The conversions are plain calls that share no state, so the tests can run in any
// order.
template <typename E>
E outside()
{
    return static_cast<E>(99);
}

}

TEST(GLEnumMapping, CompareFunctions)
{
    // An unknown comparison becomes GL_ALWAYS, the same as CMPF_ALWAYS_PASS: a bad value lets
    // fragments through instead of making the geometry vanish.
    const struct { CompareFunction f; GLint gl; } rows[] = {
        {CMPF_ALWAYS_FAIL, GL_NEVER},  {CMPF_ALWAYS_PASS, GL_ALWAYS},     {CMPF_LESS, GL_LESS},
        {CMPF_LESS_EQUAL, GL_LEQUAL},  {CMPF_EQUAL, GL_EQUAL},            {CMPF_NOT_EQUAL, GL_NOTEQUAL},
        {CMPF_GREATER_EQUAL, GL_GEQUAL}, {CMPF_GREATER, GL_GREATER},      {outside<CompareFunction>(), GL_ALWAYS},
    };
    for (const auto& r : rows)
        EXPECT_EQ(convertCompareFunction(r.f), r.gl) << r.f;
}

TEST(GLEnumMapping, BlendFactorsAndOperations)
{
    // Source and destination factors share this one table. The fallback equals the result for
    // SBF_ONE, so a caller cannot recognise a bad value from the answer.
    const struct { SceneBlendFactor f; GLint gl; } factors[] = {
        {SBF_ONE, GL_ONE},
        {SBF_ZERO, GL_ZERO},
        {SBF_DEST_COLOUR, GL_DST_COLOR},
        {SBF_SOURCE_COLOUR, GL_SRC_COLOR},
        {SBF_ONE_MINUS_DEST_COLOUR, GL_ONE_MINUS_DST_COLOR},
        {SBF_ONE_MINUS_SOURCE_COLOUR, GL_ONE_MINUS_SRC_COLOR},
        {SBF_DEST_ALPHA, GL_DST_ALPHA},
        {SBF_SOURCE_ALPHA, GL_SRC_ALPHA},
        {SBF_ONE_MINUS_DEST_ALPHA, GL_ONE_MINUS_DST_ALPHA},
        {SBF_ONE_MINUS_SOURCE_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {outside<SceneBlendFactor>(), GL_ONE},
    };
    for (const auto& r : factors)
        EXPECT_EQ(getBlendMode(r.f), r.gl) << r.f;

    // The fallback is plain addition, which is also the blend equation a GL context starts with.
    const struct { SceneBlendOperation op; GLenum gl; } operations[] = {
        {SBO_ADD, GL_FUNC_ADD}, {SBO_SUBTRACT, GL_FUNC_SUBTRACT}, {SBO_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
        {SBO_MIN, GL_MIN},      {SBO_MAX, GL_MAX},                {outside<SceneBlendOperation>(), GL_FUNC_ADD},
    };
    for (const auto& r : operations)
        EXPECT_EQ(getBlendOperation(r.op), r.gl) << r.op;
}

TEST(GLEnumMapping, StencilOperationsSwapIncrementAndDecrementWhenInverted)
{
    // Inverting swaps the direction of counting and nothing else: SOP_INCREMENT gives GL_INCR
    // plainly and GL_DECR inverted, and the wrapping forms stay wrapping. Keep, zero, replace and
    // invert have no direction, so both columns agree. An unknown operation gives GL_ZERO either
    // way.
    const struct { StencilOperation op; GLint plain, inverted; } rows[] = {
        {SOP_KEEP, GL_KEEP, GL_KEEP},
        {SOP_ZERO, GL_ZERO, GL_ZERO},
        {SOP_REPLACE, GL_REPLACE, GL_REPLACE},
        {SOP_INCREMENT, GL_INCR, GL_DECR},
        {SOP_DECREMENT, GL_DECR, GL_INCR},
        {SOP_INCREMENT_WRAP, GL_INCR_WRAP_EXT, GL_DECR_WRAP_EXT},
        {SOP_DECREMENT_WRAP, GL_DECR_WRAP_EXT, GL_INCR_WRAP_EXT},
        {SOP_INVERT, GL_INVERT, GL_INVERT},
        {outside<StencilOperation>(), GL_ZERO, GL_ZERO},
    };
    for (const auto& r : rows)
    {
        // Called without the flag on purpose: leaving it out must mean not inverted.
        EXPECT_EQ(convertStencilOp(r.op), r.plain) << r.op;
        EXPECT_EQ(convertStencilOp(r.op, true), r.inverted) << r.op;
    }
}

TEST(GLEnumMapping, TextureAddressingAndLayerBlending)
{
    // The value outside the enum is a literal 8 here, and it falls back to repeating.
    const struct { TextureAddressingMode m; GLint gl; } addressing[] = {
        {TAM_WRAP, GL_REPEAT},          {TAM_MIRROR, GL_MIRRORED_REPEAT},
        {TAM_CLAMP, GL_CLAMP_TO_EDGE},  {TAM_BORDER, GL_CLAMP_TO_BORDER},
        {static_cast<TextureAddressingMode>(8), GL_REPEAT},
    };
    for (const auto& r : addressing)
        EXPECT_EQ(getTextureAddressingMode(r.m), r.gl) << r.m;

    // Diffuse and specular both read GL_PRIMARY_COLOR, so the two sources cannot be told apart
    // after the conversion. An unknown source gives 0 instead of one of the GL names above.
    const struct { LayerBlendSource s; GLint gl; } sources[] = {
        {LBS_CURRENT, GL_PREVIOUS},       {LBS_TEXTURE, GL_TEXTURE}, {LBS_DIFFUSE, GL_PRIMARY_COLOR},
        {LBS_SPECULAR, GL_PRIMARY_COLOR}, {LBS_MANUAL, GL_CONSTANT}, {outside<LayerBlendSource>(), 0},
    };
    for (const auto& r : sources)
        EXPECT_EQ(getBlendSource(r.s), r.gl) << r.s;

    // Several operations share one GL value, so the result alone is not the whole setup. The three
    // modulate forms all give GL_MODULATE, which says nothing of the factor 2 or 4, and the blend
    // forms all give GL_INTERPOLATE, which does not say what supplies the weight. The two columns
    // differ in one row: without dot3 support a dot product becomes a modulate.
    const struct { LayerBlendOperationEx op; GLint withDot3, withoutDot3; } operations[] = {
        {LBX_SOURCE1, GL_REPLACE, GL_REPLACE},
        {LBX_SOURCE2, GL_REPLACE, GL_REPLACE},
        {LBX_MODULATE, GL_MODULATE, GL_MODULATE},
        {LBX_MODULATE_X2, GL_MODULATE, GL_MODULATE},
        {LBX_MODULATE_X4, GL_MODULATE, GL_MODULATE},
        {LBX_ADD, GL_ADD, GL_ADD},
        {LBX_ADD_SIGNED, GL_ADD_SIGNED, GL_ADD_SIGNED},
        {LBX_ADD_SMOOTH, GL_INTERPOLATE, GL_INTERPOLATE},
        {LBX_SUBTRACT, GL_SUBTRACT, GL_SUBTRACT},
        {LBX_BLEND_DIFFUSE_ALPHA, GL_INTERPOLATE, GL_INTERPOLATE},
        {LBX_BLEND_TEXTURE_ALPHA, GL_INTERPOLATE, GL_INTERPOLATE},
        {LBX_BLEND_CURRENT_ALPHA, GL_INTERPOLATE, GL_INTERPOLATE},
        {LBX_BLEND_MANUAL, GL_INTERPOLATE, GL_INTERPOLATE},
        {LBX_DOTPRODUCT, GL_DOT3_RGB, GL_MODULATE},
        {LBX_BLEND_DIFFUSE_COLOUR, GL_INTERPOLATE, GL_INTERPOLATE},
        {outside<LayerBlendOperationEx>(), 0, 0},
    };
    for (const auto& r : operations)
    {
        // The second argument tells whether dot3 combining is available. It is passed in, not
        // asked of the driver, which is why both answers can be checked here.
        EXPECT_EQ(getCombineOperation(r.op, true), r.withDot3) << r.op;
        EXPECT_EQ(getCombineOperation(r.op, false), r.withoutDot3) << r.op;
    }
}

TEST(GLEnumMapping, FogPolygonsAndShading)
{
    // No fog and an unknown mode both give 0, which is not a GL fog mode, so a caller has to treat
    // 0 as nothing to set.
    const struct { FogMode m; GLint gl; } fog[] = {
        {FOG_NONE, 0}, {FOG_EXP, GL_EXP}, {FOG_EXP2, GL_EXP2}, {FOG_LINEAR, GL_LINEAR}, {outside<FogMode>(), 0},
    };
    for (const auto& r : fog)
        EXPECT_EQ(getFogMode(r.m), r.gl) << r.m;

    // An unknown mode draws filled, like PM_SOLID.
    const struct { PolygonMode m; GLenum gl; } polygons[] = {
        {PM_POINTS, GL_POINT}, {PM_WIREFRAME, GL_LINE}, {PM_SOLID, GL_FILL}, {outside<PolygonMode>(), GL_FILL},
    };
    for (const auto& r : polygons)
        EXPECT_EQ(getPolygonMode(r.m), r.gl) << r.m;

    EXPECT_EQ(getShadeModel(SO_FLAT), static_cast<GLenum>(GL_FLAT));
    // Fixed-function GL knows flat and smooth shading only, so Gouraud and Phong end up with the
    // same value. The casts are there because the GL names are plain int literals, while GLenum is
    // unsigned.
    EXPECT_EQ(getShadeModel(SO_GOURAUD), static_cast<GLenum>(GL_SMOOTH));
    EXPECT_EQ(getShadeModel(SO_PHONG), static_cast<GLenum>(GL_SMOOTH));
}

TEST(GLEnumMapping, FramebufferStatusesByTheirNames)
{
    // The result is the spelling of the constant, extension suffix included, so that a log line
    // can be searched for in the GL headers.
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_COMPLETE_EXT), "GL_FRAMEBUFFER_COMPLETE_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT), "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_UNSUPPORTED_EXT), "GL_FRAMEBUFFER_UNSUPPORTED_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS_EXT),
              "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS_EXT");
    EXPECT_EQ(getFramebufferStatusName(GL_FRAMEBUFFER_UNDEFINED), "GL_FRAMEBUFFER_UNDEFINED");
    // The number is kept for a status without a name, so the message still identifies it.
    EXPECT_EQ(getFramebufferStatusName(0x1234), "0x1234") << "an unknown status in hex";
    // GL returns 0 from the status query when the query itself raised an error, so 0 gets a text
    // of its own instead of "0x0".
    EXPECT_EQ(getFramebufferStatusName(0), "0 (the status query failed)");
}
