// Fixed-function state reaching GL: every setter read back with glGet*, and the
// projection builders against hand-computed matrices.

#include "VeskGLTestFixture.h"

#include "VeskException.h"
#include "VeskFrustum.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLight.h"
#include "VeskRenderTexture.h"
#include "VeskRenderWindow.h"
#include "VeskViewport.h"

#include <GL/glew.h>

using namespace Vesk;

namespace {

// Reads one integer of GL state. v starts at 0, so a query that GL rejects gives 0 instead of
// garbage. Use it only for enums that return a single value: GL_VIEWPORT or GL_POLYGON_MODE would
// write past v, so the tests read those into arrays of their own.
GLint geti(GLenum e)
{
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

bool enabled(GLenum e) { return glIsEnabled(e) == GL_TRUE; }

/// A render texture stand-in: flipped, but drawing goes to the window's context.
struct FlippedTarget : RenderTexture
{
    // The size matters even though nothing is rendered into this target, because relative viewport
    // rectangles are turned into pixels from it.
    FlippedTarget(const String& name, unsigned int w, unsigned int h)
    {
        mName = name;
        mWidth = w;
        mHeight = h;
    }
    // None of these tests copies pixels out of the target, so the body can stay empty.
    void copyContentsToMemory(const PixelBox&, FrameBuffer) override {}
};

class State : public VeskTest::GLTest
{
protected:
    // The 600 by 600 size is baked into the expected values below, such as the viewport bottom of
    // 530 and the attenuated point size of 6. Change it and those numbers must be worked out
    // again.
    State() : GLTest("GLStateTests.log", VeskTest::GLBringUp().window("state", 600, 600).withViewport()) {}
};

}

TEST_F(State, CompareFunctionsReachDepthAlphaAndStencil)
{
    // The last row casts a value outside the named functions to pin down the fallback, which is
    // GL_ALWAYS.
    const struct { CompareFunction f; GLenum gl; } table[] = {
        {CMPF_ALWAYS_FAIL, GL_NEVER}, {CMPF_ALWAYS_PASS, GL_ALWAYS}, {CMPF_LESS, GL_LESS},
        {CMPF_LESS_EQUAL, GL_LEQUAL}, {CMPF_EQUAL, GL_EQUAL},         {CMPF_NOT_EQUAL, GL_NOTEQUAL},
        {CMPF_GREATER_EQUAL, GL_GEQUAL}, {CMPF_GREATER, GL_GREATER},
        {static_cast<CompareFunction>(42), GL_ALWAYS}};
    for (const auto& row : table)
    {
        e.rs->_setDepthBufferFunction(row.f);
        EXPECT_EQ(geti(GL_DEPTH_FUNC), static_cast<GLint>(row.gl));
        e.rs->setStencilBufferParams(row.f, 3, 0xFF);
        EXPECT_EQ(geti(GL_STENCIL_FUNC), static_cast<GLint>(row.gl));
        EXPECT_EQ(geti(GL_STENCIL_REF), 3);
        // CMPF_ALWAYS_PASS is left out here because it turns the alpha test off, so the enabled
        // check below would fail. That case is checked after the loop.
        if (row.f != CMPF_ALWAYS_PASS)
        {
            // The reject value is a byte and GL keeps a fraction: 51 / 255 = 0.2.
            e.rs->_setAlphaRejectSettings(row.f, 51, false);
            EXPECT_EQ(geti(GL_ALPHA_TEST_FUNC), static_cast<GLint>(row.gl));
            GLfloat ref = 0;
            glGetFloatv(GL_ALPHA_TEST_REF, &ref);
            EXPECT_NEAR(ref, 0.2f, 1e-6f);
            EXPECT_TRUE(enabled(GL_ALPHA_TEST));
        }
    }
    // The last row of the loop left the alpha test on, so this really shows it being switched off.
    e.rs->_setAlphaRejectSettings(CMPF_ALWAYS_PASS, 0, false);
    EXPECT_FALSE(enabled(GL_ALPHA_TEST));
}

TEST_F(State, BlendFactorsAndOperations)
{
    // SBF_ONE has no row of its own; GL_ONE is reached through the unknown value 99, which pins
    // the fallback.
    const struct { SceneBlendFactor f; GLenum gl; } factors[] = {
        {SBF_DEST_COLOUR, GL_DST_COLOR},  {SBF_SOURCE_COLOUR, GL_SRC_COLOR},
        {SBF_ONE_MINUS_DEST_COLOUR, GL_ONE_MINUS_DST_COLOR}, {SBF_ONE_MINUS_SOURCE_COLOUR, GL_ONE_MINUS_SRC_COLOR},
        {SBF_DEST_ALPHA, GL_DST_ALPHA},   {SBF_SOURCE_ALPHA, GL_SRC_ALPHA},
        {SBF_ONE_MINUS_DEST_ALPHA, GL_ONE_MINUS_DST_ALPHA}, {SBF_ONE_MINUS_SOURCE_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {SBF_ZERO, GL_ZERO}, {static_cast<SceneBlendFactor>(99), GL_ONE}};
    for (const auto& row : factors)
    {
        // The destination factor stays at one minus source alpha so that no row forms the one/zero
        // pair, which would disable blending and break the enabled check.
        e.rs->_setSceneBlending(row.f, SBF_ONE_MINUS_SOURCE_ALPHA);
        EXPECT_TRUE(enabled(GL_BLEND));
        EXPECT_EQ(geti(GL_BLEND_SRC_RGB), static_cast<GLint>(row.gl));
        EXPECT_EQ(geti(GL_BLEND_DST_RGB), static_cast<GLint>(GL_ONE_MINUS_SRC_ALPHA));
    }
    const struct { SceneBlendOperation op; GLenum gl; } ops[] = {
        {SBO_ADD, GL_FUNC_ADD}, {SBO_SUBTRACT, GL_FUNC_SUBTRACT}, {SBO_REVERSE_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT},
        {SBO_MIN, GL_MIN}, {SBO_MAX, GL_MAX}, {static_cast<SceneBlendOperation>(9), GL_FUNC_ADD}};
    for (const auto& row : ops)
    {
        // Source alpha with one is again a pair that keeps blending on, so only the equation
        // changes from row to row.
        e.rs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE, row.op);
        EXPECT_EQ(geti(GL_BLEND_EQUATION_RGB), static_cast<GLint>(row.gl));
    }
    // One/zero is no blending at all.
    e.rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    EXPECT_FALSE(enabled(GL_BLEND));

    // Blending may be switched off only when both pairs are one/zero. Here the alpha pair starts
    // with source alpha, so it has to stay on, and the alpha equation must differ from the colour
    // one.
    e.rs->_setSeparateSceneBlending(SBF_ONE, SBF_ZERO, SBF_SOURCE_ALPHA, SBF_ZERO, SBO_ADD, SBO_MAX);
    EXPECT_TRUE(enabled(GL_BLEND)) << "only colour is one/zero";
    EXPECT_EQ(geti(GL_BLEND_SRC_ALPHA), static_cast<GLint>(GL_SRC_ALPHA));
    EXPECT_EQ(geti(GL_BLEND_EQUATION_ALPHA), static_cast<GLint>(GL_MAX));
    // Now colour and alpha are both one/zero, so blending goes off.
    e.rs->_setSeparateSceneBlending(SBF_ONE, SBF_ZERO, SBF_ONE, SBF_ZERO);
    EXPECT_FALSE(enabled(GL_BLEND));
}

TEST_F(State, StencilOperationsWithAndWithoutInversion)
{
    // The checks below read separate back-face state, which means nothing without two-sided
    // support.
    if (!e.rs->getCapabilities()->hasCapability(CAP_TWO_SIDED_STENCIL))
        GTEST_SKIP() << "the driver reports no two-sided stencil";
    // The inverted column swaps increment with decrement, in both the clamping and the wrapping
    // forms. The other operations are the same on either face, and the unknown value 77 falls back
    // to GL_ZERO.
    const struct { StencilOperation op; GLenum plain, inverted; } table[] = {
        {SOP_KEEP, GL_KEEP, GL_KEEP},          {SOP_ZERO, GL_ZERO, GL_ZERO},
        {SOP_REPLACE, GL_REPLACE, GL_REPLACE}, {SOP_INCREMENT, GL_INCR, GL_DECR},
        {SOP_DECREMENT, GL_DECR, GL_INCR},     {SOP_INCREMENT_WRAP, GL_INCR_WRAP, GL_DECR_WRAP},
        {SOP_DECREMENT_WRAP, GL_DECR_WRAP, GL_INCR_WRAP}, {SOP_INVERT, GL_INVERT, GL_INVERT},
        {static_cast<StencilOperation>(77), GL_ZERO, GL_ZERO}};
    for (const auto& row : table)
    {
        // One-sided call: the operation goes in the stencil-fail and pass slots, while depth-fail
        // stays at keep.
        e.rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 0, 0xFF, row.op, SOP_KEEP, row.op);
        EXPECT_EQ(geti(GL_STENCIL_FAIL), static_cast<GLint>(row.plain));
        EXPECT_EQ(geti(GL_STENCIL_PASS_DEPTH_PASS), static_cast<GLint>(row.plain));

        // Two-sided on a window: back faces inverted, front faces not.
        e.rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 0, 0x0F, SOP_KEEP, SOP_KEEP, row.op, true);
        EXPECT_EQ(geti(GL_STENCIL_PASS_DEPTH_PASS), static_cast<GLint>(row.plain));
        EXPECT_EQ(geti(GL_STENCIL_BACK_PASS_DEPTH_PASS), static_cast<GLint>(row.inverted));
        // The mask 0x0F differs from the 0xFF of the one-sided call above, so reading it back
        // proves that the two-sided call set the back-face mask too.
        EXPECT_EQ(geti(GL_STENCIL_BACK_WRITEMASK), 0x0F);
    }

    // On a flipped target the roles swap: increment is GL_INCR at the back, GL_DECR at the front.
    FlippedTarget* rtt = new FlippedTarget("flipped", 64, 64);
    e.rs->attachRenderTarget(*rtt);
    // The target has to be current before the stencil call, since which face gets the inverted
    // operation depends on the active target at that moment.
    e.rs->_setRenderTarget(rtt);
    e.rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 0, 0xFF, SOP_KEEP, SOP_KEEP, SOP_INCREMENT, true);
    EXPECT_EQ(geti(GL_STENCIL_BACK_PASS_DEPTH_PASS), static_cast<GLint>(GL_INCR));
    EXPECT_EQ(geti(GL_STENCIL_PASS_DEPTH_PASS), static_cast<GLint>(GL_DECR));
    // ...and inverted winding on the flipped target swaps them back.
    e.rs->setInvertVertexWinding(true);
    // The parameters are sent again after the winding change, so the check does not rely on the
    // winding setter updating GL by itself. Flipping and inverting cancel out, which gives the
    // same faces as on a plain window.
    e.rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 0, 0xFF, SOP_KEEP, SOP_KEEP, SOP_INCREMENT, true);
    EXPECT_EQ(geti(GL_STENCIL_BACK_PASS_DEPTH_PASS), static_cast<GLint>(GL_DECR));
    e.rs->setInvertVertexWinding(false);
}

