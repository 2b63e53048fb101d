// Rendering into textures on the real driver with the two strategies that need no frame
// buffer objects: framebuffer copies (with the FBO flags and entry points taken away
// through the seam) into 2D textures, cube faces and 3D slices; PBuffers shared per
// channel type, growing to the largest texture, with contexts sharing objects; and
// which strategy each preferred mode leads to at bring-up.

// Before the GL headers, whose X11 macros clash with its names.
#include "VeskTestMedia.h"
#include "VeskTestSupport.h"

#include "VeskDriverSeam.h"
#include "VeskGLTestFixture.h"
#include "VeskTestPictures.h"
#include "VeskException.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "rtt/VeskGLPBRenderTexture.h"
#include "platform/VeskGLPBuffer.h"
#include "core/VeskGLRenderSystem.h"
#include "textures/VeskGLTexture.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <set>
#include <sstream>

using namespace Vesk;
using namespace VeskTest;

namespace {

// Typed as GLenum so that EXPECT_EQ compares it with glGetError's result without mixing signed and
// unsigned.
const GLenum kNoError = GL_NO_ERROR;

// A global, because GL entry points are plain function pointers and cannot carry a fixture with
// them.
int gFramebufferCalls = 0;
// The signature and GLAPIENTRY have to match the entry points it replaces; one function serves
// both the EXT and the core name. It binds nothing and only counts.
void GLAPIENTRY noBindFramebuffer(GLenum, GLuint) { ++gFramebufferCalls; }
// Writes no names into the caller's array, so a caller would go on with whatever the array held;
// the count is what gives such a call away.
void GLAPIENTRY noGenFramebuffers(GLsizei, GLuint*) { ++gFramebufferCalls; }

// Fixture whose tests bring GL up themselves, because the strategy is an option read at bring-up.
// A test usually calls bringUp(mode), makes render targets, paints them, goes back to the window
// and reads the texture with readLevel. The last switch matters: with the copying strategy the
// texture has no picture before its target is left.
class RenderTextures : public GLTest
{
protected:
    RenderTextures()
        : GLTest("GLRenderTextureTests.log",
                 GLBringUp().broughtUpByTheTest().noErrorCheckAtEnd().removingTexturesAtEnd())
    {
    }

    DriverSeam seam;

    // Sets the option and the window size before the fixture's own bring-up, which takes them from
    // how. The assertion returns from this helper only; the calling test goes on.
    void bringUp(const char* mode, unsigned int w = 96, unsigned int h = 96)
    {
        how.options = {{"RTT Preferred Mode", mode}};
        how.window("main", w, h);
        GLTest::bringUp();
        ASSERT_NE(glrs()->_getRTTManager(), nullptr);
    }
    /// The copying strategy on a driver without frame buffer objects: none may be touched.
    void withoutFrameBufferObjects()
    {
        // Call this after bringUp: GLEW fills in its flags and entry points when it is initialised
        // and would overwrite these replacements.
        seam.disable(__GLEW_EXT_framebuffer_object);
        seam.disable(__GLEW_ARB_framebuffer_object);
        seam.set(__glewBindFramebufferEXT, &noBindFramebuffer);
        seam.set(__glewBindFramebuffer, &noBindFramebuffer);
        seam.set(__glewGenFramebuffersEXT, &noGenFramebuffers);
        seam.set(__glewGenFramebuffers, &noGenFramebuffers);
        gFramebufferCalls = 0;
    }
    // The fixture is torn down while the counting functions are still in place, so a frame buffer
    // call made during clean-up is counted too. The driver's entry points come back only
    // afterwards.
    void TearDown() override
    {
        GLTest::TearDown();
        EXPECT_EQ(gFramebufferCalls, 0) << "no frame buffer object was used";
        seam.restore();
    }

