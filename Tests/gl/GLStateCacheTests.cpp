// The GL state record: a setter sends only what differs from what it last sent on the
// current context, GL agrees with the record afterwards, each context has its own record,
// texture parameters follow the texture object, and forgetGLState sends everything again.
// Calls are counted twice over: by the record's own counter, and for the entry points the
// extension loader owns, by recording functions put in through the driver seam.

#include "VeskGLTestFixture.h"
#include "VeskTestQuad.h"

#include "VeskDriverSeam.h"
#include "VeskException.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "core/VeskGLRenderSystem.h"
#include "state/VeskGLStateCache.h"
#include "textures/VeskGLTexture.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderWindow.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace Vesk;

namespace {

GLint geti(GLenum e)
{
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

GLfloat getf(GLenum e)
{
    GLfloat v[16] = {};
    glGetFloatv(e, v);
    return v[0];
}

/// The same query on another unit, leaving unit 0 active as the record expects.
template <typename F> auto onUnit(size_t unit, F query) -> decltype(query())
{
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    auto v = query();
    glActiveTexture(GL_TEXTURE0);
    return v;
}

// Counters behind the driver seam: each forwards to the entry point it replaced.
unsigned gActiveTextureCalls = 0, gBlendEquationCalls = 0, gClientActiveCalls = 0;
PFNGLACTIVETEXTUREPROC gRealActiveTexture = 0;
PFNGLBLENDEQUATIONPROC gRealBlendEquation = 0;
PFNGLCLIENTACTIVETEXTUREPROC gRealClientActive = 0;
void GLAPIENTRY countActiveTexture(GLenum u) { ++gActiveTextureCalls; gRealActiveTexture(u); }
void GLAPIENTRY countBlendEquation(GLenum m) { ++gBlendEquationCalls; gRealBlendEquation(m); }
void GLAPIENTRY countClientActive(GLenum u) { ++gClientActiveCalls; gRealClientActive(u); }

/// A quad in engine buffers: positions, and colours and one texture-coordinate set on request.
struct Quad : VeskTest::Quad
{
    Quad(bool colours, bool texCoords) : VeskTest::Quad(-1, -1, 1, 1, layout(colours, texCoords)) {}

    static VeskTest::QuadLayout layout(bool colours, bool texCoords)
    {
        VeskTest::QuadLayout l;
        if (colours)
            l.withColour(0x80808080u);
        if (texCoords)
            l.withCoordinates(VeskTest::QuadLayout::POSITION_COORDINATES);
        return l;
    }
};

class StateCache : public VeskTest::GLTest
{
protected:
    StateCache() : GLTest("GLStateCacheTests.log", VeskTest::GLBringUp().window("cache", 32, 32).borderless().withViewport())
    {
    }

    GLRenderSystem* rs = 0;
    TexturePtr texA, texB;

    void prepare() override
    {
        rs = glrs();
        texA = texture("a");
        texB = texture("b");
    }

    TexturePtr texture(const String& name)
    {
        TexturePtr t = TextureManager::getSingleton().createManual(name, "General", TEX_TYPE_2D, 2, 2, 0,
                                                                    PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
        const uint32 texels[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
        t->getBuffer(0, 0)->blitFromMemory(PixelBox(2, 2, 1, PF_BYTE_RGBA, const_cast<uint32*>(texels)));
        return t;
    }

    GLStateCache& cache() { return rs->_getStateCache(); }
    /// Calls the record sends while f runs.
    template <typename F> unsigned long sent(F&& f)
    {
        cache().resetCallsSent();
        f();
        return cache().callsSent();
    }
};

/// One setter with two values and what GL reports for each.
struct SetterCase
{
    const char* name;
    std::function<void(GLRenderSystem*, int)> set;
    std::function<double()> probe;
    double expected[2];
    /// False where the setter asks GL before sending (anisotropy): after a forget it finds
    /// the value already there.
    bool sendsAfterForget = true;
};

std::vector<SetterCase> setterCases(TexturePtr texA, TexturePtr texB)
{
    auto lodBias = [] {
        GLfloat b = 0;
        glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &b);
        return double(b);
    };
    auto texParam = [](GLenum pname) {
        return [pname] {
            GLfloat v = 0;
            glGetTexParameterfv(GL_TEXTURE_2D, pname, &v);
            return double(v);
        };
    };
    return {
        {"depth function", [](GLRenderSystem* rs, int i) { rs->_setDepthBufferFunction(i ? CMPF_GREATER : CMPF_LESS); },
         [] { return double(geti(GL_DEPTH_FUNC)); }, {GL_LESS, GL_GREATER}},
        {"depth test", [](GLRenderSystem* rs, int i) { rs->_setDepthBufferCheckEnabled(i == 0); },
         [] { return double(glIsEnabled(GL_DEPTH_TEST)); }, {1, 0}},
        {"depth write", [](GLRenderSystem* rs, int i) { rs->_setDepthBufferWriteEnabled(i == 1); },
         [] { return double(geti(GL_DEPTH_WRITEMASK)); }, {0, 1}},
        {"colour write", [](GLRenderSystem* rs, int i) { rs->_setColourBufferWriteEnabled(true, i == 1, true, i == 1); },
         [] { GLint m[4]; glGetIntegerv(GL_COLOR_WRITEMASK, m); return double(m[1] + 2 * m[3]); }, {0, 3}},
        {"scene blending",
         [](GLRenderSystem* rs, int i) { rs->_setSceneBlending(SBF_SOURCE_ALPHA, i ? SBF_ONE : SBF_ONE_MINUS_SOURCE_ALPHA); },
         [] { return double(geti(GL_BLEND_DST_RGB)); }, {GL_ONE_MINUS_SRC_ALPHA, GL_ONE}},
        {"blending off", [](GLRenderSystem* rs, int i) { rs->_setSceneBlending(SBF_ONE, i ? SBF_ONE : SBF_ZERO); },
         [] { return double(glIsEnabled(GL_BLEND)); }, {0, 1}},
        {"alpha rejection", [](GLRenderSystem* rs, int i) { rs->_setAlphaRejectSettings(i ? CMPF_LESS : CMPF_GREATER, 51, false); },
         [] { return double(geti(GL_ALPHA_TEST_FUNC)); }, {GL_GREATER, GL_LESS}},
        {"culling", [](GLRenderSystem* rs, int i) { rs->_setCullingMode(i ? CULL_ANTICLOCKWISE : CULL_CLOCKWISE); },
         [] { return double(geti(GL_CULL_FACE_MODE)); }, {GL_BACK, GL_FRONT}},
        {"polygon mode", [](GLRenderSystem* rs, int i) { rs->_setPolygonMode(i ? PM_SOLID : PM_WIREFRAME); },
         [] { GLint m[2]; glGetIntegerv(GL_POLYGON_MODE, m); return double(m[0]); }, {GL_LINE, GL_FILL}},
        {"shading", [](GLRenderSystem* rs, int i) { rs->setShadingType(i ? SO_GOURAUD : SO_FLAT); },
         [] { return double(geti(GL_SHADE_MODEL)); }, {GL_FLAT, GL_SMOOTH}},
        {"lighting", [](GLRenderSystem* rs, int i) { rs->setLightingEnabled(i == 1); },
         [] { return double(glIsEnabled(GL_LIGHTING)); }, {0, 1}},
        {"stencil", [](GLRenderSystem* rs, int i) { rs->setStencilBufferParams(i ? CMPF_NOT_EQUAL : CMPF_EQUAL, 1 + i, 0xFF); },
         [] { return double(geti(GL_STENCIL_FUNC)); }, {GL_EQUAL, GL_NOTEQUAL}},
        {"depth bias", [](GLRenderSystem* rs, int i) { rs->_setDepthBias(1.0f + i, 0.5f); },
         [] { return double(getf(GL_POLYGON_OFFSET_UNITS)); }, {-1, -2}},
        {"world matrix", [](GLRenderSystem* rs, int i) { Matrix4 m; m.makeTrans(Vector3(1.0f + i, 0, 0)); rs->_setWorldMatrix(m); },
         [] { GLfloat m[16]; glGetFloatv(GL_MODELVIEW_MATRIX, m); return double(m[12]); }, {1, 2}},
        {"projection matrix",
         [](GLRenderSystem* rs, int i) { Matrix4 m = Matrix4::IDENTITY; m[0][0] = 2.0f + i; rs->_setProjectionMatrix(m); },
         [] { GLfloat m[16]; glGetFloatv(GL_PROJECTION_MATRIX, m); return double(m[0]); }, {2, 3}},
        {"scissor box", [](GLRenderSystem* rs, int i) { rs->setScissorTest(true, 0, 0, 8u + i, 8); },
         [] { GLint b[4]; glGetIntegerv(GL_SCISSOR_BOX, b); return double(b[2]); }, {8, 9}},
        {"texture on unit 1", [texA, texB](GLRenderSystem* rs, int i) { rs->_setTexture(1, true, i ? texB : texA); },
         [] { return double(onUnit(1, [] { return geti(GL_TEXTURE_BINDING_2D); })); },
         {double(static_cast<GLTexture*>(texA.get())->getGLTextureName()),
          double(static_cast<GLTexture*>(texB.get())->getGLTextureName())}},
        {"unit 1 colour blend",
         [](GLRenderSystem* rs, int i) {
             LayerBlendModeEx bm;
             bm.blendType = LBT_COLOUR;
             bm.operation = i ? LBX_ADD : LBX_MODULATE;
             bm.source1 = LBS_TEXTURE;
             bm.source2 = LBS_CURRENT;
             rs->_setTextureBlendMode(1, bm);
         },
         [] { return double(onUnit(1, [] { GLint v = 0; glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &v); return v; })); },
         {GL_MODULATE, GL_ADD}},
        {"magnification filter", [](GLRenderSystem* rs, int i) { rs->_setTextureUnitFiltering(0, FT_MAG, i ? FO_LINEAR : FO_POINT); },
         texParam(GL_TEXTURE_MAG_FILTER), {GL_NEAREST, GL_LINEAR}},
        {"addressing", [](GLRenderSystem* rs, int i) {
             rs->_setTextureAddressingMode(0, UVWAddressingMode{i ? TAM_MIRROR : TAM_CLAMP, TAM_WRAP, TAM_WRAP}); },
         texParam(GL_TEXTURE_WRAP_S), {GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT}},
        {"border colour", [](GLRenderSystem* rs, int i) { rs->_setTextureBorderColour(0, ColourValue(0.25f * (i + 1), 0, 0, 1)); },
         [] { GLfloat c[4]; glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c); return double(c[0]); }, {0.25, 0.5}},
        {"anisotropy", [](GLRenderSystem* rs, int i) { rs->_setTextureLayerAnisotropy(0, i ? 4 : 2); },
         texParam(GL_TEXTURE_MAX_ANISOTROPY_EXT), {2, 4}, false},
        {"level-of-detail bias", [](GLRenderSystem* rs, int i) { rs->_setTextureMipmapBias(0, 0.5f + i); }, lodBias, {0.5, 1.5}},
        {"texture matrix", [](GLRenderSystem* rs, int i) { Matrix4 m; m.makeTrans(Vector3(0, 0.5f * (i + 1), 0)); rs->_setTextureMatrix(0, m); },
         [] { GLint mode = geti(GL_MATRIX_MODE); glMatrixMode(GL_TEXTURE); GLfloat m[16]; glGetFloatv(GL_TEXTURE_MATRIX, m); glMatrixMode(mode); return double(m[13]); },
         {0.5, 1.0}},
        {"coordinate generation", [](GLRenderSystem* rs, int i) { rs->_setTextureCoordCalculation(0, i ? TEXCALC_NONE : TEXCALC_ENVIRONMENT_MAP_NORMAL); },
         [] { return double(glIsEnabled(GL_TEXTURE_GEN_S)); }, {1, 0}},
    };
}

}