// The culled face depends on three things: the requested mode, whether the target is flipped and
// whether winding is inverted. Each of the last two swaps GL_BACK and GL_FRONT, and both together
// cancel. The mode is set again after each change so that the face is worked out afresh.
TEST_F(State, CullingFollowsFlippingAndWinding)
{
    e.rs->_setCullingMode(CULL_NONE);
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    e.rs->_setCullingMode(CULL_CLOCKWISE);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), static_cast<GLint>(GL_BACK));
    e.rs->_setCullingMode(CULL_ANTICLOCKWISE);
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), static_cast<GLint>(GL_FRONT));
    e.rs->setInvertVertexWinding(true);
    e.rs->_setCullingMode(CULL_CLOCKWISE);
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), static_cast<GLint>(GL_FRONT));
    // The getter returns the mode that was asked for, not the swapped GL face.
    EXPECT_EQ(e.rs->_getCullingMode(), CULL_CLOCKWISE);

    FlippedTarget* rtt = new FlippedTarget("flipped", 64, 64);
    e.rs->attachRenderTarget(*rtt);
    e.rs->_setRenderTarget(rtt);
    e.rs->_setCullingMode(CULL_CLOCKWISE);  // flipped and inverted: back to GL_BACK
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), static_cast<GLint>(GL_BACK));
    e.rs->setInvertVertexWinding(false);
    // Only the flip is left now, so clockwise culling maps to GL_FRONT.
    e.rs->_setCullingMode(CULL_CLOCKWISE);
    EXPECT_EQ(geti(GL_CULL_FACE_MODE), static_cast<GLint>(GL_FRONT));

    // The last row checks that the value 0 also gives filled polygons.
    const struct { PolygonMode m; GLenum gl; } modes[] = {
        {PM_POINTS, GL_POINT}, {PM_WIREFRAME, GL_LINE}, {PM_SOLID, GL_FILL}, {static_cast<PolygonMode>(0), GL_FILL}};
    for (const auto& row : modes)
    {
        e.rs->_setPolygonMode(row.m);
        GLint pm[2];
        // This query returns two values, front and back, so it needs an array; both faces must get
        // the same mode.
        glGetIntegerv(GL_POLYGON_MODE, pm);
        EXPECT_EQ(pm[0], static_cast<GLint>(row.gl));
        EXPECT_EQ(pm[1], static_cast<GLint>(row.gl));
    }
}

