// What windows of both platforms do alike on the real driver: sizes checked before the
// display server is asked (too small, beyond the window system, beyond the GL's viewport),
// the multisampling a window reports, leaving full screen only when in it, and reading a
// window back (closed windows, bad boxes, multisampled buffers, the read buffer left as it was).

#include "VeskTestSupport.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLWindow.h"
#include "VeskRenderWindow.h"

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace Vesk;
using VeskTest::Engine;

namespace {

#if defined(_WIN32)
const String kWindowClass = "Win32Window";
const unsigned int kPlatformSide = 32767;
#else
const String kWindowClass = "X11Window";
const unsigned int kPlatformSide = 65535;
#endif

class GLWindowTest : public ::testing::Test
{
protected:
    Engine e{"GLWindowTests.log"};

    RenderWindow* window(const NameValuePairList& params, unsigned int w = 64, unsigned int h = 64)
    {
        return e.window(params, w, h);
    }
};

/// Source and text of the exception `f` raised, "none" when it raised nothing.
template <typename E, typename F> String raised(F f)
{
    try
    {
        f();
    }
    catch (const E& ex)
    {
        return ex.getSource() + ": " + ex.getDescription();
    }
    catch (const Exception& ex)
    {
        return "another exception: " + ex.getDescription();
    }
    return "none";
}

}