TEST_F(StateCache, EachSetterSendsOnlyWhatDiffersAndGLAgrees)
{
    ASSERT_TRUE(cache().checking()) << "the gl tier runs with VESK_GL_STATE_CHECK=1: every setter is read back";
    rs->_setTexture(0, true, texA);
    for (const SetterCase& c : setterCases(texA, texB))
    {
        SCOPED_TRACE(c.name);
        c.set(rs, 1);  // whatever bring-up left, the record now knows it
        for (int round = 0; round < 2; ++round)
        {
            for (int value = 0; value < 2; ++value)
            {
                EXPECT_GT(sent([&] { c.set(rs, value); }), 0u) << "a different value is sent, value " << value;
                EXPECT_DOUBLE_EQ(c.probe(), c.expected[value]);
                EXPECT_EQ(sent([&] { c.set(rs, value); }), 0u) << "the same value again sends nothing";
                EXPECT_DOUBLE_EQ(c.probe(), c.expected[value]);
            }
        }
        // After forgetting, the value GL already has is sent again.
        rs->forgetGLState();
        if (c.sendsAfterForget)
            EXPECT_GT(sent([&] { c.set(rs, 1); }), 0u) << "after forgetGLState everything is sent again";
        else
            c.set(rs, 1);
        EXPECT_DOUBLE_EQ(c.probe(), c.expected[1]);
        rs->_setTexture(0, true, texA);
    }
}

