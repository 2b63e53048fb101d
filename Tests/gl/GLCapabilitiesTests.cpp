// Capabilities detected on the real driver at bring-up, custom capabilities,
// the render-to-texture choice, and the loader's entry points, with the driver
// seam standing in for drivers this machine lacks.

#include "VeskGLTestFixture.h"
#include "VeskDriverSeam.h"

#include "VeskException.h"
#include "core/VeskGLCapabilities.h"
#include "core/VeskGLEntryPoints.h"
#include "rtt/VeskGLFBORenderTexture.h"
#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLSupport.h"
#include "VeskRenderWindow.h"
#include "VeskTextureManager.h"

#include <algorithm>
#include <memory>

using namespace Vesk;
using VeskTest::DriverSeam;
using VeskTest::Engine;
using VeskTest::glRenderSystem;

namespace {

// GL_NO_ERROR is an untyped macro. Giving it the type glGetError() returns makes EXPECT_EQ compare
// two unsigned values instead of an unsigned with a signed one.
const GLenum kNoError = GL_NO_ERROR;

// Needs a current context, and a name that yields a single value since there is room for one
// GLint. A rejected name leaves v at 0 and raises a GL error, which a later glGetError() check
// reveals.
GLint integer(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

// The limit belongs to the program target, so the same name can give different values for vertex
// and fragment programs.
GLint programInteger(GLenum target, GLenum name)
{
    GLint v = 0;
    glGetProgramivARB(target, name, &v);
    return v;
}

// compare() clamps the range to the length of s, so a string shorter than the prefix compares
// unequal and needs no length check.
bool startsWith(const String& s, const String& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Keeps the log order, because the tests index into the result. The prefix includes the colon, so
// lines starting with "[GL] :" are left out.
std::vector<String> glLines(const VeskTest::LogCapture& log)
{
    std::vector<String> out;
    for (const String& l : log.texts())
        if (startsWith(l, "GL: "))
            out.push_back(l);
    return out;
}

// Two entries, not three: the last two literals join into one line of the log.
const char* const kCopyLines[] = {
    "GL: Using framebuffer copy for rendering to textures (worst)",
    "GL: Warning: RenderTexture size is restricted to size of framebuffer: render textures are drawn in the "
    "window's framebuffer and copied into their textures."};
const char kFBOLine[] = "GL: Using GL_EXT_framebuffer_object for rendering to textures (best)";
const char kPBufferLine[] = "GL: Using PBuffers for rendering to textures";
// The rest of this line depends on the formats the driver accepts, so the test matches the start
// alone.
const char kValidFBOTargetsPrefix[] = "[GL] : Valid FBO targets ";

}

// Expected values come from GLEW flags and direct GL queries wherever drivers may differ. The rows
// with a literal true or false are firm demands on the driver this test runs on.
TEST(MesaCapabilities, BringUpReportsWhatTheDriverOffers)
{
    Engine e("GLCapabilitiesTests.log");
    VeskTest::bringUp(e, VeskTest::GLBringUp());
    ASSERT_TRUE(glRenderSystem(e)->isGLInitialised());
    EXPECT_EQ(glGetError(), kNoError);
    const RenderSystemCapabilities& caps = *e.rs->getCapabilities();
    // Compares addresses: without custom capabilities, the set in use is the very object that
    // describes the driver.
    ASSERT_EQ(&caps, e.rs->getRealCapabilities());

    // What this driver has; if Mesa ever drops one of these the rows below say which.
    ASSERT_TRUE(GLEW_VERSION_2_0 && GLEW_EXT_framebuffer_object && GLEW_ARB_vertex_program &&
                GLEW_ARB_fragment_program);

    // GLEW flags have their values only after bring-up, so the table is built here and not as a
    // static. A further capability check needs just another row.
    struct Row
    {
        const char* what;
        bool got;
        bool expect;
    } const rows[] = {
        {"arbvp1", caps.isShaderProfileSupported("arbvp1"), true},
        {"arbfp1", caps.isShaderProfileSupported("arbfp1"), true},
        {"glsl", caps.isShaderProfileSupported("glsl"), true},
        {"ps_1_4", caps.isShaderProfileSupported("ps_1_4"), GLEW_ATI_fragment_shader != 0},
        {"ps_1_1", caps.isShaderProfileSupported("ps_1_1"), GLEW_ATI_fragment_shader != 0},
        {"fp20", caps.isShaderProfileSupported("fp20"), false},
        {"vp40", caps.isShaderProfileSupported("vp40"), false},
        {"nvgp4", caps.isShaderProfileSupported("nvgp4"), false},
        {"frame buffer objects", caps.hasCapability(CAP_FBO), true},
        {"multiple render targets", caps.hasCapability(CAP_MRT), true},
        {"render to texture", caps.hasCapability(CAP_HWRENDER_TO_TEXTURE), true},
        {"ARB draw buffers variant", caps.hasCapability(CAP_FBO_ARB), false},
        {"ATI draw buffers variant", caps.hasCapability(CAP_FBO_ATI), false},
        {"PBuffers", caps.hasCapability(CAP_PBUFFER), glRenderSystem(e)->getGLSupport()->supportsPBuffers()},
        {"two-sided stencil", caps.hasCapability(CAP_TWO_SIDED_STENCIL), true},
        {"occlusion queries", caps.hasCapability(CAP_HWOCCLUSION), true},
        {"core-only occlusion queries", caps.hasCapability(CAP_GL1_5_NOHWOCCLUSION), !GLEW_ARB_occlusion_query},
        {"vertex buffer objects", caps.hasCapability(CAP_VBO), true},
        {"core-only buffer objects", caps.hasCapability(CAP_GL1_5_NOVBO), !GLEW_ARB_vertex_buffer_object},
        {"floating-point textures", caps.hasCapability(CAP_TEXTURE_FLOAT), true},
        {"DXT", caps.hasCapability(CAP_TEXTURE_COMPRESSION_DXT), true},
        {"anisotropy", caps.hasCapability(CAP_ANISOTROPY), true},
        {"automatic mipmaps", caps.hasCapability(CAP_AUTOMIPMAP), true},
        {"vertex texture fetch", caps.hasCapability(CAP_VERTEX_TEXTURE_FETCH), true},
        {"geometry programs", caps.hasCapability(CAP_GEOMETRY_PROGRAM),
         GLEW_EXT_geometry_shader4 || GLEW_VERSION_3_2},
        {"render to vertex buffer", caps.hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER),
         GLEW_NV_transform_feedback || GLEW_VERSION_3_0 || GLEW_EXT_transform_feedback},
        {"alpha to coverage", caps.hasCapability(CAP_ALPHA_TO_COVERAGE), true},
        {"hardware stencil", caps.hasCapability(CAP_HWSTENCIL), integer(GL_STENCIL_BITS) != 0},
        {"GL word relevant", caps.isCategoryRelevant(CAPS_CATEGORY_GL), true},
    };
    // EXPECT rather than ASSERT, so one run lists every row that disagrees, named by its text.
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.expect) << r.what;

