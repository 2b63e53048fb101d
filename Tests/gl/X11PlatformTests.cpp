// The X11/GLX platform on the real server: options from its display modes,
// pixel-format choices with multisampling and sRGB, read-back, PBuffers.

#include "VeskGLTestFixture.h"

#include "VeskException.h"
#include "platform/VeskGLContext.h"
#include "platform/VeskGLPBuffer.h"
#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLSupport.h"
#include "VeskRenderWindow.h"
#include "VeskViewport.h"
#include "platform/x11/VeskX11GLSupport.h"

#include <GL/glew.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Vesk;
using VeskTest::Engine;

namespace {

class X11Platform : public ::testing::Test
{
protected:
    // Built anew for each test along with the fixture, so no test sees another's Engine.
    Engine e{"X11PlatformTests.log"};
    // A reference into the live map: each read sees the value of that moment, and an unknown name
    // throws instead of adding an entry.
    ConfigOption& option(const char* name) { return e.rs->getConfigOptions().at(name); }

    // Leaves the new window's context current, so tests can issue GL calls directly after it.
    RenderWindow* window(const NameValuePairList& params, unsigned int w = 64, unsigned int h = 64)
    {
        return e.window(params, w, h);
    }
};

}

TEST_F(X11Platform, OptionsComeFromTheServersModes)
{
    // Xvfb offers one mode, 1280 x 1024 at 24-bit depth (32 bits per pixel) and no refresh rate.
    EXPECT_EQ(option("Video Mode").possibleValues, StringVector{"1280 x 1024"});
    EXPECT_EQ(option("Video Mode").currentValue, "1280 x 1024");
    EXPECT_EQ(option("Colour Depth").currentValue, "32");
    EXPECT_EQ(option("Display Frequency").possibleValues, StringVector{"0"});
    const StringVector& fsaa = option("FSAA").possibleValues;
    // "0", no multisampling, must lead the list. The "4" is searched for instead of comparing the
    // whole list, so a server offering further counts passes too.
    EXPECT_EQ(fsaa.front(), "0");
    EXPECT_NE(std::find(fsaa.begin(), fsaa.end(), "4"), fsaa.end()) << "the server offers 4-sample configs";
    EXPECT_EQ(e.rs->getDisplayMonitorCount(), 1u);
}

TEST_F(X11Platform, BadOptionsRaiseAndChangeNothing)
{
    ConfigOptionMap before = e.rs->getConfigOptions();
    // Catching the exact type makes it part of the test: any other exception escapes and fails it.
    // FAIL() covers the case where nothing is raised.
    try
    {
        e.rs->setConfigOption("Resolution", "800 x 600");
        FAIL();
    }
    catch (const InvalidParametersException& ex)
    {
        EXPECT_EQ(ex.getDescription(), "Option named 'Resolution' does not exist.");
        EXPECT_EQ(ex.getSource(), "X11GLSupport::setConfigOption");
    }
    try
    {
        e.rs->setConfigOption("Video Mode", "1280 by 1024");
        FAIL();
    }
    catch (const InvalidParametersException& ex)
    {
        EXPECT_EQ(ex.getDescription(), "Invalid Video Mode provided");
    }
    // The old value must be back after the rejected text, and the unknown name must not have been
    // added to the map.
    EXPECT_EQ(e.rs->getConfigOptions().at("Video Mode").currentValue, before.at("Video Mode").currentValue);
    EXPECT_EQ(e.rs->getConfigOptions().size(), before.size());
}

TEST_F(X11Platform, MultisampledWindowWhenFSAAIsOffered)
{
    RenderWindow* w = window({{"FSAA", "4"}});
    GLint samples = 0, buffers = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(w->getFSAA(), 4u);
    EXPECT_TRUE(e.log->contains("Using FSAA from GL_ARB_multisample extension."));
    // GL has this enabled from the start, so the check shows that window creation did not turn it
    // off.
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));

    // A count the server does not offer falls back to no multisampling.
    RenderWindow* w3 = window({{"FSAA", "3"}});
    // 3 is not rounded up to the 4 samples the server does have; the whole request for
    // multisampling is dropped.
    EXPECT_EQ(w3->getFSAA(), 0u);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
}