TEST_F(StateCache, LoaderEntryPointsAreCalledOnlyForChanges)
{
    // Counted at the driver's side of the record, through the loader's pointers. The
    // read-back check selects units to read them: off here, so only the setters count.
    cache().setChecking(false);
    VeskTest::DriverSeam seam;
    gRealActiveTexture = __glewActiveTexture;
    gRealBlendEquation = __glewBlendEquation;
    gRealClientActive = __glewClientActiveTexture;
    seam.set(__glewActiveTexture, &countActiveTexture);
    seam.set(__glewActiveTextureARB, &countActiveTexture);
    seam.set(__glewBlendEquation, &countBlendEquation);
    seam.set(__glewClientActiveTexture, &countClientActive);
    seam.set(__glewClientActiveTextureARB, &countClientActive);
    gActiveTextureCalls = gBlendEquationCalls = gClientActiveCalls = 0;

    rs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    EXPECT_LE(gBlendEquationCalls, 1u) << "the equation stays GL_FUNC_ADD";

    rs->_setTexture(1, true, texA);
    const unsigned afterFirst = gActiveTextureCalls;
    EXPECT_EQ(afterFirst, 2u) << "unit 1 selected to bind, unit 0 selected again";
    rs->_setTexture(1, true, texA);
    rs->_setTextureUnitFiltering(1, FT_MAG, FO_LINEAR);
    rs->_setTextureUnitFiltering(1, FT_MAG, FO_LINEAR);
    EXPECT_EQ(gActiveTextureCalls, afterFirst + 2) << "only the first filter setting selects unit 1";

    // A draw with one texture-coordinate set on unit 0 never leaves unit 0 on the client side.
    Quad q(false, true);
    rs->_setTextureCoordSet(0, 0);
    rs->_disableTextureUnitsFrom(0);
    TextureUnitState tus;
    tus.setTexture(texA);
    rs->_setTextureUnitSettings(0, tus);
    rs->_render(q.op);
    gClientActiveCalls = 0;
    rs->_render(q.op);
    rs->_render(q.op);
    EXPECT_EQ(gClientActiveCalls, 0u);
    cache().setChecking(true);
}