    // The depth d matters for 3D textures; the other types here pass 1. The usage flag is what
    // gives the texture's buffers their render targets.
    TexturePtr renderTarget(const String& name, TextureType type, uint w, uint h, uint d,
                            PixelFormat f = PF_A8R8G8B8)
    {
        return TextureManager::getSingleton().createManual(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                           type, w, h, d, 0, f, TU_RENDERTARGET);
    }
    GLuint glName(const TexturePtr& t) { return std::static_pointer_cast<GLTexture>(t)->getGLTextureName(); }
    /// Leaves the render texture: this is when its picture lands in the texture.
    void backToWindow() { e.rs->_setRenderTarget(win); }
    // Stays null when the target offers no context of its own, which the tests read as drawing in
    // the window's context.
    GLContext* contextOf(RenderTarget* rt)
    {
        GLContext* c = 0;
        rt->getCustomAttribute("GLCONTEXT", &c);
        return c;
    }
};

}

// Covers a wide, a tall and a square texture, the last as large as the 96 x 96 window; none is
// larger, as the pictures are drawn in the window's framebuffer. Each is read before and after its
// target is left, to show when the copy happens.
TEST_F(RenderTextures, CopyingInto2DTexturesWithoutFrameBufferObjects)
{
    bringUp("Copy");
    withoutFrameBufferObjects();
    struct Case
    {
        uint w, h;
        ColourValue background, corner;
    };
    const Case cases[] = {{64, 32, kRed, kGreen}, {32, 64, kBlue, kYellow}, {96, 96, kWhite, kMagenta}};
    for (const Case& c : cases)
    {
        TexturePtr t = renderTarget("copy2d", TEX_TYPE_2D, c.w, c.h, 1);
        RenderTexture* rt = t->getBuffer(0, 0)->getRenderTarget();
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(contextOf(rt), nullptr) << "drawn in the window's context";
        paint(rt, c.background, c.corner);
        // Read while the render texture is still the current target, so this is what the texture
        // holds before the copy.
        std::vector<uint32> before = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), c.w, c.h, 1);
        backToWindow();
        std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), c.w, c.h, 1);
        // An empty string means the picture matched; otherwise it says what was wrong, and the
        // pixels are kept for a look.
        String wrong = checkPicture(px.data(), c.w, c.h, argb(c.background), argb(c.corner));
        EXPECT_EQ(wrong, "") << c.w << " x " << c.h;
        if (!wrong.empty())
            keepPicture("copy2d-" + std::to_string(c.w) + "x" + std::to_string(c.h), px, c.w, c.h);
        EXPECT_NE(before, px) << "copied on leaving the target, not before";
        EXPECT_EQ(glGetError(), kNoError);
        // Frees the name, which the next case uses again.
        TextureManager::getSingleton().remove(t);
    }
}