    // The driver's image units win over its fixed-function ones, up to the 16 the render system tracks.
    const GLint units = std::min<GLint>(kMaxTextureUnits, std::max(integer(GL_MAX_TEXTURE_UNITS),
                                                                   integer(GL_MAX_TEXTURE_IMAGE_UNITS_ARB)));
    // For example, 8 fixed-function units and 32 image units give min(16, max(8, 32)) = 16.
    EXPECT_EQ(caps.getNumTextureUnits(), units);
    // A fixed-function unit needs a texture coordinate set of its own, so 16 units with 8
    // coordinate sets leave 8.
    EXPECT_EQ(glRenderSystem(e)->getFixedFunctionTextureUnits(), std::min(units, integer(GL_MAX_TEXTURE_COORDS_ARB)));
    // The count is capped at 8 targets: a driver with 16 draw buffers is still reported as 8.
    EXPECT_EQ(caps.getNumMultiRenderTargets(), std::min(integer(GL_MAX_DRAW_BUFFERS_ARB), 8));
    EXPECT_EQ(caps.getStencilBufferBitDepth(), integer(GL_STENCIL_BITS));
    EXPECT_EQ(caps.getVertexProgramConstantFloatCount(),
              programInteger(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB));
    EXPECT_EQ(caps.getFragmentProgramConstantFloatCount(),
              programInteger(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB));
    EXPECT_EQ(caps.getNumVertexTextureUnits(), integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB));
    EXPECT_TRUE(caps.getVertexTextureUnitsShared());
    // Read as a float because an integer query would round a fractional limit and the comparison
    // is exact.
    GLfloat pointSize = 0;
    glGetFloatv(GL_POINT_SIZE_MAX, &pointSize);
    EXPECT_EQ(caps.getMaxPointSize(), pointSize);
    // The expectation goes through the same detectGPUVendor(), so this proves that the driver's
    // vendor string was used, not that its classification is right.
    EXPECT_EQ(caps.getVendor(), detectGPUVendor(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));
    EXPECT_EQ(caps.getDriverVersion().major, e.rs->getDriverVersion().major);
    // An error flag stays set until it is read, so this one check covers the queries above. A
    // rejected one would have compared a meaningless 0.
    EXPECT_EQ(glGetError(), kNoError) << "the test's own queries";

    // The choices, then the capabilities, then why each path was taken.
    const int glsl = e.log->indexOf("GLSL support detected");
    const int fbo = e.log->indexOf(kFBOLine);
    const int logged = e.log->indexOf("RenderSystem capabilities");
    const int buffers = e.log->indexOf("GL: Hardware buffers: GL buffer objects");
    const int rtt = e.log->indexOf("GL: Render to texture: frame buffer objects, up to " +
                                   std::to_string(caps.getNumMultiRenderTargets()) + " targets");
    // Searched by prefix, stopping at the first match. It stays -1 if there is none, which then
    // fails the comparison with fbo below.
    int probed = -1;
    for (size_t i = 0; i < e.log->texts().size() && probed < 0; ++i)
        if (startsWith(e.log->texts()[i], kValidFBOTargetsPrefix))
            probed = static_cast<int>(i);
    // The GLSL factory comes before the render-to-texture manager.
    EXPECT_GE(glsl, 0);
    // An absent line has index -1. Since glsl must be at least 0, the chain of strict comparisons
    // checks presence as well as order.
    EXPECT_GT(fbo, glsl);
    EXPECT_GT(probed, fbo) << "the frame buffer object manager probes the formats after saying it is used";
    EXPECT_GT(logged, probed);
    EXPECT_GT(buffers, logged);
    EXPECT_GT(rtt, buffers);
    EXPECT_TRUE(e.log->contains(" * Frame buffer objects: yes"));
    std::vector<String> lines = glLines(*e.log);
    // The four are the render-to-texture choice, the hardware buffers, the render-to-texture
    // summary and the program syntaxes. A fatal check, because lines[3] is read below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kFBOLine);
    // Only the start is compared, since a driver may offer further syntaxes after these three.
    EXPECT_TRUE(startsWith(lines[3], "GL: Program syntaxes: arbfp1 arbvp1 glsl")) << lines[3];
    // Looks at the manager really installed, so a correct log line with the wrong manager behind
    // it still fails.
    EXPECT_NE(dynamic_cast<GLFBOManager*>(glRenderSystem(e)->_getRTTManager()), nullptr);
    EXPECT_EQ(e.log->indexOf(kCopyLines[0]), -1);
}