TEST_F(X11Platform, GammaWindowEncodesSRGB)
{
    RenderWindow* w = window({{"gamma", "true"}});
    ASSERT_TRUE(w->isHardwareGammaEnabled());
    // The GL_FRAMEBUFFER_SRGB_EXT query below is valid only with this extension.
    ASSERT_TRUE(GLEW_EXT_framebuffer_sRGB);
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB_EXT)) << "the target asks for conversion";
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    VeskTest::RGB px = VeskTest::readPixel(10, 10, 64);
    // 1.055 * 0.5^(1 / 2.4) - 0.055 = 0.735, or about 188 of 255.
    EXPECT_NEAR(px.r, 188, 2) << "linear 0.5 stored sRGB-encoded";

    RenderWindow* plain = window({{"gamma", "false"}});
    EXPECT_FALSE(plain->isHardwareGammaEnabled());
    EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB_EXT));
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without conversion 0.5 * 255 = 127.5 is stored, which may round to 127 or 128, hence the
    // tolerance of 1.
    EXPECT_NEAR(VeskTest::readPixel(10, 10, 64).r, 128, 1);
}

TEST_F(X11Platform, ReadBackIsTopRowFirst)
{
    RenderWindow* w = window({}, 16, 16);
    Viewport* vp = w->addViewport();
    // Setting the viewport also makes its window the render target, so the clears below land in
    // it.
    e.rs->_setViewport(vp);
    // glClear obeys the scissor box but not the viewport, so the box is what gives each half its
    // colour.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 8, 16, 8);  // GL's upper half
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 16, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    unsigned char whole[16 * 16 * 3];
    w->copyContentsToMemory(PixelBox(16, 16, 1, PF_BYTE_RGB, whole), RenderTarget::FB_BACK);
    EXPECT_EQ(whole[0], 255);
    EXPECT_EQ(whole[2], 0);
    // Byte 15 * 16 * 3 + 2 = 722 is the blue of the last row's first pixel, which GL counts as row
    // 0.
    EXPECT_EQ(whole[15 * 16 * 3 + 2], 255);

    // A box across the middle: two red rows, then two blue ones.
    unsigned char part[2 * 4 * 3];
    // Columns 2 and 3, rows 6 to 9. A row is 2 * 3 = 6 bytes, not a multiple of 4, so the read
    // must not use GL's default pack alignment, which would put rows 8 bytes apart.
    PixelBox box(Box(2, 6, 4, 10), PF_BYTE_RGB, part);
    w->copyContentsToMemory(box, RenderTarget::FB_BACK);
    EXPECT_EQ(part[0], 255);
    EXPECT_EQ(part[1 * 6 + 0], 255);
    EXPECT_EQ(part[2 * 6 + 2], 255);
    EXPECT_EQ(part[3 * 6 + 2], 255);
    EXPECT_EQ(part[3 * 6 + 0], 0);

    // The first two boxes reach one pixel past the 16 x 16 window and the third is two layers
    // deep. The first would need 816 bytes where the buffer has 768, so it must be refused before
    // any copying.
    const struct
    {
        PixelBox box;
        const char* text;
    } bad[] = {{PixelBox(Box(0, 0, 17, 16), PF_BYTE_RGB, whole), "Invalid box."},
               {PixelBox(Box(0, 0, 16, 17), PF_BYTE_RGB, whole), "Invalid box."},
               {PixelBox(Box(0, 0, 0, 4, 4, 2), PF_BYTE_RGB, whole), "Invalid box."},
               {PixelBox(Box(0, 0, 4, 4), PF_A4L4, whole), "Unsupported format."}};
    for (const auto& b : bad)
    {
        try
        {
            w->copyContentsToMemory(b.box);
            // Records the failure and goes on, so the remaining boxes are still tried; FAIL()
            // would leave the test here.
            ADD_FAILURE() << b.text;
        }
        catch (const InvalidParametersException& ex)
        {
            EXPECT_EQ(ex.getDescription(), b.text);
            EXPECT_EQ(ex.getSource(), "X11Window::copyContentsToMemory");
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(X11Platform, PlacementAndAttributes)
{
    RenderWindow* centred = window({}, 200, 100);
    unsigned int w, h, d;
    int left, top;
    centred->getMetrics(w, h, d, left, top);
    // Gives 540 for left and 462 for top. No frame enters the sum, unlike on Win32.
    EXPECT_EQ(left, (1280 - 200) / 2);
    EXPECT_EQ(top, (1024 - 100) / 2);
    EXPECT_EQ(d, 32u);

    RenderWindow* placed = window({{"left", "100"}, {"top", "50"}, {"monitorIndex", "0"}}, 50, 50);
    // X handles requests asynchronously, so the window is told to update itself before its
    // position is checked; the same goes for the resize below.
    placed->windowMovedOrResized();
    placed->getMetrics(w, h, d, left, top);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(top, 50);

    Display* dpy = 0;
    // getCustomAttribute writes through an untyped pointer, so the variable must have the size of
    // an X window id, which is an unsigned long.
    unsigned long xid = 0;
    placed->getCustomAttribute("DISPLAY", &dpy);
    placed->getCustomAttribute("WINDOW", &xid);
    EXPECT_NE(dpy, nullptr);
    EXPECT_NE(xid, 0ul);
    int untouched = 7;
    // An unknown name raises nothing and writes nothing.
    placed->getCustomAttribute("NO_SUCH_ATTRIBUTE", &untouched);
    EXPECT_EQ(untouched, 7);

    placed->resize(80, 40);
    placed->windowMovedOrResized();
    EXPECT_EQ(placed->getWidth(), 80u);
    EXPECT_EQ(placed->getHeight(), 40u);
}

TEST_F(X11Platform, FailedRequestsRaiseWithTheServersText)
{
    // Xlib's own handler ends the process on the first failed request; the plug-in's requests
    // raise with the X error and the request that failed, and the engine goes on.
    RenderWindow* main = window({});
    Display* dpy = 0;
    main->getCustomAttribute("DISPLAY", &dpy);
    // An id this client never made: the server answers BadWindow.
    const String bogus = std::to_string(XAllocID(dpy));
    // The two ids fail at different points: the parent when the server is asked to create a child
    // in it, the external window when its handle is checked.
    const struct
    {
        const char* what;
        NameValuePairList params;
        const char* text;
    } cases[] = {
        {"a parent that does not exist", {{"parentWindowHandle", bogus}}, "XCreateWindow failed: BadWindow"},
        {"an external window that does not exist", {{"externalWindowHandle", bogus}},
         "Invalid externalWindowHandle"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            window(c.params);
            ADD_FAILURE() << "no exception";
        }
        catch (const RenderingAPIException& ex)
        {
            EXPECT_EQ(ex.getSource(), "X11Window::create");
            // A prefix test, as details of the failed request may follow the text.
            EXPECT_EQ(ex.getDescription().rfind(c.text, 0), 0u) << ex.getDescription();
        }
    }
    RenderWindow* after = window({});
    EXPECT_FALSE(after->isClosed());
    unsigned char pixel[4];
    // Reads one pixel back to show that the connection and the context still work after the
    // failures, not just that a window object exists.
    after->copyContentsToMemory(PixelBox(1, 1, 1, PF_BYTE_RGBA, pixel));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(X11Platform, SizesX11CannotHoldAreRefusedWithNothingMade)
{
    // X11 sizes are 16-bit: 100000 used to become 34464 on the server while the window
    // reported 100000, and reads beyond 34464 gave zeros with no error.
    Display* dpy = static_cast<X11GLSupport*>(static_cast<GLRenderSystem*>(e.rs)->getGLSupport())->getDisplay();
    // Other tests share the server: a window is looked for by its title.
    auto onServer = [&](const char* title) {
        ::Window root = 0, parent = 0, *children = 0;
        unsigned int count = 0;
        bool found = false;
        // Lists the direct children of the root window, where top-level windows sit as long as no
        // window manager puts them into frames of its own.
        XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count);
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            char* name = 0;
            // XFetchName allocates the title and the caller has to free it. A window without a
            // title gives none and is skipped.
            if (XFetchName(dpy, children[i], &name) && name)
            {
                found = String(name) == title;
                XFree(name);
            }
        }
        // The list is null when the root has no children, and XFree must not get that.
        if (children)
            XFree(children);
        return found;
    };
    auto refusal = [](const std::function<void()>& ask) {
        try
        {
            ask();
        }
        catch (const InvalidParametersException& ex)
        {
            // Both returns must have the same type for the lambda's result to be deduced, hence
            // the explicit String in the one below.
            return ex.getSource() + ": " + ex.getDescription();
        }
        return String("nothing raised");
    };
    const String bound = "X11Window::create: Window size must be at most 65535 x 65535, not ";

    // The first window, from the options, with GL not up yet.
    e.rs->setConfigOption("Video Mode", "100000 x 16");
    EXPECT_EQ(refusal([&] { e.root->initialise(true, "X11Platform video mode"); }), bound + "100000 x 16");
    EXPECT_FALSE(onServer("X11Platform video mode"));

    // Cut to 16 bits, 65536 + 16 would become 16 and 70000 would become 4464: sizes that look
    // valid, so the server would not object. The second case takes the full-screen path.
    const struct
    {
        const char* title;
        unsigned int width, height;
        bool fullScreen;
    } cases[] = {{"X11Platform wide", 65536 + 16, 16, false}, {"X11Platform tall", 16, 70000, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(refusal([&] { e.root->createRenderWindow(c.title, c.width, c.height, c.fullScreen); }),
                  bound + std::to_string(c.width) + " x " + std::to_string(c.height));
        // Neither the engine nor the server may be left with a trace of the refused window.
        EXPECT_EQ(e.rs->getRenderTarget(c.title), nullptr);
        EXPECT_FALSE(onServer(c.title));
    }
    EXPECT_EQ(VeskTest::currentGLContext(), nullptr) << "no context was made";
    EXPECT_FALSE(static_cast<GLRenderSystem*>(e.rs)->isGLInitialised());
}

TEST_F(X11Platform, FullScreenWithoutModeChangeStillWorks)
{
    e.root->initialise(false);
    NameValuePairList params;
    RenderWindow* fs = e.root->createRenderWindow("fs", 1280, 1024, true, &params);
    EXPECT_TRUE(fs->isFullScreen());
    EXPECT_FALSE(e.log->contains("ChangeDisplaySettings failed")) << "the mode already matches";
    e.rs->_setRenderTarget(fs);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The last argument follows the target's height, here the full 1024 rows.
    EXPECT_EQ(VeskTest::readPixel(5, 5, 1024).g, 255);

    // Xvfb has no other mode: the switch is logged as critical and the window goes on.
    fs->setFullscreen(true, 800, 600);
    // The log was not cleared, but the check above showed that the message was not in it, so a
    // match must come from this switch.
    bool critical = false;
    for (const auto& l : e.log->lines())
        critical |= l.text == "ChangeDisplaySettings failed" && l.level == LML_CRITICAL;
    EXPECT_TRUE(critical);
    fs->setFullscreen(false, 320, 240);
    EXPECT_FALSE(fs->isFullScreen());
    EXPECT_EQ(fs->getWidth(), 320u);
}

TEST_F(X11Platform, PBuffersOfEachChannelTypeShareObjects)
{
    RenderWindow* w = window({});
    GLContext* main = 0;
    w->getCustomAttribute("GLCONTEXT", &main);
    // Kept to see that creating a PBuffer leaves it current and that the PBuffer's own context is
    // a different one.
    GLXContext mainContext = glXGetCurrentContext();
    GLSupport* s = static_cast<GLRenderSystem*>(e.rs)->getGLSupport();
    ASSERT_TRUE(s->supportsPBuffers()) << "GLX 1.3 servers offer PBuffer configurations";
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // A generated name counts as a texture only after its first bind; without this the sharing
    // check below would fail even for shared contexts.
    glBindTexture(GL_TEXTURE_2D, tex);

    // The server here has 8-bit configurations only: the other types say so and get those.
    const struct { PixelComponentType type; String channels; } cases[] = {
        {PCT_BYTE, "bits=8 float=false"},
        {PCT_SHORT, "bits=16 float=false"},
        {PCT_FLOAT16, "bits=16 float=true"},
        {PCT_FLOAT32, "bits=32 float=true"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channels);
        // Emptied on each pass, so that a fallback message from an earlier type is not taken for
        // this one's.
        e.log->clear();
        std::unique_ptr<GLPBuffer> pb(s->createPBuffer(c.type, 64, 32));
        ASSERT_TRUE(pb);
        EXPECT_TRUE(e.log->contains("X11PBuffer::Creating PBuffer of format " + c.channels));
        const bool fellBack =
            e.log->contains("X11PBuffer::No PBuffer configuration with " + c.channels + "; using bits=8 float=false");
        // Checked in both directions: the byte type must not fall back, and the other three must
        // say that they did.
        EXPECT_EQ(fellBack, c.type != PCT_BYTE);
        EXPECT_TRUE(e.log->contains("X11PBuffer::PBuffer created -- Real dimensions 64x32"));
        // The PBuffer reports the type it was asked for, even when it really has 8-bit channels.
        EXPECT_EQ(pb->getFormat(), c.type);
        EXPECT_EQ(pb->getWidth(), 64u);
        EXPECT_EQ(pb->getHeight(), 32u);
        EXPECT_EQ(glXGetCurrentContext(), mainContext) << "creating one leaves the current context alone";

        pb->getContext()->setCurrent();
        EXPECT_NE(glXGetCurrentContext(), mainContext);
        EXPECT_TRUE(glIsTexture(tex)) << "the PBuffer's context shares objects";
        glViewport(0, 0, 64, 32);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(VeskTest::readPixel(60, 3, 32).r, 255);
        EXPECT_EQ(VeskTest::readPixel(60, 3, 32).g, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Needed before the pass ends, because pb and its context are destroyed there and the next
        // createPBuffer() requires a current context to share with.
        main->setCurrent();
    }

    // Sizes the server cannot make are refused before it is asked (it would end the process).
    auto text = [&](size_t width, size_t height) {
        // Keeps the first 13 characters of the description, exactly "PBuffer size ", so the
        // numbers that follow do not matter.
        try
        {
            std::unique_ptr<GLPBuffer> pb(s->createPBuffer(PCT_BYTE, width, height));
        }
        catch (const RenderingAPIException& ex)
        {
            return ex.getSource() + ": " + ex.getDescription().substr(0, 13);
        }
        return String("nothing raised");
    };
    EXPECT_EQ(text(0, 16), "X11PBuffer::createPBuffer: PBuffer size ");
    // 1 << 20 is 1048576 pixels wide, far past what the server offers; the zero width above tests
    // the other end.
    EXPECT_EQ(text(1u << 20, 16), "X11PBuffer::createPBuffer: PBuffer size ");

    // Objects are shared with the current context: without one there is nothing to share with.
    glXMakeCurrent(glXGetCurrentDisplay(), None, 0);
    try
    {
        std::unique_ptr<GLPBuffer> pb(s->createPBuffer(PCT_BYTE, 8, 8));
        ADD_FAILURE() << "created without a current context";
    }
    catch (const RenderingAPIException& ex)
    {
        EXPECT_EQ(ex.getDescription(), "No current context to share objects with");
    }
    // glDeleteTextures needs a current context, and none has been current since the release above.
    main->setCurrent();
    glDeleteTextures(1, &tex);
}