TEST_F(RenderTextures, CopyingIntoCubeFacesAnd3DSlices)
{
    bringUp("Copy");
    withoutFrameBufferObjects();
    // Face f is painted with colours[f] and a corner of colours[5 - f]. As 5 is odd the two never
    // coincide, so a swapped face or a picture upside down shows up.
    const ColourValue colours[6] = {kRed, kGreen, kBlue, kYellow, kCyan, kMagenta};

    TexturePtr cube = renderTarget("cube", TEX_TYPE_CUBE_MAP, 32, 32, 1);
    // Painting the next face leaves the previous one, which is when that one is copied; the last
    // face has no successor and needs backToWindow().
    for (size_t f = 0; f < 6; ++f)
        paint(cube->getBuffer(f, 0)->getRenderTarget(), colours[f], colours[5 - f]);
    backToWindow();
    for (size_t f = 0; f < 6; ++f)
    {
        std::vector<uint32> px = readLevel(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(f),
                                           glName(cube), 32, 32, 1);
        EXPECT_EQ(checkPicture(px.data(), 32, 32, argb(colours[f]), argb(colours[5 - f])), "") << "face " << f;
    }

    // Every slice has a render texture of its own, in the render system's map under its own name.
    TexturePtr volume = renderTarget("volume", TEX_TYPE_3D, 16, 16, 4);
    // A reference of the test's own to the level's buffer, which has to be dropped before the
    // texture can really go.
    HardwarePixelBufferSharedPtr level = volume->getBuffer(0, 0);
    std::set<String> names;
    for (size_t z = 0; z < 4; ++z)
    {
        RenderTexture* rt = level->getRenderTarget(z);
        ASSERT_NE(rt, nullptr) << z;
        EXPECT_EQ(rt->getZOffset(), z);
        names.insert(rt->getName());
        EXPECT_EQ(e.rs->getRenderTarget(rt->getName()), rt) << "slice " << z << " is updated and destroyed";
        // The corner index z + 2 reaches 5 for the last slice, the end of the colour table.
        paint(rt, colours[z], colours[z + 2]);
    }
    EXPECT_EQ(names.size(), 4u);
    // The name carries the buffer's address before the texture's name, and slices above 0 add
    // their number: slice 3 is this base followed by "/3".
    const String base = "rtt/" + std::to_string(reinterpret_cast<uintptr_t>(level.get())) + "/volume";
    EXPECT_EQ(names.count(base), 1u) << "slice 0 keeps the plain name";
    EXPECT_EQ(names.count(base + "/3"), 1u);
    backToWindow();
    std::vector<uint32> px = readLevel(GL_TEXTURE_3D, GL_TEXTURE_3D, glName(volume), 16, 16, 4);
    // Slices follow one another in the data, 16 * 16 = 256 texels each, so slice 3 starts at texel
    // 768.
    for (size_t z = 0; z < 4; ++z)
        EXPECT_EQ(checkPicture(px.data() + z * 256, 16, 16, argb(colours[z]), argb(colours[z + 2])), "")
            << "slice " << z;
    EXPECT_EQ(glGetError(), kNoError);

    // The texture takes its render textures with it.
    const size_t targets = e.rs->getRenderTargets().size();
    // All three references have to go: the manager's, the buffer's and the test's own. The count
    // then drops by 4, one for each slice, while the cube's six targets stay.
    TextureManager::getSingleton().remove(volume);
    level.reset();
    volume.reset();
    EXPECT_EQ(e.rs->getRenderTargets().size(), targets - 4);
    for (const String& n : names)
        EXPECT_EQ(e.rs->getRenderTarget(n), nullptr) << n;
}

TEST_F(RenderTextures, LeavingAWindowCopiesNothing)
{
    bringUp("Copy");
    withoutFrameBufferObjects();
    TexturePtr t = renderTarget("kept", TEX_TYPE_2D, 16, 16, 1);
    // The factor is odd, so each of the 256 texels gets a different value in its low 24 bits.
    // Alpha is forced to FF, which also absorbs a carry into the top byte.
    std::vector<uint32> pattern(256);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xFF000000u | static_cast<uint32>(i * 0x010203u);
    t->getBuffer(0, 0)->blitFromMemory(PixelBox(16, 16, 1, PF_A8R8G8B8, pattern.data()));

    // Green over the whole window makes a wrong copy visible, as it would replace the pattern.
    paint(win, kGreen, kGreen);
    GLRTTManager* manager = glrs()->_getRTTManager();
    // Calls the manager directly, without a change of target, so the only thing that differs
    // between the two calls is what is passed.
    manager->unbind(win);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 16, 16, 1), pattern) << "a window is left alone";

    // The same call with the render texture copies the window's lower-left corner.
    manager->unbind(t->getBuffer(0, 0)->getRenderTarget());
    std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(t), 16, 16, 1);
    EXPECT_EQ(px, std::vector<uint32>(256, argb(kGreen)));
    EXPECT_EQ(glGetError(), kNoError);
}