TEST_F(GLWindowTest, EmptySizesAreRefusedBeforeTheServerIsAsked)
{
    e.root->initialise(false);
    // The first window (GL not up yet) and a later one alike; X11 used to end the process here.
    EXPECT_EQ(raised<InvalidParametersException>([&] { e.root->createRenderWindow("first", 0, 10, false); }),
              kWindowClass + "::create: Window size must be at least 1 x 1, not 0 x 10");
    EXPECT_EQ(e.rs->getRenderTarget("first"), nullptr);
    RenderWindow* main = e.root->createRenderWindow("main", 64, 64, false);
    EXPECT_EQ(raised<InvalidParametersException>([&] { e.root->createRenderWindow("later", 0, 0, false); }),
              kWindowClass + "::create: Window size must be at least 1 x 1, not 0 x 0");
    EXPECT_EQ(raised<InvalidParametersException>([&] { main->resize(32, 0); }),
              kWindowClass + "::resize: Window size must be at least 1 x 1, not 32 x 0");
    EXPECT_EQ(main->getHeight(), 64u);
    // Nothing was left half made: the engine goes on.
    RenderWindow* after = e.root->createRenderWindow("after", 16, 16, false);
    EXPECT_FALSE(after->isClosed());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLWindowSize, RefusalsNameTheSmallerOfTheBounds)
{
    const GLWindow::SizeLimits x11 = {65535, 0, 0}, win32 = {32767, 0, 0}, withGL = {65535, 16384, 8192},
                               glAboveWin32 = {32767, 65536, 65536};
    const struct
    {
        unsigned int width, height;
        GLWindow::SizeLimits limits;
        const char* refusal;
    } cases[] = {
        {1, 1, x11, ""},
        {65535, 65535, x11, ""},
        {65536, 16, x11, "Window size must be at most 65535 x 65535, not 65536 x 16"},
        {100000, 100000, x11, "Window size must be at most 65535 x 65535, not 100000 x 100000"},
        {32767, 32767, win32, ""},
        {16, 32768, win32, "Window size must be at most 32767 x 32767, not 16 x 32768"},
        {16384, 8192, withGL, ""},
        {16385, 8, withGL, "Window size must be at most 16384 x 8192, not 16385 x 8"},
        {8, 8193, withGL, "Window size must be at most 16384 x 8192, not 8 x 8193"},
        {32768, 32768, withGL, "Window size must be at most 16384 x 8192, not 32768 x 32768"},
        {40000, 16, glAboveWin32, "Window size must be at most 32767 x 32767, not 40000 x 16"},
        // The lower bound is checked first, as before.
        {0, 100000, withGL, "Window size must be at least 1 x 1, not 0 x 100000"},
        {100000, 0, x11, "Window size must be at least 1 x 1, not 100000 x 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLWindow::sizeRefusal(c.width, c.height, c.limits), c.refusal)
            << c.width << " x " << c.height << " within " << c.limits.platformSide << ", GL "
            << c.limits.glWidth << " x " << c.limits.glHeight;
}

TEST_F(GLWindowTest, SizesBeyondTheViewportAreRefusedOnceGLIsUp)
{
    e.root->initialise(false);
    // Border-less: Windows widens captioned windows to a least width.
    const NameValuePairList borderless = {{"border", "none"}};
    RenderWindow* main = e.root->createRenderWindow("main", 64, 64, false, &borderless);
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    const unsigned int maxW = static_cast<unsigned int>(dims[0]), maxH = static_cast<unsigned int>(dims[1]);
    ASSERT_LT(std::max(maxW, maxH), kPlatformSide) << "the GL's bound is the smaller one here";
    void* context = VeskTest::currentGLContext();
    const String bound = "Window size must be at most " + std::to_string(maxW) + " x " + std::to_string(maxH) + ", not ";
    const struct
    {
        const char* what;
        std::function<void()> ask;
        String refusal;
    } cases[] = {
        {"a wider window", [&] { e.root->createRenderWindow("wide", maxW + 1, 16, false); },
         kWindowClass + "::create: " + bound + std::to_string(maxW + 1) + " x 16"},
        {"a taller full-screen window", [&] { e.root->createRenderWindow("tall", 16, maxH + 1, true); },
         kWindowClass + "::create: " + bound + "16 x " + std::to_string(maxH + 1)},
        {"a resize", [&] { main->resize(maxW + 1, 64); },
         kWindowClass + "::resize: " + bound + std::to_string(maxW + 1) + " x 64"},
        {"full screen", [&] { main->setFullscreen(true, 64, maxH + 1); },
         kWindowClass + "::setFullscreen: " + bound + "64 x " + std::to_string(maxH + 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raised<InvalidParametersException>(c.ask), c.refusal) << c.what;
    EXPECT_EQ(e.rs->getRenderTarget("wide"), nullptr);
    EXPECT_EQ(e.rs->getRenderTarget("tall"), nullptr);
    EXPECT_EQ(main->getWidth(), 64u);
    EXPECT_EQ(main->getHeight(), 64u);
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_EQ(VeskTest::currentGLContext(), context);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The bound itself is a size GL can hold.
    RenderWindow* widest = e.root->createRenderWindow("widest", maxW, 16, false);
    EXPECT_FALSE(widest->isClosed());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindowTest, ReportedFSAAIsWhatThePixelFormatHas)
{
    // Every level the options offer, and levels the driver can only meet with more samples.
    // (X11 takes exact sample counts and falls back to none; WGL takes the next count up.)
    const StringVector offered = e.rs->getConfigOptions().at("FSAA").possibleValues;
    StringVector levels = offered;
    for (const char* extra : {"1", "2", "3"})
        if (std::find(levels.begin(), levels.end(), extra) == levels.end())
            levels.push_back(extra);
    for (const String& level : levels)
    {
        SCOPED_TRACE("FSAA " + level);
        RenderWindow* w = window({{"FSAA", level}});
        GLint samples = -1;
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(static_cast<GLint>(w->getFSAA()), samples);
        if (level != "0" && std::find(offered.begin(), offered.end(), level) != offered.end())
        {
            EXPECT_GT(samples, 0) << "an offered level is multisampled";
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindowTest, OnlyAFullScreenWindowLeavesFullScreen)
{
    // A border-less window asked to be windowed at another size keeps its place.
    RenderWindow* w = window({{"border", "none"}, {"left", "10"}, {"top", "20"}});
    unsigned int width, height, depth;
    int left, top, left0, top0;
    w->getMetrics(width, height, depth, left0, top0);
    w->setFullscreen(false, 80, 48);
    w->getMetrics(width, height, depth, left, top);
    EXPECT_FALSE(w->isFullScreen());
    EXPECT_EQ(width, 80u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(left, left0);
    EXPECT_EQ(top, top0);
}

TEST_F(GLWindowTest, ClosedWindowsAndBadBoxesRaise)
{
    // Border-less: Windows widens captioned windows to a least width.
    RenderWindow* main = window({{"border", "none"}});
    ASSERT_EQ(main->getWidth(), 64u);
    RenderWindow* closed = window({});
    closed->destroy();
    ASSERT_TRUE(closed->isClosed());
    unsigned char pixels[64 * 64 * 4];
    EXPECT_EQ(raised<InvalidStateException>(
                  [&] { closed->copyContentsToMemory(PixelBox(4, 4, 1, PF_BYTE_RGBA, pixels)); }),
              kWindowClass + "::copyContentsToMemory: Cannot read the contents of a closed window.");

    const struct
    {
        const char* what;
        PixelBox box;
    } bad[] = {
        {"bottom above top", PixelBox(Box(0, 8, 4, 4), PF_BYTE_RGBA, pixels)},
        {"right left of left", PixelBox(Box(8, 0, 4, 4), PF_BYTE_RGBA, pixels)},
        {"no width", PixelBox(Box(2, 0, 2, 4), PF_BYTE_RGBA, pixels)},
        {"no height", PixelBox(Box(0, 3, 4, 3), PF_BYTE_RGBA, pixels)},
        {"beyond the right edge", PixelBox(Box(60, 0, 65, 4), PF_BYTE_RGBA, pixels)},
        {"beyond the bottom", PixelBox(Box(0, 60, 4, 65), PF_BYTE_RGBA, pixels)},
        {"no memory", PixelBox(Box(0, 0, 4, 4), PF_BYTE_RGBA, nullptr)},
    };
    for (const auto& b : bad)
        EXPECT_EQ(raised<InvalidParametersException>([&] { main->copyContentsToMemory(b.box); }),
                  kWindowClass + "::copyContentsToMemory: Invalid box.")
            << b.what;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindowTest, ReadingTheFrontBufferLeavesTheReadBufferAsItWas)
{
    RenderWindow* w = window({});
    GLint before = 0;
    glGetIntegerv(GL_READ_BUFFER, &before);
    unsigned char pixels[8 * 8 * 4];
    w->copyContentsToMemory(PixelBox(8, 8, 1, PF_BYTE_RGBA, pixels), RenderTarget::FB_FRONT);
    GLint after = 0;
    glGetIntegerv(GL_READ_BUFFER, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before, GL_BACK);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindowTest, MultisampledWindowsReadBackResolved)
{
    RenderWindow* w = window({{"FSAA", "4"}}, 32, 32);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    ASSERT_GT(samples, 1);
    GLint readFramebuffer = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);

    // A white triangle across a black window: along its slanted edge samples differ, so
    // resolved pixels there are grey; an unresolved read sees one sample, black or white.
    e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Black);
    e.rs->setLightingEnabled(false);
    e.rs->_setWorldMatrix(Matrix4::IDENTITY);
    e.rs->_setViewMatrix(Matrix4::IDENTITY);
    e.rs->_setProjectionMatrix(Matrix4::IDENTITY);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(-1, 0.7f);
    glEnd();

    unsigned char pixels[32 * 32 * 3];
    w->copyContentsToMemory(PixelBox(32, 32, 1, PF_BYTE_RGB, pixels), RenderTarget::FB_BACK);
    int grey = 0, white = 0;
    for (size_t i = 0; i < sizeof(pixels); i += 3)
    {
        grey += pixels[i] > 20 && pixels[i] < 235;
        white += pixels[i] >= 235;
    }
    EXPECT_GT(white, 200) << "the triangle was drawn";
    EXPECT_GT(grey, 10) << "edge pixels are the average of their samples";
    // The read used a frame buffer of its own and gave every binding back.
    GLint after = -1;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, readFramebuffer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