TEST_F(State, FogModes)
{
    const struct { FogMode m; GLenum gl; } table[] = {{FOG_EXP, GL_EXP}, {FOG_EXP2, GL_EXP2}, {FOG_LINEAR, GL_LINEAR}};
    for (const auto& row : table)
    {
        // Colour, density and range are checked for all three modes, although GL uses density only
        // for the exponential modes and start and end only for the linear one. The setter must
        // therefore pass them on whatever the mode.
        e.rs->_setFog(row.m, ColourValue(0.25f, 0.5f, 0.75f, 1), 0.125f, 10, 90);
        EXPECT_TRUE(enabled(GL_FOG));
        EXPECT_EQ(geti(GL_FOG_MODE), static_cast<GLint>(row.gl));
        GLfloat c[4], d, s, en;
        glGetFloatv(GL_FOG_COLOR, c);
        glGetFloatv(GL_FOG_DENSITY, &d);
        glGetFloatv(GL_FOG_START, &s);
        glGetFloatv(GL_FOG_END, &en);
        EXPECT_FLOAT_EQ(c[1], 0.5f);
        EXPECT_FLOAT_EQ(d, 0.125f);
        EXPECT_FLOAT_EQ(s, 10);
        EXPECT_FLOAT_EQ(en, 90);
    }
    e.rs->_setFog(FOG_NONE);
    EXPECT_FALSE(enabled(GL_FOG));
    // Fog is switched on first so that the unknown mode 12 has something to turn off. Right after
    // FOG_NONE the check would pass even if the call did nothing.
    e.rs->_setFog(FOG_LINEAR);
    e.rs->_setFog(static_cast<FogMode>(12));
    EXPECT_FALSE(enabled(GL_FOG));
}