TEST_F(RenderTextures, PBuffersSharedPerChannelTypeAndGrown)
{
    // The window's size decides who needs a PBuffer: 64 x 128 and 128 x 64 each exceed 64 x 64 on
    // one side, while 32 x 32 fits.
    bringUp("PBuffer", 64, 64);
    EXPECT_TRUE(e.log->contains("GL: Using PBuffers for rendering to textures"));
    // An unchecked cast, right only because this mode made a PBuffer manager; the log line above
    // confirms it.
    auto* manager = static_cast<GLPBRTTManager*>(glrs()->_getRTTManager());
    const char* creating =
#if defined(_WIN32)
        " Win32PBuffer::Creating PBuffer of format bits=8 float=false";
#else
        "X11PBuffer::Creating PBuffer of format bits=8 float=false";
#endif

    // Taller first, then wider: the shared PBuffer must hold both whole.
    TexturePtr tall = renderTarget("tall", TEX_TYPE_2D, 64, 128, 1);
    TexturePtr wide = renderTarget("wide", TEX_TYPE_2D, 128, 64, 1);
    // A reference to the manager's own entry, not a copy, so later reads see the count rise to 3
    // and fall to 0.
    const GLPBRTTManager::PBufferEntry& bytes = manager->getPBufferEntry(PCT_BYTE);
    EXPECT_EQ(bytes.refCount, 2u);
    ASSERT_NE(bytes.pbuffer, nullptr);
    // Each side has to grow on its own. A PBuffer that just took the size of the latest texture
    // would be 128 x 64 and cut off the tall one.
    EXPECT_GE(bytes.pbuffer->getWidth(), 128u);
    EXPECT_GE(bytes.pbuffer->getHeight(), 128u);
    RenderTexture* tallRT = tall->getBuffer(0, 0)->getRenderTarget();
    RenderTexture* wideRT = wide->getBuffer(0, 0)->getRenderTarget();
    EXPECT_EQ(contextOf(tallRT), bytes.pbuffer->getContext()) << "larger than the window";
    EXPECT_EQ(contextOf(wideRT), bytes.pbuffer->getContext());

    // A float16 render texture gets a PBuffer of its own.
    TexturePtr half = renderTarget("half", TEX_TYPE_2D, 32, 32, 1, PF_FLOAT16_RGBA);
    const GLPBRTTManager::PBufferEntry& halves = manager->getPBufferEntry(PCT_FLOAT16);
    EXPECT_EQ(halves.refCount, 1u);
    ASSERT_NE(halves.pbuffer, nullptr);
    EXPECT_NE(halves.pbuffer, bytes.pbuffer);
    RenderTexture* halfRT = half->getBuffer(0, 0)->getRenderTarget();
    EXPECT_EQ(contextOf(halfRT), halves.pbuffer->getContext());

    // An 8-bit one that fits the window is drawn there, yet counted.
    TexturePtr small = renderTarget("small", TEX_TYPE_2D, 32, 32, 1);
    // 32 x 32 in 8 bits fits the window, so its context is the main one. It still adds to the
    // count of the 8-bit entry, which goes from 2 to 3.
    EXPECT_EQ(contextOf(small->getBuffer(0, 0)->getRenderTarget()), glrs()->_getMainContext());
    EXPECT_EQ(bytes.refCount, 3u);

    // The painting switches between the PBuffer contexts and the window's; going back to the
    // window afterwards has to make the main context current again.
    paint(tallRT, kRed, kGreen);
    paint(wideRT, kBlue, kYellow);
    paint(small->getBuffer(0, 0)->getRenderTarget(), kCyan, kMagenta);
    paint(halfRT, ColourValue(0.25f, 0.5f, 0.75f, 1), kWhite);
    backToWindow();
    EXPECT_EQ(glrs()->_getCurrentContext(), glrs()->_getMainContext());
    // Each entry holds its own reference to a texture. The list is gone when the loop ends, so it
    // does not keep the textures alive for the removal below.
    struct Check
    {
        const char* name;
        TexturePtr t;
        uint w, h;
        ColourValue background, corner;
    };
    for (const Check& c : {Check{"tall", tall, 64, 128, kRed, kGreen}, Check{"wide", wide, 128, 64, kBlue, kYellow},
                           Check{"small", small, 32, 32, kCyan, kMagenta}})
    {
        std::vector<uint32> px = readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(c.t), c.w, c.h, 1);
        String wrong = checkPicture(px.data(), c.w, c.h, argb(c.background), argb(c.corner));
        EXPECT_EQ(wrong, "") << c.name;
        if (!wrong.empty())
            keepPicture(String("pbuffer-") + c.name, px, c.w, c.h);
    }
    // The half-float texture is read as floats, since 8-bit values would hide a loss of precision.
    std::vector<float> rgba(32 * 32 * 4);
    glBindTexture(GL_TEXTURE_2D, glName(half));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    const float want[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Indexes are (row * 32 + column) * 4. Texel (31, 31) gives 4092 and lies in the background;
    // texel (1, 1) gives 132 and lies in the white corner.
    const size_t farProbe = (31 * 32 + 31) * 4, nearProbe = (1 * 32 + 1) * 4;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rgba[farProbe + i], want[i], 0.01f) << "channel " << i;
        EXPECT_NEAR(rgba[nearProbe + i], 1.0f, 0.01f) << "corner channel " << i;
    }
    EXPECT_EQ(glGetError(), kNoError);
    EXPECT_GE(e.log->indexOf(creating), 0);

    // The last render texture of a type takes its PBuffer with it.
    for (TexturePtr* t : {&tall, &wide, &small, &half})
    {
        // Both steps are needed, because the local variable would keep the texture, and with it
        // the PBuffer's count, alive.
        TextureManager::getSingleton().remove(*t);
        t->reset();
    }
    // The entries themselves stay in the manager with a count of 0 and no PBuffer, so the
    // references may still be read.
    EXPECT_EQ(bytes.refCount, 0u);
    EXPECT_EQ(bytes.pbuffer, nullptr);
    EXPECT_EQ(halves.pbuffer, nullptr);
    EXPECT_EQ(glrs()->_getCurrentContext(), glrs()->_getMainContext());
}