// The custom set offers GLSL and frame buffer objects, so bring-up would have something to create.
// The foreign render system name is what must stop it, and the checks after the catch look for
// traces of a half-finished start.
TEST(CustomCapabilities, OfAnotherRenderSystemAreRefusedBeforeAnythingIsCreated)
{
    // Declared before the engine so that it is destroyed after it: the render system keeps the
    // pointer, as the last check shows.
    RenderSystemCapabilities other;
    other.setRenderSystemName("Direct3D9 Rendering Subsystem");
    other.addShaderProfile("glsl");
    other.setCapability(CAP_FBO);
    other.setCapability(CAP_HWRENDER_TO_TEXTURE);
    Engine e("GLCapabilitiesTests-custom.log");
    e.rs->useCustomRenderSystemCapabilities(&other);
    // No window is created here, so there is no context yet and the refusal is expected from
    // createRenderWindow() below.
    e.root->initialise(false);
    try
    {
        e.root->createRenderWindow("main", 32, 32, false);
        // FAIL() also returns from the test. An exception of another type passes the catch and is
        // reported by the test framework.
        FAIL() << "no exception";
    }
    catch (const InvalidParametersException& ex)
    {
        EXPECT_EQ(ex.getNumber(), 2);
        EXPECT_EQ(ex.getSource(), "GLRenderSystem::initialiseFromRenderSystemCapabilities");
        EXPECT_EQ(ex.getDescription(),
                  "Trying to initialize GLRenderSystem from RenderSystemCapabilities that do not support OpenGL");
    }
    EXPECT_FALSE(glRenderSystem(e)->isGLInitialised());
    EXPECT_EQ(TextureManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(glRenderSystem(e)->getFixedFunctionTextureUnits(), 0);
    EXPECT_EQ(e.log->indexOf("GLSL support detected"), -1);
    EXPECT_EQ(e.log->indexOf("RenderSystem capabilities"), -1);
    EXPECT_TRUE(glLines(*e.log).empty());
    // Detection runs before the refusal, so the driver's own description exists although the
    // custom set remains the one in use.
    ASSERT_NE(e.rs->getRealCapabilities(), nullptr) << "the driver was still described";
    EXPECT_EQ(e.rs->getCapabilities(), &other);
}

namespace {

/// Brings GL up once for the driver's capabilities, then again with a changed copy as custom capabilities.
class RTTChoiceAtBringUp : public ::testing::Test
{
protected:
    RenderSystemCapabilities mCustom;  // outlives the engine, which keeps pointing at it
    Engine e{"GLCapabilitiesTests-rtt.log"};

    // Callers must shut down and pass 0 to useCustomRenderSystemCapabilities() before calling this
    // again; otherwise the probe would start from the previous custom set and not from the driver.
    // The fatal check at the end returns from this helper alone, so the calling test carries on.
    template <typename Change>
    void bringUpWith(const char* mode, Change change)
    {
        e.rs->_initialise(false, "x");
        e.rs->_createRenderWindow("probe", 32, 32, false);
        // A copy by value: change() must not touch the render system's own description, which the
        // tests later compare with mCustom.
        mCustom = *e.rs->getCapabilities();
        change(mCustom);
        e.rs->shutdown();
        // Must come before the second window, because creating the window is what applies the
        // capabilities.
        e.rs->useCustomRenderSystemCapabilities(&mCustom);
        e.rs->setConfigOption("RTT Preferred Mode", mode);
        // Drops the probe's lines, so the log that the tests read holds the second bring-up alone.
        e.log->clear();
        e.rs->_initialise(false, "x");
        e.rs->_createRenderWindow("main", 32, 32, false);
        ASSERT_TRUE(glRenderSystem(e)->isGLInitialised());
    }
};

}

// Each row starts from the driver's capabilities, alters at most two of them, and checks the
// logged choice and the number of render targets left in the custom set.
TEST_F(RTTChoiceAtBringUp, PreferredModesAndTheirFallbacks)
{
    struct Case
    {
        const char* mode;
        Capabilities unset;  // 0: nothing
        Capabilities set;
        std::vector<String> expect;  // the choice lines, before the capabilities are logged
        // True where the target count survives bring-up, which is the frame buffer object case;
        // the other paths reduce it to 1.
        bool keepsTargets;
    };
    const Capabilities none = static_cast<Capabilities>(0);
    const std::vector<String> copy(std::begin(kCopyLines), std::end(kCopyLines));
    // The complete fallback is three lines: this warning, then the two lines a plain copy choice
    // logs.
    std::vector<String> fellBack{"GL: Warning: capabilities offer frame buffer objects or PBuffers but not render "
                                 "to texture; falling back to framebuffer copy"};
    fellBack.insert(fellBack.end(), copy.begin(), copy.end());
    // The PBuffer rows set or clear CAP_PBUFFER themselves, so their results don't hang on the
    // driver. In the fifth row FBO is preferred but absent, so PBuffers are taken. In the last,
    // CAP_FBO remains but render to texture is gone, which gives the warning and then the copy.
    // Asking for Copy directly gives no warning.
    const Case cases[] = {
        {"FBO", none, none, {kFBOLine}, true},
        {"Copy", none, none, copy, false},
        {"PBuffer", none, CAP_PBUFFER, {kPBufferLine}, false},
        {"PBuffer", CAP_PBUFFER, none, copy, false},
        {"FBO", CAP_FBO, CAP_PBUFFER, {kPBufferLine}, false},
        {"FBO", CAP_HWRENDER_TO_TEXTURE, none, fellBack, false},
    };
    for (const Case& c : cases)
    {
        // Names the row in failure messages, since the checks below are shared by the whole table.
        SCOPED_TRACE(String(c.mode) + " unset " + std::to_string(c.unset) + " set " + std::to_string(c.set));
        bringUpWith(c.mode, [&](RenderSystemCapabilities& caps) {
            if (c.unset)
                caps.unsetCapability(c.unset);
            if (c.set)
                caps.setCapability(c.set);
        });
        // Still the driver's number, even with custom capabilities in use. It must exceed 1, or a
        // count reduced to 1 could not be told from an untouched one.
        const ushort detected = e.rs->getRealCapabilities()->getNumMultiRenderTargets();
        ASSERT_GT(detected, 1) << "the driver has several draw buffers";
        // Bring-up writes to the caller's object: with 8 targets detected, mCustom keeps 8 under
        // frame buffer objects and drops to 1 otherwise.
        EXPECT_EQ(mCustom.getNumMultiRenderTargets(), c.keepsTargets ? detected : 1);
        std::vector<String> lines = glLines(*e.log);
        // Guards the resize() below, which cuts off the later summary lines but would pad a short
        // list with empty strings.
        ASSERT_GE(lines.size(), c.expect.size());
        lines.resize(c.expect.size());
        EXPECT_EQ(lines, c.expect);
        EXPECT_EQ(glGetError(), kNoError);
        // Detaching the custom set lets the next row's probe describe the driver again.
        e.rs->shutdown();
        e.rs->useCustomRenderSystemCapabilities(0);
    }
}

// Compares the loader's function pointers before and after bring-up with altered capabilities.
// They are cast to void* because the types of the pointers compared may differ.
TEST_F(RTTChoiceAtBringUp, CoreOnlyMarksAndDrawBufferVariantsRedirectEntryPoints)
{
    // An unchanged copy gives the baseline. If two names already shared a pointer here, the
    // equalities below would hold without redirection, hence the fatal checks.
    bringUpWith("FBO", [](RenderSystemCapabilities&) {});
    // The driver's ARB names are entry points of their own: redirection is visible.
    ASSERT_NE(reinterpret_cast<void*>(__glewBindBufferARB), reinterpret_cast<void*>(__glewBindBuffer));
    ASSERT_NE(reinterpret_cast<void*>(__glewBeginQueryARB), reinterpret_cast<void*>(__glewBeginQuery));
    ASSERT_NE(reinterpret_cast<void*>(__glewDrawBuffers), reinterpret_cast<void*>(__glewDrawBuffersARB));
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(0);

    bringUpWith("FBO", [](RenderSystemCapabilities& caps) {
        caps.setCapability(CAP_GL1_5_NOVBO);
        caps.setCapability(CAP_GL1_5_NOHWOCCLUSION);
        caps.setCapability(CAP_FBO_ARB);
    });
    // Two names stand for each group here. The DriverSeamOnMesa tests call the complete sets.
    EXPECT_EQ(reinterpret_cast<void*>(__glewBindBufferARB), reinterpret_cast<void*>(__glewBindBuffer));
    EXPECT_EQ(reinterpret_cast<void*>(__glewUnmapBufferARB), reinterpret_cast<void*>(__glewUnmapBuffer));
    EXPECT_EQ(reinterpret_cast<void*>(__glewBeginQueryARB), reinterpret_cast<void*>(__glewBeginQuery));
    EXPECT_EQ(reinterpret_cast<void*>(__glewIsQueryARB), reinterpret_cast<void*>(__glewIsQuery));
    // This goes the other way from the buffers and queries: the core name takes the extension's
    // function, whereas above the ARB names take the core ones.
    EXPECT_EQ(reinterpret_cast<void*>(__glewDrawBuffers), reinterpret_cast<void*>(__glewDrawBuffersARB));
    EXPECT_TRUE(e.log->contains("GL: Hardware buffers: GL buffer objects (GL 1.5 core entry points)"));
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(0);

    // ATI's variant, and none of it when a preference keeps frame buffer objects out.
    bringUpWith("FBO", [](RenderSystemCapabilities& caps) { caps.setCapability(CAP_FBO_ATI); });
    EXPECT_EQ(reinterpret_cast<void*>(__glewDrawBuffers), reinterpret_cast<void*>(__glewDrawBuffersATI));
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(0);
    bringUpWith("Copy", [](RenderSystemCapabilities& caps) { caps.setCapability(CAP_FBO_ARB); });
    EXPECT_NE(reinterpret_cast<void*>(__glewDrawBuffers), reinterpret_cast<void*>(__glewDrawBuffersARB));
}

// Runs the same unit count with and without fragment programs, since that capability decides
// whether coordinate sets limit the fixed-function units.
TEST_F(RTTChoiceAtBringUp, FixedFunctionUnitsStopAtTheCoordinateSets)
{
    bringUpWith("FBO", [](RenderSystemCapabilities& caps) {
        // Chosen to exceed the driver's coordinate sets, so that the limit shows: with 8 sets, 64
        // must come out as 8.
        caps.setNumTextureUnits(64);
        caps.setCapability(CAP_FRAGMENT_PROGRAM);
    });
    EXPECT_EQ(glRenderSystem(e)->getFixedFunctionTextureUnits(), integer(GL_MAX_TEXTURE_COORDS_ARB));
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(0);
    bringUpWith("FBO", [](RenderSystemCapabilities& caps) {
        caps.setNumTextureUnits(64);
        caps.unsetCapability(CAP_FRAGMENT_PROGRAM);
    });
    // The 64 comes through whole, so neither the coordinate sets nor the 16 units used in driver
    // detection limit a custom count here.
    EXPECT_EQ(glRenderSystem(e)->getFixedFunctionTextureUnits(), 64) << "without fragment programs every unit counts";
}

namespace {

// Brings up a real window for each test, which then overrides loader flags or pointers and runs
// detection or GL calls again on the live context.
class DriverSeamOnMesa : public VeskTest::GLTest
{
protected:
    DriverSeamOnMesa()
        : GLTest("GLCapabilitiesTests-seam.log", VeskTest::GLBringUp().window("main", 32, 32).noErrorCheckAtEnd())
    {
    }

    // The caller owns the returned object. Detection reads the loader flags at the time of the
    // call, so a seam must be in place before it.
    std::unique_ptr<RenderSystemCapabilities> detectNow() const
    {
        return std::unique_ptr<RenderSystemCapabilities>(glRenderSystem(e)->createRenderSystemCapabilities());
    }
};

}

// Detects twice: once with three flags taken away, and once after the seam has gone.
TEST_F(DriverSeamOnMesa, OlderDriverWithoutFrameBufferObjectsOrTheBufferExtension)
{
    {
        // Lives in its own block because its destructor restores the flags, and the checks after
        // the block depend on that.
        DriverSeam seam;
        seam.disable(__GLEW_VERSION_2_0);
        seam.disable(__GLEW_EXT_framebuffer_object);
        seam.disable(__GLEW_ARB_vertex_buffer_object);
        std::unique_ptr<RenderSystemCapabilities> caps = detectNow();
        EXPECT_EQ(glGetError(), kNoError) << "no query beyond what the flags allow";
        EXPECT_FALSE(caps->hasCapability(CAP_FBO));
        EXPECT_FALSE(caps->hasCapability(CAP_MRT));
        EXPECT_EQ(caps->getNumMultiRenderTargets(), 1);
        EXPECT_TRUE(caps->hasCapability(CAP_VBO));
        // Buffer objects have been core since GL 1.5, whose flag was left alone. They are
        // therefore still found, but marked as reachable through the core names alone.
        EXPECT_TRUE(caps->hasCapability(CAP_GL1_5_NOVBO));
        EXPECT_FALSE(caps->hasCapability(CAP_ADVANCED_BLEND_OPERATIONS));
        // Without 2.0, this feature and the next two rest on their extensions, so the expectations
        // follow the driver's flags. GLSL needs all four of its extensions.
        EXPECT_EQ(caps->hasCapability(CAP_TWO_SIDED_STENCIL), GLEW_EXT_stencil_two_side != 0);
        EXPECT_EQ(caps->hasCapability(CAP_POINT_SPRITES), GLEW_ARB_point_sprite != 0);
        EXPECT_EQ(caps->isShaderProfileSupported("glsl"), GLEW_ARB_shading_language_100 && GLEW_ARB_shader_objects &&
                                                              GLEW_ARB_fragment_shader && GLEW_ARB_vertex_shader);
        const bool pbuffers = glRenderSystem(e)->getGLSupport()->supportsPBuffers();
        EXPECT_EQ(caps->hasCapability(CAP_HWRENDER_TO_TEXTURE), pbuffers);
        // With frame buffer objects gone, PBuffers come next and the copy is the last resort.
        EXPECT_EQ(chooseRTTStrategy(0, *caps).strategy, pbuffers ? GLRTT_PBUFFER : GLRTT_COPY);
    }
    // Restored: the same detection sees the driver as it is.
    EXPECT_TRUE(GLEW_VERSION_2_0);
    std::unique_ptr<RenderSystemCapabilities> caps = detectNow();
    EXPECT_TRUE(caps->hasCapability(CAP_FBO));
    EXPECT_FALSE(caps->hasCapability(CAP_GL1_5_NOVBO));
}

// First overrides flags to reach vendor-specific paths, then edits the gathered facts directly for
// what a flag cannot express.
TEST_F(DriverSeamOnMesa, NVIDIAPathsAndVendorStringsThroughTheFacts)
{
    DriverSeam seam;
    // Raising a flag opens a path in detection but supplies no entry points. The error check after
    // detection shows that the queries made on these paths were accepted.
    seam.enable(__GLEW_NV_register_combiners2);
    seam.enable(__GLEW_NV_texture_shader);
    seam.enable(__GLEW_NV_transform_feedback);
    seam.enable(__GLEW_EXT_geometry_shader4);
    seam.enable(__GLEW_NV_vertex_program3);
    std::unique_ptr<RenderSystemCapabilities> caps = detectNow();
    EXPECT_EQ(glGetError(), kNoError);
    for (const char* p : {"fp20", "vp40", "nvgp4", "gpu_gp", "gp4gp", "arbvp1"})
        EXPECT_TRUE(caps->isShaderProfileSupported(p)) << p;
    EXPECT_TRUE(caps->hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER));
    EXPECT_TRUE(caps->hasCapability(CAP_GEOMETRY_PROGRAM));
    // The geometry limits come from the real driver (the core names share the values).
    EXPECT_EQ(caps->getGeometryProgramConstantFloatCount(), integer(GL_MAX_GEOMETRY_UNIFORM_COMPONENTS_EXT));
    EXPECT_EQ(caps->getGeometryProgramNumOutputVertices(), integer(GL_MAX_GEOMETRY_OUTPUT_VERTICES_EXT));
    EXPECT_GT(caps->getGeometryProgramNumOutputVertices(), 0);

    // Strings are no loader globals: they travel in the facts.
    GLDriverFacts facts = gatherGLDriverFacts(*glRenderSystem(e)->getGLSupport());
    EXPECT_TRUE(facts.NV_texture_shader) << "the gatherer reads the overridden flags";
    // Each pair holds a vendor string and whether automatic mipmaps are expected: they are
    // withheld for Intel and SiS although the other facts stay the same.
    for (auto v : {std::make_pair("Intel", false), std::make_pair("SiS", false),
                   std::make_pair("NVIDIA Corporation", true), std::make_pair("ATI Technologies Inc.", true)})
    {
        facts.vendor = v.first;
        // A new object for each vendor, so that a capability set in one round can't carry over
        // into the next.
        RenderSystemCapabilities c;
        fillGLCapabilities(facts, c);
        EXPECT_EQ(c.hasCapability(CAP_AUTOMIPMAP), v.second) << v.first;
        EXPECT_EQ(c.getVendor(), detectGPUVendor(v.first));
    }
    // The other facts stay as the loop left them, with its last vendor, so this one answer decides
    // the result.
    facts.hasVertexShaderName = false;
    RenderSystemCapabilities c;
    fillGLCapabilities(facts, c);
    EXPECT_FALSE(c.hasCapability(CAP_VERTEX_TEXTURE_FETCH)) << "checkExtension answers come from the facts too";
}