TEST_F(StateCache, RenderDisablesOnlyWhatItEnabled)
{
    Quad plain(false, false), coloured(true, false);
    rs->_render(plain.op);  // settles whatever the record did not know yet
    EXPECT_EQ(sent([&] { rs->_render(plain.op); }), 2u) << "enable and disable the vertex array, nothing else";
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));

    // Colours from an array leave GL's current colour undefined: it is reset to white.
    rs->_render(coloured.op);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
    EXPECT_EQ(sent([&] { rs->_render(plain.op); }), 4u)
        << "its buffer and pointer again, enable and disable: the colour is known to be white again";
}

TEST_F(StateCache, BuffersAndPointersAreSentOnlyWhenTheyChange)
{
    Quad a(false, false), b(false, false);
    rs->_render(a.op);
    const GLuint nameA =
        static_cast<GLHardwareVertexBuffer*>(a.vertices->vertexBufferBinding->getBuffer(0).get())->getGLBufferName();

    // Another mesh binds its buffer and points the arrays into it; coming back does the same.
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 2u) << "enable and disable only";
    EXPECT_EQ(sent([&] { rs->_render(b.op); }), 4u) << "bind, vertex pointer, enable, disable";
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 4u);
    EXPECT_EQ(geti(GL_VERTEX_ARRAY_BUFFER_BINDING), static_cast<GLint>(nameA));

    // An upload binds the other buffer: the next draw binds its own again, but the vertex
    // pointer still names its buffer and is not sent.
    const float corner[3] = {-1, -1, 0};
    b.vertices->vertexBufferBinding->getBuffer(0)->writeData(0, sizeof(corner), corner);
    EXPECT_EQ(geti(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(
        static_cast<GLHardwareVertexBuffer*>(b.vertices->vertexBufferBinding->getBuffer(0).get())->getGLBufferName()));
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 3u) << "bind, enable, disable";

    // A deleted buffer's name may come back for another buffer: nothing of that name is known.
    cache().bufferDeleted(nameA);
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 4u) << "bind and pointer again";

    // A buffer deleted while bound leaves GL (and the record) with no buffer bound.
    {
        Quad gone(false, false);
        rs->_render(gone.op);
    }
    EXPECT_EQ(geti(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 4u);

    // After a forget everything is sent again, and GL agrees with the record throughout
    // (the read-back check is on in this suite).
    rs->forgetGLState();
    EXPECT_GE(sent([&] { rs->_render(a.op); }), 4u);
    EXPECT_EQ(sent([&] { rs->_render(a.op); }), 2u);
}