// Makes and fills a texture while a PBuffer's context is current and reads it in the window's,
// which works only if the two contexts share their objects. The 64 x 64 target is larger than the
// 32 x 32 window, so it cannot be drawn in the window's context.
TEST_F(RenderTextures, ObjectsMadeInAPBufferContextServeTheWindow)
{
    bringUp("PBuffer", 32, 32);
    TexturePtr target = renderTarget("offscreen", TEX_TYPE_2D, 64, 64, 1);
    RenderTexture* rt = target->getBuffer(0, 0)->getRenderTarget();
    // GL's own idea of the current context, kept so that the switch is checked against GL as well
    // as against the render system's record.
    void* windowContext = currentGLContext();
    e.rs->_setRenderTarget(rt);
    EXPECT_NE(glrs()->_getCurrentContext(), glrs()->_getMainContext());
    EXPECT_NE(currentGLContext(), windowContext) << "the PBuffer's context is current";

    // A texture made and filled there ...
    TexturePtr made = TextureManager::getSingleton().createManual(
        "made", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8,
        TU_STATIC_WRITE_ONLY);
    std::vector<uint32> pattern(64);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xFF000000u | static_cast<uint32>(i * 0x030507u);
    made->getBuffer(0, 0)->blitFromMemory(PixelBox(8, 8, 1, PF_A8R8G8B8, pattern.data()));

    // ... reads back the same in the window's context.
    backToWindow();
    EXPECT_EQ(currentGLContext(), windowContext);
    EXPECT_EQ(readLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, glName(made), 8, 8, 1), pattern);
    EXPECT_EQ(glGetError(), kNoError);
}

namespace {
/// A driver that cannot draw into one texture: its frame buffer objects are never complete.
GLuint gRefused = 0;
// The internal format of the latest texture let through to the real check; the test compares it
// with the format it expects.
GLenum gStandIn = 0;
// The driver's function, saved before it is replaced, since refusingCheck passes on to it.
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC gRealCheck = 0;
// Stands in for glCheckFramebufferStatusEXT. It asks the bound frame buffer which texture is its
// first colour attachment: the refused one is reported as unsupported, while another has its
// format noted and goes to the driver.
GLenum GLAPIENTRY refusingCheck(GLenum target)
{
    GLint name = 0;
    glGetFramebufferAttachmentParameterivEXT(target, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &name);
    if (static_cast<GLuint>(name) == gRefused)
        return GL_FRAMEBUFFER_UNSUPPORTED_EXT;
    // Anything else is the blit's stand-in, bound as a 2D texture at this point.
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    gStandIn = static_cast<GLenum>(format);
    return gRealCheck(target);
}
}