// Sends one buffer through its whole life by the ARB names alone, so that each redirected pointer
// is called at least once.
TEST_F(DriverSeamOnMesa, ARBBufferNamesWorkAfterRedirectionToCore)
{
    const auto originalBind = __glewBindBufferARB;
    {
        DriverSeam seam;
        // With the ARB pointers null, a name that redirection missed can't quietly reach the
        // driver's own function. Setting them through the seam before redirecting also lets it
        // restore the driver's pointers and not the core ones.
        seam.set(__glewBindBufferARB, nullptr);
        seam.set(__glewBufferDataARB, nullptr);
        seam.set(__glewBufferSubDataARB, nullptr);
        seam.set(__glewDeleteBuffersARB, nullptr);
        seam.set(__glewGenBuffersARB, nullptr);
        seam.set(__glewGetBufferParameterivARB, nullptr);
        seam.set(__glewGetBufferPointervARB, nullptr);
        seam.set(__glewGetBufferSubDataARB, nullptr);
        seam.set(__glewIsBufferARB, nullptr);
        seam.set(__glewMapBufferARB, nullptr);
        seam.set(__glewUnmapBufferARB, nullptr);
        useCoreBufferObjectEntryPoints();

        const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        GLuint buffer = 0;
        glGenBuffersARB(1, &buffer);
        ASSERT_NE(buffer, 0u);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
        // A generated name becomes a buffer object when first bound, so this check must follow the
        // bind.
        EXPECT_TRUE(glIsBufferARB(buffer));
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof(data), data, GL_STATIC_DRAW_ARB);
        const unsigned char patch[2] = {42, 43};
        // Overwrites two bytes from offset 2, turning 3 and 4 into 42 and 43 and leaving the other
        // six alone.
        glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 2, sizeof(patch), patch);
        unsigned char back[8] = {0};
        // Read back before mapping, because GL refuses this call while the buffer is mapped.
        glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, sizeof(back), back);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the vectors.
        EXPECT_EQ((std::vector<int>(back, back + 8)), (std::vector<int>{1, 2, 42, 43, 5, 6, 7, 8}));
        GLint size = 0;
        glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
        EXPECT_EQ(size, 8);
        void* mapped = glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
        ASSERT_NE(mapped, nullptr);
        void* pointer = 0;
        glGetBufferPointervARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_MAP_POINTER_ARB, &pointer);
        EXPECT_EQ(pointer, mapped);
        // The last byte lies outside the patched range, so it still holds its first value, 8.
        EXPECT_EQ(static_cast<unsigned char*>(mapped)[7], 8);
        // GL returns false here if the contents were lost while mapped, so the result says more
        // than that the call was made.
        EXPECT_TRUE(glUnmapBufferARB(GL_ARRAY_BUFFER_ARB));
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glDeleteBuffersARB(1, &buffer);
        EXPECT_FALSE(glIsBufferARB(buffer));
        EXPECT_EQ(glGetError(), kNoError);
    }
    EXPECT_EQ(__glewBindBufferARB, originalBind) << "the seam puts the driver's entry point back";
}