TEST_F(StateCache, ClearRestoresMasksAndScissorFromTheRecord)
{
    rs->_setColourBufferWriteEnabled(true, false, true, false);
    rs->_setDepthBufferWriteEnabled(false);
    rs->setScissorTest(true, 0, 0, 4, 4);
    rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue::Red);
    GLint m[4], box[4];
    glGetIntegerv(GL_COLOR_WRITEMASK, m);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(m[1] + m[3], 0);
    EXPECT_EQ(geti(GL_DEPTH_WRITEMASK), 0);
    EXPECT_EQ(box[2], 4);
    EXPECT_EQ(pixel(31, 31).r, 255) << "the whole viewport was cleared, not only the scissor box";
    // After a forget the clear still knows nothing it could skip, and still restores.
    rs->forgetGLState();
    rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Blue);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 4);
    EXPECT_EQ(pixel(31, 31).b, 255);
}

TEST_F(StateCache, TextureParametersFollowTheTextureObject)
{
    auto point = [&](const TexturePtr& t) {
        rs->_setTexture(0, true, t);
        return sent([&] { rs->_setTextureUnitFiltering(0, FT_MAG, FO_POINT); });
    };
    EXPECT_GT(point(texA), 0u);
    EXPECT_GT(point(texB), 0u) << "another texture on the same unit has its own parameters";
    EXPECT_EQ(point(texA), 0u) << "the first one still has its filter";

    // A deleted texture's name may come back: what was known of it goes with it.
    const GLuint oldName = static_cast<GLTexture*>(texA.get())->getGLTextureName();
    rs->_setTexture(0, false, TexturePtr());
    texA->unload();
    texA->load();
    EXPECT_GT(point(texA), 0u) << "texture " << oldName << " came back as "
                               << static_cast<GLTexture*>(texA.get())->getGLTextureName();
    GLint mag = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(mag, GL_NEAREST);

    // Names do come back on some drivers (not on this one): a deleted name starts unknown,
    // its binding on the current context is 0, and another context's binding is unknown.
    GLStateCache& c = cache();
    GLuint name = 0;
    glGenTextures(1, &name);
    c.bindTexture(0, GL_TEXTURE_2D, name);
    c.texParameteri(0, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(sent([&] { c.texParameteri(0, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE); }), 0u);
    glDeleteTextures(1, &name);
    c.textureDeleted(name);
    glBindTexture(GL_TEXTURE_2D, name);  // the driver hands the same name out again, as a new object
    c.forget();
    c.bindTexture(0, GL_TEXTURE_2D, name);
    EXPECT_EQ(sent([&] { c.texParameteri(0, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE); }), 1u);
    c.bindTexture(0, GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    c.textureDeleted(name);
    EXPECT_EQ(sent([&] { c.bindTexture(0, GL_TEXTURE_2D, 0); }), 0u) << "deleting unbinds on the current context";
}

TEST_F(StateCache, EachContextHasItsOwnRecord)
{
    NameValuePairList params{{"border", "none"}};
    RenderWindow* second = e.root->createRenderWindow("second", 16, 16, false, &params);
    Viewport* secondVp = second->addViewport();
    Viewport* firstVp = win->getViewport(0);

    rs->_setViewport(firstVp);
    rs->_setDepthBufferFunction(CMPF_GREATER);
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_GREATER); }), 0u);

    rs->_setViewport(secondVp);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_GREATER); }), 1u) << "the other context has its own state";
    EXPECT_EQ(geti(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "blending was set on the first context only";
    rs->_setDepthBufferFunction(CMPF_LESS);

    // Back on the first context its record is selected again, not reset: it kept its state.
    rs->_setViewport(firstVp);
    EXPECT_EQ(geti(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_GREATER); }), 0u);
    EXPECT_EQ(sent([&] { rs->_setSceneBlending(SBF_ONE, SBF_ONE); }), 0u);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_LESS); }), 1u);

    // Forgetting affects the current context only.
    rs->forgetGLState();
    rs->_setViewport(secondVp);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_LESS); }), 0u);
    rs->_setViewport(firstVp);
    EXPECT_EQ(sent([&] { rs->_setDepthBufferFunction(CMPF_LESS); }), 1u);
    e.rs->destroyRenderWindow("second");
}