// Scales into textures that cannot be drawn into, so the blit has to draw into another texture
// first. That texture's format must be at least as precise as the destination's, or the values
// come back rounded.
TEST_F(RenderTextures, ScaledBlitsIntoFormatsAFrameBufferRefusesKeepTheirPrecision)
{
    bringUp("FBO");
    // Has to come before the replacement, or refusingCheck would call itself without end.
    gRealCheck = glCheckFramebufferStatusEXT;
    seam.set(__glewCheckFramebufferStatusEXT, &refusingCheck);
    // Halfway between two 8-bit steps: an 8-bit stand-in would be 0.002 off.
    const float v = 31.5f / 255.0f;
    struct Case
    {
        PixelFormat format, source;
        GLenum readFormat;
        int channels;
        GLenum standIn;
        float value, tolerance;
    };
    // The float and 16-bit tolerances lie well below the 0.002 that 8 bits would lose. The last
    // row is an 8-bit format and uses 32 / 255, which 8 bits hold exactly.
    const Case cases[] = {
        {PF_FLOAT16_R, PF_FLOAT32_R, GL_LUMINANCE, 1, GL_RGBA16F_ARB, v, 0.0003f},
        {PF_FLOAT32_R, PF_FLOAT32_R, GL_LUMINANCE, 1, GL_RGBA32F_ARB, v, 0.0001f},
        {PF_SHORT_GR, PF_FLOAT32_GR, GL_LUMINANCE_ALPHA, 2, GL_RGBA16, v, 0.0001f},
        {PF_R8G8B8, PF_FLOAT32_RGB, GL_RGB, 3, GL_RGBA8, 32.0f / 255.0f, 0.0001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(PixelUtil::getFormatName(c.format));
        TexturePtr t = TextureManager::getSingleton().createManual(
            "precise", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 8, 1, 0, c.format,
            TU_STATIC_WRITE_ONLY);
        // Set once the texture exists and has its name, so the refusal applies to the blit that
        // follows.
        gRefused = glName(t);
        // Cleared for each case, so a format noted in the case before cannot pass for this one's.
        gStandIn = 0;
        std::vector<float> src(4 * 4 * c.channels, c.value);
        // A 4 x 4 source into an 8 x 8 box forces scaling. All source values are equal, so
        // filtering changes nothing and a difference comes from the formats alone.
        t->getBuffer(0, 0)->blitFromMemory(PixelBox(4, 4, 1, c.source, src.data()), Box(0, 0, 8, 8));
        EXPECT_EQ(gStandIn, c.standIn) << std::hex << gStandIn;
        // Filled with -1, which no case expects, so a read that delivers nothing fails.
        std::vector<float> got(8 * 8 * c.channels, -1);
        glBindTexture(GL_TEXTURE_2D, glName(t));
        glGetTexImage(GL_TEXTURE_2D, 0, c.readFormat, GL_FLOAT, got.data());
        for (size_t i : {size_t(0), got.size() / 2, got.size() - 1})
            EXPECT_NEAR(got[i], c.value, c.tolerance) << "value " << i;
        EXPECT_EQ(glGetError(), kNoError);
        TextureManager::getSingleton().remove(t);
    }
}

namespace {
/// Brings GL up with a preferred mode and, optionally, without a capability.
class StrategyAtBringUp : public ::testing::Test
{
protected:
    RenderSystemCapabilities custom; // outlives the engine, which points at it
    // Members are destroyed in reverse order of declaration, so the engine has to stay below
    // custom.
    Engine e{"GLRenderTextureTests-strategy.log"};
};
}

// Brings GL up once for each case and compares the logged lines, the context of a render texture
// and the limit on multiple targets. The third case prefers PBuffers on capabilities that deny
// them and must end with copying.
TEST_F(StrategyAtBringUp, EachModeAndAForcedModeTheDriverCannotServe)
{
    struct Case
    {
        const char* mode;
        Capabilities unset; // 0: the driver's own capabilities
        std::vector<String> lines;
        bool pbuffers; // the strategy draws float16 textures in a context of their own
    };
    const Capabilities none = static_cast<Capabilities>(0);
    const std::vector<String> copyLines = {
        "GL: Using framebuffer copy for rendering to textures (worst)",
        "GL: Warning: RenderTexture size is restricted to size of framebuffer: render textures are drawn in the "
        "window's framebuffer and copied into their textures."};
    // Takes the list by value, so copyLines stays as it is for the other case built from it.
    auto with = [](std::vector<String> a, const String& b) {
        a.push_back(b);
        return a;
    };
    const Case cases[] = {
        {"PBuffer", none,
         {"GL: Using PBuffers for rendering to textures", "GL: Render to texture: PBuffers (preferred)"}, true},
        {"Copy", none, with(copyLines, "GL: Render to texture: framebuffer copy (preferred)"), false},
        {"PBuffer", CAP_PBUFFER, with(copyLines, "GL: Render to texture: framebuffer copy (PBuffers preferred but not available)"),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(String(c.mode) + (c.unset ? " without PBuffers" : ""));
        // The driver's capabilities are known only after a window has been made, hence a probe
        // bring-up, a copy with the flag cleared and a shutdown before the real one.
        if (c.unset)
        {
            e.rs->_initialise(false, "x");
            e.rs->_createRenderWindow("probe", 32, 32, false);
            custom = *e.rs->getCapabilities();
            custom.unsetCapability(c.unset);
            e.rs->shutdown();
            e.rs->useCustomRenderSystemCapabilities(&custom);
        }
        e.rs->setConfigOption("RTT Preferred Mode", c.mode);
        // Drops the lines of the probe and of the case before, so that only the coming bring-up is
        // compared.
        e.log->clear();
        e.rs->_initialise(false, "x");
        e.rs->_createRenderWindow("main", 32, 32, false);
        std::vector<String> lines;
        // Keeps the lines starting with "GL: " apart from two kinds that do not concern the
        // strategy. The comparison is exact, so an extra line or another order fails as well.
        for (const String& l : e.log->texts())
            if (l.compare(0, 4, "GL: ") == 0 && l.find("Hardware buffers") == String::npos &&
                l.find("Program syntaxes") == String::npos)
                lines.push_back(l);
        EXPECT_EQ(lines, c.lines);

        // Float16 tells the strategies apart even at 16 x 16: an 8-bit texture this small would be
        // drawn in the window's context with PBuffers too.
        TexturePtr t = TextureManager::getSingleton().createManual(
            "f16", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 16, 16, 1, 0, PF_FLOAT16_RGBA,
            TU_RENDERTARGET);
        GLContext* context = 0;
        t->getBuffer(0, 0)->getRenderTarget()->getCustomAttribute("GLCONTEXT", &context);
        EXPECT_EQ(context != 0, c.pbuffers);
        EXPECT_EQ(e.rs->getCapabilities()->getNumMultiRenderTargets(), 1);
        // Several targets at once need frame buffer objects: nothing is made or attached.
        const size_t targets = e.rs->getRenderTargets().size();
        EXPECT_THROW(e.rs->createMultiRenderTarget("mrt"), UnimplementedException);
        EXPECT_EQ(e.rs->getRenderTargets().size(), targets);
        EXPECT_EQ(glGetError(), kNoError);
        // The manager's reference and the test's own both go before the shutdown, so the texture
        // does not outlive the GL context it belongs to.
        TextureManager::getSingleton().removeAll();
        t.reset();
        // Shutdown deletes the manager: the next bring-up makes another.
        e.rs->shutdown();
        // Goes back to the driver's own capabilities, so a case that sets none does not inherit
        // the reduced ones.
        e.rs->useCustomRenderSystemCapabilities(0);
    }
}