TEST_F(State, DepthWriteMasksAndBias)
{
    // Depth test on, depth writes off. The write mask stays off from here on and is read again
    // after the clear below.
    e.rs->_setDepthBufferParams(true, false, CMPF_GREATER);
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(geti(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(geti(GL_DEPTH_FUNC), static_cast<GLint>(GL_GREATER));
    e.rs->_setDepthBufferCheckEnabled(false);
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));

    // A clear writes every channel and depth, then puts the partial masks back.
    e.rs->_setColourBufferWriteEnabled(true, false, true, true);
    e.rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH | FBT_STENCIL, ColourValue(1, 1, 1, 1));
    VeskTest::RGB px = pixel(300, 300);
    // glClear obeys the colour mask, so green can reach 255 only if the mask is lifted for the
    // clear.
    EXPECT_EQ(px.g, 255) << "green cleared despite its write mask";
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0]);
    EXPECT_FALSE(mask[1]);
    EXPECT_TRUE(mask[2]);
    EXPECT_TRUE(mask[3]);
    // Still off from the first call of this test, so the clear must have restored the depth mask
    // as well as the colour mask.
    EXPECT_EQ(geti(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_FALSE(enabled(GL_SCISSOR_TEST)) << "scissoring was off before the clear";
    e.rs->_setColourBufferWriteEnabled(true, true, true, true);

    // The constant bias 2 becomes the units and the slope bias 3 becomes the factor, both negated:
    // a positive bias gives smaller depth values, which pulls the surface towards the viewer.
    e.rs->_setDepthBias(2, 3);
    EXPECT_TRUE(enabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(enabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_TRUE(enabled(GL_POLYGON_OFFSET_POINT));
    GLfloat factor, units;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_FLOAT_EQ(factor, -3);
    EXPECT_FLOAT_EQ(units, -2);
    e.rs->_setDepthBias(0, 0);
    EXPECT_FALSE(enabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(State, ViewportsAreBottomLeftOnWindowsOnly)
{
    // The rectangle is given in fractions of the window and measured from the top left: left 10,
    // top 20, width 100, height 50 in pixels.
    Viewport* small = win->addViewport(1, 10.0f / 600, 20.0f / 600, 100.0f / 600, 50.0f / 600);
    e.rs->_setViewport(small);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 10);
    // GL counts from the bottom, so the lower edge is 600 - 20 - 50 = 530.
    EXPECT_EQ(v[1], 530);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(v[3], 50);

    // The clear covers the viewport and nothing else.
    e.rs->_setViewport(vp);
    // The whole window goes black first, so any red seen later can only come from the small
    // viewport's clear. glClear ignores the GL viewport, so the clear has to be confined by other
    // means, such as the scissor box.
    e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
    e.rs->_setViewport(small);
    e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Red);
    // pixel() counts rows from the top. The red block runs from (10, 20) to (109, 69), that is 10
    // + 100 - 1 and 20 + 50 - 1. These two are its opposite corners, and the three black samples
    // lie one pixel outside its left, right and lower edges.
    EXPECT_EQ(pixel(10, 20).r, 255);
    EXPECT_EQ(pixel(109, 69).r, 255);
    EXPECT_EQ(pixel(9, 20).r, 0);
    EXPECT_EQ(pixel(110, 20).r, 0);
    EXPECT_EQ(pixel(10, 70).r, 0);

    FlippedTarget* rtt = new FlippedTarget("flipped", 600, 600);
    e.rs->attachRenderTarget(*rtt);
    Viewport* rv = rtt->addViewport(0, 10.0f / 600, 20.0f / 600, 100.0f / 600, 50.0f / 600);
    e.rs->_setViewport(rv);
    glGetIntegerv(GL_VIEWPORT, v);
    // On the flipped target the top offset is passed through unchanged; the window's formula would
    // have given 530 here too.
    EXPECT_EQ(v[1], 20);

    // Once the active viewport has been reported destroyed there is none left to draw in, so
    // beginning a frame is expected to throw.
    EXPECT_THROW(
        {
            e.rs->_setViewport(vp);
            e.rs->_endFrame();
            e.rs->_notifyViewportDestroyed(vp);
            e.rs->_beginFrame();
        },
        InvalidStateException);
}

TEST_F(State, ClipPlanesAtMostSix)
{
    // Gives the test a short way to hand plane lists straight to the GL implementation. The cast
    // is unchecked, so the fixture's render system must really be a GLRenderSystem.
    struct Sender
    {
        GLRenderSystem* rs;
        void send(const PlaneList& p) { rs->setClipPlanesImpl(p); }
    } sender{static_cast<GLRenderSystem*>(e.rs)};
    Sender* rs = &sender;
    // Two planes use slots 0 and 1, and the slot after them must stay off.
    rs->send(PlaneList(2, Plane(Vector3::UNIT_X, 1)));
    EXPECT_TRUE(enabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(enabled(GL_CLIP_PLANE1));
    EXPECT_FALSE(enabled(GL_CLIP_PLANE2));
    rs->send(PlaneList(6, Plane(Vector3::UNIT_Y, 0)));
    EXPECT_TRUE(enabled(GL_CLIP_PLANE5));
    try
    {
        rs->send(PlaneList(7, Plane(Vector3::UNIT_Z, 0)));
        // Reached only if no exception was thrown; it records the failure and leaves the test.
        FAIL();
    }
    catch (const RenderingAPIException& ex)
    {
        EXPECT_EQ(ex.getDescription(), "Unable to set clip plane");
        EXPECT_EQ(ex.getSource(), "GLRenderSystem::setClipPlanes");
    }
    EXPECT_TRUE(enabled(GL_CLIP_PLANE5)) << "the first six stay set";
    // A depth of 1 means every matrix push was matched by a pop, even on the call that threw. A
    // push left behind would show as 2.
    EXPECT_EQ(geti(GL_MODELVIEW_STACK_DEPTH), 1);
    // An empty list switches off the planes left over from earlier calls.
    rs->send(PlaneList());
    EXPECT_FALSE(enabled(GL_CLIP_PLANE0));

    // The plane is taken relative to the view matrix.
    Matrix4 view;
    view.makeTrans(Vector3(0, 0, -5));
    e.rs->_setViewMatrix(view);
    rs->send(PlaneList(1, Plane(Vector3::UNIT_Z, 0)));
    GLdouble eq[4];
    glGetClipPlane(GL_CLIP_PLANE0, eq);
    // glGetClipPlane answers in eye space. The view moves the world plane z = 0 to z = -5, whose
    // equation is z + 5 = 0, hence the 1 and the 5.
    EXPECT_NEAR(eq[2], 1.0, 1e-6);
    EXPECT_NEAR(eq[3], 5.0, 1e-6);
}

TEST_F(State, LightsAndMaterials)
{
    Light spot, point, dir;
    spot.setType(Light::LT_SPOTLIGHT);
    spot.setSpotlightRange(Degree(40), Degree(60), 2);
    spot.setDiffuseColour(ColourValue(1, 0.5f, 0.25f));
    spot.setAttenuation(100, 1, 0.5f, 0.25f);
    point.setPosition(Vector3(1, 2, 3));
    dir.setType(Light::LT_DIRECTIONAL);
    dir.setDirection(Vector3(0, -1, 0));

    e.rs->_useLights(LightList{&spot, &point, &dir}, 8);
    EXPECT_TRUE(enabled(GL_LIGHT2));
    GLfloat cutoff, v[4];
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
    // The light holds the full outer cone angle of 60 degrees, while GL wants the angle from the
    // axis to the edge, so half of it.
    EXPECT_FLOAT_EQ(cutoff, 30);
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);
    // 180 is GL's value for a light without a cone.
    EXPECT_FLOAT_EQ(cutoff, 180);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    glGetLightfv(GL_LIGHT2, GL_POSITION, v);
    // For a directional light GL expects a vector towards the light, so the direction (0, -1, 0)
    // arrives negated as (0, 1, 0).
    EXPECT_FLOAT_EQ(v[1], 1);
    EXPECT_FLOAT_EQ(v[3], 0) << "directional lights have w 0";

    // Three lights, limit two: the third goes out.
    e.rs->_useLights(LightList{&spot, &point, &dir}, 2);
    EXPECT_TRUE(enabled(GL_LIGHT1));
    EXPECT_FALSE(enabled(GL_LIGHT2));
    // Setting the lights must leave the modelview stack balanced.
    EXPECT_EQ(geti(GL_MODELVIEW_STACK_DEPTH), 1);

    e.rs->setAmbientLight(0.1f, 0.2f, 0.3f);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    // The ambient setter takes three components, and alpha is filled in as 1.
    EXPECT_FLOAT_EQ(v[3], 1);
    e.rs->setShadingType(SO_FLAT);
    EXPECT_EQ(geti(GL_SHADE_MODEL), static_cast<GLint>(GL_FLAT));
    // Fixed-function GL has no per-pixel shading mode, so Phong ends up as GL_SMOOTH.
    e.rs->setShadingType(SO_PHONG);
    EXPECT_EQ(geti(GL_SHADE_MODEL), static_cast<GLint>(GL_SMOOTH));
    e.rs->setLightingEnabled(true);
    EXPECT_TRUE(enabled(GL_LIGHTING));
    e.rs->setNormaliseNormals(true);
    EXPECT_TRUE(enabled(GL_NORMALIZE));

    // glColorMaterial takes one parameter at a time, and ambient with diffuse is the only pair it
    // offers. Other mixes must pick one: diffuse with specular tracks only diffuse.
    const struct { int tracking; GLenum mode; } tracking[] = {
        {TVC_AMBIENT | TVC_DIFFUSE, GL_AMBIENT_AND_DIFFUSE}, {TVC_AMBIENT, GL_AMBIENT},
        {TVC_DIFFUSE | TVC_SPECULAR, GL_DIFFUSE}, {TVC_SPECULAR, GL_SPECULAR}, {TVC_EMISSIVE, GL_EMISSION}};
    for (const auto& row : tracking)
    {
        e.rs->_setSurfaceParams(ColourValue::Black, ColourValue::White, ColourValue::Red, ColourValue::Black, 12,
                                row.tracking);
        EXPECT_TRUE(enabled(GL_COLOR_MATERIAL));
        EXPECT_EQ(geti(GL_COLOR_MATERIAL_PARAMETER), static_cast<GLint>(row.mode));
    }
    // Without the tracking argument colour material goes off. That has to happen before diffuse is
    // read back, because a tracked material colour follows the current vertex colour instead of
    // the value set here.
    e.rs->_setSurfaceParams(ColourValue::Black, ColourValue(0, 0, 1), ColourValue::Red, ColourValue::Black, 12);
    EXPECT_FALSE(enabled(GL_COLOR_MATERIAL));
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[2], 1);
    // Diffuse was read from the front and shininess is read from the back, so between them they
    // show that both faces are written.
    glGetMaterialfv(GL_BACK, GL_SHININESS, v);
    EXPECT_FLOAT_EQ(v[0], 12);
}

TEST_F(State, MatricesReachGLTransposedAndFlippedForRenderTextures)
{
    Matrix4 view;
    view.makeTrans(Vector3(1, 2, 3));
    Matrix4 world(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    e.rs->_setViewMatrix(view);
    e.rs->_setWorldMatrix(world);
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2);
    // The translation stays at 1 because the world scale is applied before the view. Multiplied
    // the other way round it would come out as 2. GL stores columns one after another, so
    // translation sits in elements 12 to 14.
    EXPECT_FLOAT_EQ(m[12], 1);
    EXPECT_FLOAT_EQ(m[14], 3);

    Matrix4 proj(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    e.rs->_setProjectionMatrix(proj);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // The matrix here is indexed row first: row 1, column 0 holds 5 and lands in GL element 1,
    // while row 0, column 1 holds 2 and lands in element 4.
    EXPECT_FLOAT_EQ(m[1], 5);
    EXPECT_FLOAT_EQ(m[4], 2);
    // Modelview must be current again afterwards, or later matrix calls would change the
    // projection.
    EXPECT_EQ(geti(GL_MATRIX_MODE), static_cast<GLint>(GL_MODELVIEW));

    FlippedTarget* rtt = new FlippedTarget("flipped", 64, 64);
    e.rs->attachRenderTarget(*rtt);
    e.rs->_setRenderTarget(rtt);
    // The projection is sent again because the flip is applied for the target that is active. It
    // negates row 1, which is elements 1, 5, 9 and 13, and leaves the other rows alone, as element
    // 0 shows.
    e.rs->_setProjectionMatrix(proj);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[1], -5);
    EXPECT_FLOAT_EQ(m[5], -6);
    EXPECT_FLOAT_EQ(m[9], -7);
    EXPECT_FLOAT_EQ(m[13], -8);
    EXPECT_FLOAT_EQ(m[0], 1);
}

TEST_F(State, ProjectionBuilders)
{
    Matrix4 m;
    // A 90 degree vertical field of view gives 1 / tan(45) = 1 for y, and dividing by the aspect
    // ratio of 2 gives 0.5 for x. With near 1 and far 101 the depth terms are -(101 + 1) / 100 and
    // -2 * 101 * 1 / 100.
    e.rs->_makeProjectionMatrix(Radian(Math::HALF_PI), 2.0f, 1.0f, 101.0f, m);
    EXPECT_NEAR(m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], -102.0f / 100.0f, 1e-6f);
    EXPECT_NEAR(m[2][3], -202.0f / 100.0f, 1e-6f);
    EXPECT_EQ(m[3][2], -1.0f);
    EXPECT_EQ(m[3][3], 0.0f);

    // A far distance of 0 stands for an infinite far plane. The depth terms then come from the
    // small adjustment constant and the near distance of 2, with no division by the far distance.
    e.rs->_makeProjectionMatrix(Radian(Math::HALF_PI), 1.0f, 2.0f, 0.0f, m);
    EXPECT_FLOAT_EQ(m[2][2], Frustum::INFINITE_FAR_PLANE_ADJUST - 1);
    EXPECT_FLOAT_EQ(m[2][3], 2.0f * (Frustum::INFINITE_FAR_PLANE_ADJUST - 2));

    // Off-centre frustum with left -1, right 3, bottom -2, top 2, near 1 and far 3. The x offset
    // is (3 - 1) / 4 = 0.5, and the y offset is 0 because top and bottom are symmetric.
    e.rs->_makeProjectionMatrix(-1.0f, 3.0f, -2.0f, 2.0f, 1.0f, 3.0f, m);
    EXPECT_FLOAT_EQ(m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m[0][2], 0.5f);
    EXPECT_FLOAT_EQ(m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(m[1][2], 0.0f);
    EXPECT_FLOAT_EQ(m[2][2], -2.0f);
    EXPECT_FLOAT_EQ(m[2][3], -3.0f);

    e.rs->_makeOrthoMatrix(Radian(Math::HALF_PI), 2.0f, 1.0f, 11.0f, m);
    EXPECT_NEAR(m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
    // With near 1 and far 11: -2 / 10 = -0.2 for the scale and -(11 + 1) / 10 = -1.2 for the
    // offset.
    EXPECT_FLOAT_EQ(m[2][2], -0.2f);
    EXPECT_FLOAT_EQ(m[2][3], -1.2f);
    EXPECT_EQ(m[3][3], 1.0f);
    e.rs->_makeOrthoMatrix(Radian(Math::HALF_PI), 1.0f, 1.0f, 0.0f, m);
    EXPECT_EQ(m[2][2], 0.0f);
    // The equality check above treats 0 and -0 as the same, so the sign needs its own test.
    EXPECT_TRUE(std::signbit(m[2][2])) << "minus zero for an infinite far plane";
    EXPECT_EQ(m[2][3], 1.0f);

    // Oblique near plane z = -2 (facing the camera): points on it land on the near clip plane.
    Matrix4 p;
    e.rs->_makeProjectionMatrix(Radian(Math::HALF_PI), 1.0f, 1.0f, 100.0f, p);
    Plane clip(Vector3(0, 0, -1), -2);
    e.rs->_applyObliqueDepthProjection(p, clip, false);
    // x and y are arbitrary, since only z = -2 puts the point on the plane.
    Vector4 onPlane = p * Vector4(0.5f, 0.25f, -2, 1);
    EXPECT_NEAR(onPlane.z / onPlane.w, -1.0f, 1e-5f);
    // The expected third row is rebuilt by hand. With near 1 and far 100 this is (1 - 101/99) /
    // (-200/99) = 0.01, so s = 2 / 0.98, about 2.041. The row is the plane scaled by s with 1
    // added to its z term, which gives about -1.041 and -4.082.
    const Real expectedQw = (1 + (-101.0f / 99.0f)) / (-200.0f / 99.0f);
    const Real s = 2.0f / (0 + 0 + 1 + (-2) * expectedQw);
    EXPECT_NEAR(p[2][2], -s + 1, 1e-5f);
    EXPECT_NEAR(p[2][3], -2 * s, 1e-5f);
}

TEST_F(State, PointParameters)
{
    if (!e.rs->getCapabilities()->hasCapability(CAP_POINT_EXTENDED_PARAMETERS) ||
        !e.rs->getCapabilities()->hasCapability(CAP_POINT_SPRITES))
        GTEST_SKIP() << "the driver reports no extended point parameters or point sprites";
    // With attenuation off, the size is taken directly in pixels.
    e.rs->_setPointParameters(2.0f, false, 1, 0, 0, 1.0f, 0.0f);
    GLfloat size;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(size, 2.0f);
    // Attenuated sizes are relative to the viewport height (600 pixels here).
    e.rs->_setPointParameters(0.01f, true, 1, 2, 4, 0.005f, 0.02f);
    glGetFloatv(GL_POINT_SIZE, &size);
    // 0.01 * 600 = 6 pixels. The limits scale in the same way: 0.005 gives 3 and 0.02 gives 12.
    EXPECT_FLOAT_EQ(size, 6.0f);
    GLfloat att[3], mn, mx;
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION, att);
    glGetFloatv(GL_POINT_SIZE_MIN, &mn);
    glGetFloatv(GL_POINT_SIZE_MAX, &mx);
    // The linear and quadratic factors reach GL scaled by 0.005: 2 becomes 0.01 and 4 becomes
    // 0.02.
    EXPECT_FLOAT_EQ(att[1], 0.01f);
    EXPECT_FLOAT_EQ(att[2], 0.02f);
    EXPECT_FLOAT_EQ(mn, 3.0f);
    EXPECT_FLOAT_EQ(mx, 12.0f);
    e.rs->_setPointSpritesEnabled(true);
    EXPECT_TRUE(enabled(GL_POINT_SPRITE));
    e.rs->_setPointSpritesEnabled(false);
    EXPECT_FALSE(enabled(GL_POINT_SPRITE));
}