TEST_F(StateCache, TheCheckNamesTheStateGLDisagreesOn)
{
    rs->_setDepthBufferFunction(CMPF_LESS);
    rs->_setTexture(0, true, texA);
    rs->_setTextureUnitFiltering(0, FT_MAG, FO_POINT);

    const struct
    {
        const char* state;
        std::function<void()> behindTheBack, setter;
    } cases[] = {
        {"depth function", [] { glDepthFunc(GL_NEVER); }, [&] { rs->_setDepthBufferFunction(CMPF_LESS); }},
        {"GL_TEXTURE_MAG_FILTER", [] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR); },
         [&] { rs->_setTextureUnitFiltering(0, FT_MAG, FO_POINT); }},
        {"GL_BLEND", [] { glDisable(GL_BLEND); }, [&] { rs->_setSceneBlending(SBF_ONE, SBF_ONE); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        rs->_setTexture(0, true, texA);
        c.setter();  // known to the record
        c.behindTheBack();
        try
        {
            c.setter();
            ADD_FAILURE() << "no exception";
        }
        catch (const InternalErrorException& ex)
        {
            EXPECT_NE(ex.getFullDescription().find(c.state), String::npos) << ex.getFullDescription();
        }
        // The way out: forget, and the setter sends again.
        rs->forgetGLState();
        EXPECT_NO_THROW(c.setter());
    }
}

TEST_F(StateCache, CustomCapabilitiesBeyondTheUnitTablesAreRefused)
{
    // Capabilities given by the application may claim more units than the tables hold.
    RenderSystemCapabilities custom = *rs->getCapabilities();
    custom.setNumTextureUnits(20);
    texA.reset();
    texB.reset();
    rs->shutdown();
    rs->useCustomRenderSystemCapabilities(&custom);
    SetUp();
    ASSERT_EQ(rs->getCapabilities()->getNumTextureUnits(), 20);
    for (size_t unit : {16u, 17u, 19u})
    {
        SCOPED_TRACE(unit);
        rs->_setTexture(unit, true, texA);
        rs->_setTextureLayerAnisotropy(unit, 4);
        rs->_setTextureAddressingMode(unit, UVWAddressingMode{TAM_CLAMP, TAM_CLAMP, TAM_CLAMP});
        rs->_setTextureBorderColour(unit, ColourValue::Red);
        rs->_setTextureUnitFiltering(unit, FT_MIN, FO_POINT);
        rs->_setTextureMipmapBias(unit, 1.0f);
        EXPECT_EQ(rs->_getCurrentAnisotropy(unit), 1.0f);
        EXPECT_FALSE(rs->activateGLTextureUnit(unit));
    }
    EXPECT_EQ(geti(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(StateCache, AnisotropyBelowOneIsOne)
{
    rs->_setTexture(0, true, texA);
    rs->_setTextureLayerAnisotropy(0, 4);
    rs->_setTextureLayerAnisotropy(0, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL refuses anisotropy 0";
    GLfloat v = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(rs->_getCurrentAnisotropy(0), 1.0f);
}