// The query counterpart of the buffer test: the eight ARB names are set to null, redirected, and
// then each called at least once.
TEST_F(DriverSeamOnMesa, ARBQueryNamesWorkAfterRedirectionToCore)
{
    // Lives until the end of the test body, so the driver's pointers are back before the fixture
    // tears the engine down.
    DriverSeam seam;
    seam.set(__glewBeginQueryARB, nullptr);
    seam.set(__glewDeleteQueriesARB, nullptr);
    seam.set(__glewEndQueryARB, nullptr);
    seam.set(__glewGenQueriesARB, nullptr);
    seam.set(__glewGetQueryObjectivARB, nullptr);
    seam.set(__glewGetQueryObjectuivARB, nullptr);
    seam.set(__glewGetQueryivARB, nullptr);
    seam.set(__glewIsQueryARB, nullptr);
    useCoreOcclusionQueryEntryPoints();

    GLuint query = 0;
    glGenQueriesARB(1, &query);
    glBeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
    GLint current = 0;
    // Must be asked between begin and end: outside that span no query is active and GL reports 0.
    glGetQueryivARB(GL_SAMPLES_PASSED_ARB, GL_CURRENT_QUERY_ARB, &current);
    EXPECT_EQ(static_cast<GLuint>(current), query);
    glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    EXPECT_TRUE(glIsQueryARB(query));
    // Starts at a value that can't be the right answer, so a call that writes nothing is not
    // mistaken for a count of 0.
    GLuint samples = 99;
    // Waits until the result is ready, which is why the availability check below can expect
    // GL_TRUE without polling.
    glGetQueryObjectuivARB(query, GL_QUERY_RESULT_ARB, &samples);
    EXPECT_EQ(samples, 0u) << "nothing drawn";
    GLint available = 0;
    glGetQueryObjectivARB(query, GL_QUERY_RESULT_AVAILABLE_ARB, &available);
    EXPECT_EQ(available, GL_TRUE);
    glDeleteQueriesARB(1, &query);
    EXPECT_EQ(glGetError(), kNoError);
}
