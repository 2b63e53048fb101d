// The Win32/WGL platform under Wine on the real driver: options from the display
// modes Wine reports, pixel formats with multisampling and sRGB, window styles and
// placement, the window procedure, full screen, contexts, clones and PBuffers.

#include "VeskGLTestFixture.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskViewport.h"
#include "VeskWindowEventUtilities.h"
#include "platform/win32/VeskWin32GLSupport.h"
#include "platform/win32/VeskWin32PBuffer.h"
#include "platform/win32/VeskWin32Context.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using namespace Vesk;
using VeskTest::Engine;

namespace {

/// "source: description" of what `f` raised, or empty when it raised nothing.
String errorText(const std::function<void()>& f)
{
    // Only the engine's Exception is caught; any other type passes through to gtest and fails the
    // test. Source and description are joined with ": ", so one string comparison checks both who
    // raised and why, and an empty result can only mean that nothing was raised.
    try
    {
        f();
    }
    catch (const Exception& ex)
    {
        return ex.getSource() + ": " + ex.getDescription();
    }
    return String();
}

// The handle starts at null and getCustomAttribute writes through the pointer, so a window that
// hands out no handle reads as null. The close test below depends on that.
HWND handleOf(RenderWindow* w)
{
    HWND h = 0;
    w->getCustomAttribute("WINDOW", &h);
    return h;
}

// The point (0, 0) lies on the primary monitor. cbSize has to be filled in before GetMonitorInfoA,
// which refuses a structure of unknown size. The rectangle leaves out task bars, and its right and
// bottom edges are exclusive.
RECT workArea()
{
    POINT origin = {0, 0};
    MONITORINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// Compares the whole line, not a part of it, and skips the same text logged at a lower level.
bool criticalLogged(const VeskTest::LogCapture& log, const String& text)
{
    for (const auto& l : log.lines())
        if (l.text == text && l.level == LML_CRITICAL)
            return true;
    return false;
}

/// A plain Win32 window of the test's own, for the external-window parameters.
struct PlainWindow
{
    HWND hwnd = 0;
    HDC hdc = 0;
    // CS_OWNDC gives the window one private device context for its whole life, so a pixel format
    // set through hdc is the one found there later. Registering the class again for a second
    // instance fails because the name is taken; the result is ignored and the window uses the
    // first registration.
    PlainWindow()
    {
        WNDCLASSA wc;
        std::memset(&wc, 0, sizeof(wc));
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(0);
        wc.lpszClassName = "VeskTestPlain";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "VeskTestPlain", "plain", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, 0, 0,
                               GetModuleHandleA(0), 0);
        hdc = GetDC(hwnd);
    }
    // A private device context goes with its window, so hdc needs no ReleaseDC.
    ~PlainWindow() { DestroyWindow(hwnd); }
    // Window parameters are strings, so a handle travels as the decimal text of its pointer value.
    String handle() const { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }
};

class Win32Platform : public ::testing::Test
{
protected:
    // gtest builds a new fixture object for each test, so each one runs on its own Engine.
    Engine e{"Win32PlatformTests.log"};
    // Returns a reference into the live option map, so a read sees the value of that moment. An
    // unknown name makes at() throw instead of adding an entry.
    ConfigOption& option(const char* name) { return e.rs->getConfigOptions().at(name); }
    // Both casts are unchecked: they hold only while the engine runs the GL render system on its
    // Win32 platform.
    Win32GLSupport& support() { return *static_cast<Win32GLSupport*>(static_cast<GLRenderSystem*>(e.rs)->getGLSupport()); }

    // Tests issue GL calls straight after this, since the new window's context is then current.
    // createRenderWindow() called directly leaves the previous context current, as
    // SwapIntervalAndSharedObjects checks.
    RenderWindow* window(const NameValuePairList& params, unsigned int w = 64, unsigned int h = 64)
    {
        return e.window(params, w, h);
    }
};

}

TEST_F(Win32Platform, OptionsComeFromWinesDisplayModes)
{
    // Wine lists the Xvfb size at 8, 16 and 32 bits per pixel, frequency 0; 8 bits is not offered.
    EXPECT_EQ(option("Video Mode").possibleValues, StringVector{"1280 x 1024"});
    EXPECT_EQ(option("Video Mode").currentValue, "1280 x 1024");
    // The values are sorted as text, where "8" would come after "32"; with 8 bits left out, the
    // last entry is also the deepest.
    EXPECT_EQ(option("Colour Depth").possibleValues, (StringVector{"16", "32"}));
    EXPECT_EQ(option("Colour Depth").currentValue, "32") << "the last depth in text order";
    EXPECT_EQ(option("Display Frequency").possibleValues, StringVector{"0"});
    EXPECT_EQ(option("Display Frequency").currentValue, "N/A") << "the engine runs windowed";
    for (const DEVMODEA& m : support().getDevModes())
        EXPECT_GE(m.dmBitsPerPel, 16u);
    // Of the three depths listed for the one size, the 16-bit and the 32-bit mode remain.
    EXPECT_EQ(support().getDevModes().size(), 2u);

    // The probe window and context found Wine's 4-sample formats.
    EXPECT_TRUE(support().hasPixelFormatARB());
    EXPECT_TRUE(support().hasMultisample());
    EXPECT_TRUE(support().hasHardwareGamma());
    EXPECT_EQ(support().getFSAALevels(), std::vector<int>{4});
    // The option puts "0", no multisampling, in front of the levels found by the probe.
    EXPECT_EQ(option("FSAA").possibleValues, (StringVector{"0", "4"}));
    EXPECT_EQ(e.rs->getDisplayMonitorCount(), 1u);
}

TEST_F(Win32Platform, FullScreenAndVideoModeStayConsistent)
{
    e.rs->setConfigOption("Full Screen", "No");
    // Setting one option rewrites another: in a window the frequency cannot be chosen, so it reads
    // "N/A" and is locked; in full screen it takes a value from the mode list and is unlocked.
    EXPECT_EQ(option("Display Frequency").currentValue, "N/A");
    EXPECT_TRUE(option("Display Frequency").immutable);
    e.rs->setConfigOption("Full Screen", "Yes");
    EXPECT_EQ(option("Display Frequency").currentValue, "0");
    EXPECT_FALSE(option("Display Frequency").immutable);

    // A copy, not a reference: the live map may change below and the comparison needs the old
    // values.
    ConfigOptionMap before = e.rs->getConfigOptions();
    EXPECT_EQ(errorText([&] { e.rs->setConfigOption("Resolution", "800 x 600"); }),
              "Win32GLSupport::setConfigOption: Option named 'Resolution' does not exist.");
    // The source names refreshConfig although setConfigOption was called: the text is parsed
    // there, after the option's name has been accepted. The old value must be back once the
    // exception arrives.
    EXPECT_EQ(errorText([&] { e.rs->setConfigOption("Video Mode", "1280 by 1024"); }),
              "Win32GLSupport::refreshConfig: Invalid Video Mode provided");
    EXPECT_EQ(option("Video Mode").currentValue, before.at("Video Mode").currentValue) << "a rejected mode changes nothing";
    // The unknown name must not have been added as a new entry.
    EXPECT_EQ(e.rs->getConfigOptions().size(), before.size());
}

TEST_F(Win32Platform, MissingOptionsAreReported)
{
    const struct { const char* option; const char* text; } cases[] = {
        {"Full Screen", "Can't find full screen options!"},   {"Video Mode", "Can't find video mode options!"},
        {"Colour Depth", "Can't find Colour Depth options!"}, {"VSync", "Can't find VSync options!"},
        {"VSync Interval", "Can't find VSync Interval options!"}, {"FSAA", "Can't find FSAA options!"},
        {"sRGB Gamma Conversion", "Can't find sRGB options!"}};
    // A support object of the test's own, so that erasing options does not touch those of the
    // running engine.
    Win32GLSupport s;
    s.addConfig();
    const ConfigOptionMap full = s.getConfigOptions();
    for (const auto& c : cases)
    {
        // Each pass starts from the full set again, so exactly one option is missing and the
        // message must name that one.
        s.getConfigOptions() = full;
        s.getConfigOptions().erase(c.option);
        // The first argument asks for a window built from the options. The missing option is
        // reported before any window exists, so there is nothing to clean up.
        EXPECT_EQ(errorText([&] { s.createWindow(true, static_cast<GLRenderSystem*>(e.rs), "t"); }),
                  String("Win32GLSupport::createWindow: ") + c.text);
    }
    s.getConfigOptions() = full;
    s.getConfigOptions()["Video Mode"].currentValue = "1280-1024";
    EXPECT_EQ(errorText([&] { s.createWindow(true, static_cast<GLRenderSystem*>(e.rs), "t"); }),
              "Win32GLSupport::createWindow: Invalid Video Mode provided");
    // "Video Mode" still holds the malformed text here, yet the missing option is what gets
    // reported.
    s.getConfigOptions().erase("Display Frequency");
    EXPECT_EQ(errorText([&] { s.refreshConfig(); }), "Win32GLSupport::refreshConfig: Can't find mOptions!");
    // When no window is asked for, the options are not an obstacle: the result is null although
    // one is malformed and another is gone.
    EXPECT_EQ(s.createWindow(false, static_cast<GLRenderSystem*>(e.rs), "t"), nullptr);

    // The system's own texts, without the line break Windows ends them with.
    SetLastError(ERROR_INVALID_PARAMETER);
    // The error is passed through the thread's last-error value, not as an argument, so no other
    // Win32 call may come between SetLastError and this one.
    String text = translateWGLError();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), String::npos);
}

TEST_F(Win32Platform, WindowStylesFollowTheBorder)
{
    RenderWindow* parent = window({}, 200, 150);
    // Each case lists bits that must all be set and bits that must all be clear. The second mask
    // is needed to tell borders apart: a resizable window has every bit of the fixed one, which
    // differs by lacking WS_THICKFRAME and WS_MAXIMIZEBOX.
    const struct { NameValuePairList params; DWORD style; DWORD absent; } cases[] = {
        {{}, WS_VISIBLE | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, WS_POPUP},
        {{{"border", "none"}}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_CAPTION},
        {{{"border", "fixed"}}, WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
         WS_THICKFRAME | WS_MAXIMIZEBOX},
        {{{"parentWindowHandle", std::to_string(reinterpret_cast<uintptr_t>(handleOf(parent)))}},
         WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_POPUP | WS_CAPTION},
    };
    for (const auto& c : cases)
    {
        // Wider than the least width Windows gives a captioned window.
        RenderWindow* w = window(c.params, 200, 150);
        // WS_POPUP is the highest bit, so the signed result is made unsigned before it is compared
        // with the masks.
        DWORD style = static_cast<DWORD>(GetWindowLongA(handleOf(w), GWL_STYLE));
        // Compared with the whole mask because a non-zero result would not be enough: WS_CAPTION
        // alone is two bits, and one of them is the plain border.
        EXPECT_EQ(style & c.style, c.style) << std::hex << style;
        EXPECT_EQ(style & c.absent, 0u) << std::hex << style;
        EXPECT_EQ(GetWindowLongA(handleOf(w), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        EXPECT_EQ(w->getWidth(), 200u) << "the client area has the asked size";
        EXPECT_EQ(w->getHeight(), 150u);
        char cls[64] = {0};
        GetClassNameA(handleOf(w), cls, sizeof(cls));
        EXPECT_STREQ(cls, "VeskGLWindow");
    }
    int untouched = 7;
    // An unknown attribute name raises nothing and leaves the caller's variable as it was.
    parent->getCustomAttribute("NO_SUCH_ATTRIBUTE", &untouched);
    EXPECT_EQ(untouched, 7);
}

TEST_F(Win32Platform, PlacementInTheWorkArea)
{
    // Starts the engine without its automatic window, so the next call makes the first one and can
    // pass a null parameter list.
    e.root->initialise(false);
    // No parameters at all: 800 x 600 centred with the resizable frame around it.
    RenderWindow* centred = e.root->createRenderWindow("centred", 800, 600, false, 0);
    RECT work = workArea();
    RECT outer = {0, 0, 800, 600};
    // Grows the client rectangle to the outer one for this style. Centring uses the outer size:
    // were it 808 x 627 on a 1280 x 1024 work area, left would be (1280 - 808) / 2 = 236 and top
    // (1024 - 627) / 2 = 198.
    AdjustWindowRect(&outer, WS_VISIBLE | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, FALSE);
    // An outer size larger than the work area is taken as cut down to it, which keeps the offsets
    // below from going negative.
    int outerW = std::min<int>(outer.right - outer.left, work.right - work.left);
    int outerH = std::min<int>(outer.bottom - outer.top, work.bottom - work.top);
    unsigned int w, h, d;
    int left, top;
    // The two pairs measure different things: left and top are the corner of the outer frame,
    // width and height the client area.
    centred->getMetrics(w, h, d, left, top);
    EXPECT_EQ(left, work.left + (work.right - work.left - outerW) / 2);
    EXPECT_EQ(top, work.top + (work.bottom - work.top - outerH) / 2);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    HDC screen = GetDC(0);
    // No depth was asked for, so the window reports the desktop's.
    EXPECT_EQ(d, static_cast<unsigned int>(GetDeviceCaps(screen, BITSPIXEL)));
    ReleaseDC(0, screen);

    // Explicit coordinates: relative to the monitor's work area when it is named by index.
    RenderWindow* placed = window({{"left", "100"}, {"top", "50"}, {"monitorIndex", "0"}, {"border", "none"}}, 50, 50);
    placed->getMetrics(w, h, d, left, top);
    EXPECT_EQ(left, work.left + 100);
    EXPECT_EQ(top, work.top + 50);
    // A monitor index that does not exist falls back to the monitor nearest the point.
    RenderWindow* nearest = window({{"left", "200"}, {"top", "60"}, {"monitorIndex", "5"}, {"border", "none"}});
    // The left offset still counts from a work area, though the named monitor was not found.
    nearest->getMetrics(w, h, d, left, top);
    EXPECT_EQ(left, work.left + 200);

    // "colourDepth" above the desktop's is lowered in a window.
    RenderWindow* deep = window({{"colourDepth", "64"}});
    // 64 bits were asked for; the result is the desktop's depth, as for the window made without
    // parameters.
    EXPECT_EQ(deep->getColourDepth(), centred->getColourDepth());
}

TEST_F(Win32Platform, WindowsAskedBeyondTheWorkAreaAreMovedBackIntoIt)
{
    // A window at left 2000 on a 1280-wide work area used to come out 0 wide. (Wider than
    // the least width Windows gives a captioned window.)
    const RECT work = workArea();
    // One position too far right, one too far down and one beyond the top left corner, so each
    // edge of the work area is tested.
    const struct
    {
        const char* left;
        const char* top;
    } cases[] = {{"2000", "10"}, {"10", "5000"}, {"-3000", "-3000"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(String(c.left) + ", " + c.top);
        RenderWindow* w = window({{"left", c.left}, {"top", c.top}}, 200, 150);
        // The window has to be moved, not shrunk: the client area keeps the size that was asked
        // for.
        EXPECT_EQ(w->getWidth(), 200u);
        EXPECT_EQ(w->getHeight(), 150u);
        RECT outer;
        GetWindowRect(handleOf(w), &outer);
        EXPECT_GE(outer.left, work.left);
        EXPECT_GE(outer.top, work.top);
        // Right and bottom are exclusive in both rectangles, so a window flush with the edge has
        // equal values and still lies inside.
        EXPECT_LE(outer.right, work.right);
        EXPECT_LE(outer.bottom, work.bottom);
    }
}

TEST_F(Win32Platform, LeavingFullScreenIsOnlyForFullScreenWindows)
{
    // A child window and a border-less one asked to be windowed keep their style and parent.
    RenderWindow* parent = window({}, 300, 200);
    RenderWindow* child =
        window({{"parentWindowHandle", std::to_string(reinterpret_cast<uintptr_t>(handleOf(parent)))}}, 100, 80);
    RenderWindow* borderless = window({{"border", "none"}}, 100, 80);
    ASSERT_EQ(borderless->getWidth(), 100u);
    for (RenderWindow* w : {child, borderless})
    {
        const LONG before = GetWindowLongA(handleOf(w), GWL_STYLE);
        // For a child GetParent returns its parent; for a popup it returns the owner, null if
        // there is none. Both must survive the call.
        HWND owner = GetParent(handleOf(w));
        // The windows are not in full screen, so the call comes down to a resize. Applying the
        // windowed style here would give them a caption or detach the child.
        w->setFullscreen(false, 120, 90);
        EXPECT_EQ(GetWindowLongA(handleOf(w), GWL_STYLE), before) << std::hex << before;
        EXPECT_EQ(GetParent(handleOf(w)), owner);
        EXPECT_EQ(w->getWidth(), 120u);
        EXPECT_EQ(w->getHeight(), 90u);
        EXPECT_FALSE(w->isFullScreen());
    }
    // The loop only compares with values read just before each call; these checks pin the parent
    // and the missing caption themselves.
    EXPECT_EQ(GetParent(handleOf(child)), handleOf(parent));
    EXPECT_EQ(GetWindowLongA(handleOf(borderless), GWL_STYLE) & WS_CAPTION, 0);
}

TEST_F(Win32Platform, WindowProcedureReachesTheWindow)
{
    RenderWindow* w = window({});
    // Present so that the resize can be seen to reach the viewports as well as the window.
    Viewport* vp = w->addViewport();
    // resize() only asks Windows; the size comes back through WM_SIZE.
    w->resize(120, 90);
    // No message pump runs in between. Windows sends WM_SIZE during the call instead of queuing
    // it, so the new size is there as soon as resize() returns.
    EXPECT_EQ(w->getWidth(), 120u);
    EXPECT_EQ(w->getHeight(), 90u);
    EXPECT_EQ(vp->getActualWidth(), 120);
    w->reposition(30, 40);
    unsigned int width, height, d;
    int left, top;
    w->getMetrics(width, height, d, left, top);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(top, 40);

    // Focus moving to another window of the same class keeps this one active.
    RenderWindow* other = window({});
    EXPECT_TRUE(w->isActive());
    // The other window is made active before the message goes out, so the procedure can find which
    // window took the focus.
    SetActiveWindow(handleOf(other));
    // SendMessage returns only after the window procedure has run, so isActive() can be read at
    // once.
    SendMessageA(handleOf(w), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(w->isActive());

    // A close request posted to the queue is delivered by the pump and destroys the window.
    PostMessageA(handleOf(other), WM_CLOSE, 0, 0);
    // The message is only queued so far; nothing may happen to the window before the pump takes it
    // out.
    EXPECT_FALSE(other->isClosed());
    WindowEventUtilities::messagePump();
    EXPECT_TRUE(other->isClosed());
    // The RenderWindow object outlives its Win32 window: it can still be asked, but no longer
    // gives out a handle.
    EXPECT_EQ(handleOf(other), nullptr);
    EXPECT_FALSE(other->isVisible());
}

TEST_F(Win32Platform, MultisampleAndGammaFormats)
{
    RenderWindow* ms = window({{"FSAA", "4"}});
    // Asks the driver as well as the window: getFSAA() must agree with the samples the context
    // really has.
    GLint samples = 0, buffers = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(ms->getFSAA(), 4u);
    EXPECT_TRUE(e.log->contains("Using FSAA from GL_ARB_multisample extension."));

    // The first window is made before the WGL names are known: its sRGB format must still be one.
    RenderWindow* gamma = window({{"gamma", "true"}});
    ASSERT_TRUE(gamma->isHardwareGammaEnabled());
    // Looks up the pixel format actually in use and asks WGL about it, so the result does not rest
    // on the window's own report.
    HDC hdc = wglGetCurrentDC();
    const int query = WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT;
    int srgb = 0;
    ASSERT_TRUE(wglGetPixelFormatAttribivARB(hdc, GetPixelFormat(hdc), 0, 1, &query, &srgb));
    EXPECT_EQ(srgb, GL_TRUE);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0) << "gamma alone asks for no multisampling";
    EXPECT_TRUE(glIsEnabled(GL_FRAMEBUFFER_SRGB_EXT));
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The sRGB curve gives 1.055 * 0.5^(1 / 2.4) - 0.055 = 0.735, which is about 188 of 255.
    // Without the conversion the pixel would be about 128.
    EXPECT_NEAR(VeskTest::readPixel(10, 10, 64).r, 188, 2) << "linear 0.5 stored sRGB-encoded";

    // Refused requests fall back in order: without FSAA first, keeping gamma.
    RenderWindow* eight = window({{"FSAA", "8"}, {"gamma", "true"}, {"FSAAHint", "Quality"}});
    // Only 4 samples are offered. A request for 8 drops to none, not to the nearest level.
    EXPECT_EQ(eight->getFSAA(), 0u);
    EXPECT_TRUE(eight->isHardwareGammaEnabled());
    // The hint is kept as given even though the multisampling it belongs to was dropped.
    EXPECT_EQ(eight->getFSAAHint(), "Quality");
    RenderWindow* plain = window({{"FSAA", "8"}});
    EXPECT_EQ(plain->getFSAA(), 0u);
    EXPECT_FALSE(plain->isHardwareGammaEnabled());
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 0);
    // GL keeps its error flag per context, so this speaks for the context of the last window made.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Win32Platform, SwapIntervalAndSharedObjects)
{
    RenderWindow* first = window({{"vsync", "true"}, {"vsyncInterval", "2"}});
    // This is a function pointer that stays null when the driver lacks the extension; calling it
    // unchecked would crash the test run.
    ASSERT_TRUE(wglGetSwapIntervalEXT);
    EXPECT_EQ(wglGetSwapIntervalEXT(), 2);
    HGLRC firstContext = wglGetCurrentContext();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // glGenTextures only reserves a name. It becomes a texture on its first bind, and until then
    // glIsTexture would say false even in this context.
    glBindTexture(GL_TEXTURE_2D, tex);

    // A later window leaves the first context current and shares its objects.
    NameValuePairList none;
    // Made through the root and not through the fixture's window(), which would leave the new
    // context current and hide what is checked next.
    RenderWindow* second = e.root->createRenderWindow("second", 64, 64, false, &none);
    EXPECT_EQ(wglGetCurrentContext(), firstContext);
    e.rs->_setRenderTarget(second);
    EXPECT_NE(wglGetCurrentContext(), firstContext);
    // The swap interval goes with the window: the second asked for no vsync, so 0 is in force
    // while the first keeps its 2.
    EXPECT_EQ(wglGetSwapIntervalEXT(), 0);
    EXPECT_TRUE(glIsTexture(tex));
    e.rs->_setRenderTarget(first);
    glDeleteTextures(1, &tex);
}

TEST_F(Win32Platform, ExternalWindowsAndTheirFailures)
{
    // Brings GL up with an ordinary window first, so the external ones below are later windows.
    window({});
    // The application owns the pixel format: this window sets none and swaps nothing.
    PlainWindow app;
    // A window's pixel format can be set only once, so the application has to choose it before the
    // window is adopted.
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 24;
    int format = ChoosePixelFormat(app.hdc, &pfd);
    ASSERT_TRUE(SetPixelFormat(app.hdc, format, &pfd));
    // "externalGLControl" is what makes the platform leave the format alone; the last case omits
    // it and fails for that reason.
    RenderWindow* adopted = window({{"externalWindowHandle", app.handle()}, {"externalGLControl", "true"}});
    EXPECT_EQ(handleOf(adopted), app.hwnd);
    EXPECT_EQ(GetPixelFormat(app.hdc), format);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The last argument follows the height of the target, 32 for this window and not the fixture's
    // usual 64.
    EXPECT_EQ(VeskTest::readPixel(4, 4, 32).g, 255);
    e.rs->destroyRenderWindow(adopted->getName());
    EXPECT_TRUE(IsWindow(app.hwnd)) << "an adopted window is not destroyed";

    // Without any pixel format no context can be made for it.
    PlainWindow bare;
    String text = errorText([&] { window({{"externalWindowHandle", bare.handle()}, {"externalGLControl", "true"}}); });
    // rfind at position 0 tests for a prefix. The rest of the message is the system's own text and
    // may vary.
    EXPECT_EQ(text.rfind("Win32Window::create: wglCreateContext failed: ", 0), 0u) << text;

    // A window whose format differs from every one this platform would choose.
    PlainWindow taken;
    // The return value is the highest format index; indices start at 1, and 0 can therefore mean
    // "not found" below.
    int count = DescribePixelFormat(taken.hdc, 1, sizeof(pfd), &pfd);
    int other = 0;
    // The loop ends as soon as a format matches and before the next one is described, so pfd still
    // holds the matching description when SetPixelFormat uses it.
    for (int i = 1; i <= count && !other; ++i)
    {
        DescribePixelFormat(taken.hdc, i, sizeof(pfd), &pfd);
        if ((pfd.dwFlags & PFD_SUPPORT_OPENGL) && (pfd.dwFlags & PFD_DRAW_TO_WINDOW) && pfd.cDepthBits == 0 &&
            !(pfd.dwFlags & PFD_DOUBLEBUFFER))
            other = i;
    }
    ASSERT_NE(other, 0);
    ASSERT_TRUE(SetPixelFormat(taken.hdc, other, &pfd));
    // The platform now picks a format itself, but the window already has a different one that
    // cannot be replaced.
    EXPECT_EQ(errorText([&] { window({{"externalWindowHandle", taken.handle()}}); }),
              "Win32Window::create: selectPixelFormat failed");
}

TEST_F(Win32Platform, ReadBackIsTopRowFirst)
{
    RenderWindow* w = window({{"border", "none"}}, 16, 16);
    RenderWindow* other = window({});
    e.rs->_setRenderTarget(w);
    // The scissor box limits glClear, while the viewport does not, so it is what splits the window
    // into two colours.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 8, 16, 8);  // GL's upper half
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 16, 8);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // No viewport: the read makes the window current itself.
    e.rs->_setRenderTarget(other);

    unsigned char whole[16 * 16 * 3];
    w->copyContentsToMemory(PixelBox(16, 16, 1, PF_BYTE_RGB, whole), RenderTarget::FB_BACK);
    EXPECT_EQ(whole[0], 255);
    EXPECT_EQ(whole[2], 0);
    // Row 15 starts at byte 15 * 16 * 3 = 720 and its blue byte is 722. GL's bottom row must have
    // ended up last.
    EXPECT_EQ(whole[15 * 16 * 3 + 2], 255);

    // A box across the middle that does not reach the bottom: two red rows, then two blue ones.
    unsigned char part[2 * 4 * 3];
    // The box covers columns 2 and 3 and rows 6 to 9; rows 6 and 7 are red, 8 and 9 blue. Its rows
    // are 2 * 3 = 6 bytes apart. GL's default pack alignment of 4 would pad them to 8 and shift
    // every row after the first.
    w->copyContentsToMemory(PixelBox(Box(2, 6, 4, 10), PF_BYTE_RGB, part), RenderTarget::FB_BACK);
    EXPECT_EQ(part[0], 255);
    EXPECT_EQ(part[1 * 6 + 0], 255);
    EXPECT_EQ(part[2 * 6 + 2], 255);
    EXPECT_EQ(part[3 * 6 + 2], 255);
    EXPECT_EQ(part[3 * 6 + 0], 0);

    // One column too many, one row too many, a depth of 2, and a format without a GL counterpart
    // here. A 17 x 16 box needs 816 bytes and the buffer has 768, so the refusal must come before
    // anything is written.
    const struct { PixelBox box; const char* text; } bad[] = {
        {PixelBox(Box(0, 0, 17, 16), PF_BYTE_RGB, whole), "Invalid box."},
        {PixelBox(Box(0, 0, 16, 17), PF_BYTE_RGB, whole), "Invalid box."},
        {PixelBox(Box(0, 0, 0, 4, 4, 2), PF_BYTE_RGB, whole), "Invalid box."},
        {PixelBox(Box(0, 0, 4, 4), PF_A4L4, whole), "Unsupported format."}};
    for (const auto& b : bad)
        EXPECT_EQ(errorText([&] { w->copyContentsToMemory(b.box); }),
                  String("Win32Window::copyContentsToMemory: ") + b.text);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Win32Platform, SizesWin32WindowsCannotTakeAreRefusedWithNothingMade)
{
    // Positions in a client area travel as signed 16-bit halves of a message's lParam.
    const String bound = "Win32Window::create: Window size must be at most 32767 x 32767, not ";

    // The first window, from the options, with GL not up yet (windowed, it used to be cut
    // down to the work area behind the engine's back).
    e.rs->setConfigOption("Video Mode", "100000 x 16");
    // The option accepts the value, as it is well formed. The limit applies when the window is
    // created from it.
    EXPECT_EQ(errorText([&] { e.root->initialise(true, "Win32Platform video mode"); }), bound + "100000 x 16");
    EXPECT_EQ(FindWindowA("VeskGLWindow", "Win32Platform video mode"), HWND(0));

    // 32768 is one more than a signed 16-bit value can hold. The second case exceeds the height
    // and takes the full-screen path, so both dimensions and both modes are tested.
    const struct
    {
        const char* title;
        unsigned int width, height;
        bool fullScreen;
    } cases[] = {{"Win32Platform wide", 32768, 16, false}, {"Win32Platform tall", 16, 40000, true}};
    // Outer sizes reach CreateWindowEx as asked.
    const NameValuePairList outer = {{"outerDimensions", "true"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(errorText([&] { e.root->createRenderWindow(c.title, c.width, c.height, c.fullScreen, &outer); }),
                  bound + std::to_string(c.width) + " x " + std::to_string(c.height));
        // A refused window must not stay registered under its name either.
        EXPECT_EQ(e.rs->getRenderTarget(c.title), nullptr);
        EXPECT_EQ(FindWindowA("VeskGLWindow", c.title), HWND(0));
    }
    EXPECT_EQ(VeskTest::currentGLContext(), nullptr) << "no context was made";
    EXPECT_FALSE(static_cast<GLRenderSystem*>(e.rs)->isGLInitialised());
}

TEST_F(Win32Platform, FullScreenSwitching)
{
    e.root->initialise(false);
    NameValuePairList params;
    RenderWindow* fs = e.root->createRenderWindow("fs", 1280, 1024, true, &params);
    // Read once and used to the end: switching modes changes the style of the same window and does
    // not make a new one.
    HWND hwnd = handleOf(fs);
    EXPECT_TRUE(fs->isFullScreen());
    EXPECT_EQ(fs->getColourDepth(), 32u);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(fs->isActive());

    // Wine cannot change the size of the Xvfb screen: the switch is logged and the window goes on.
    e.log->clear();
    fs->setFullscreen(true, 800, 600);
    EXPECT_TRUE(criticalLogged(*e.log, "ChangeDisplaySettings failed"));
    // The window takes the size asked for even though the display mode stayed as it was.
    EXPECT_EQ(fs->getWidth(), 800u);
    e.rs->_setRenderTarget(fs);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(VeskTest::readPixel(5, 5, 600).g, 255);

    fs->setFullscreen(false, 320, 240);
    EXPECT_FALSE(fs->isFullScreen());
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // WS_OVERLAPPEDWINDOW is a group of bits, and all of them must have come back, not just some.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(fs->getWidth(), 320u);
    EXPECT_EQ(fs->getHeight(), 240u);
    RECT rc;
    // A client rectangle starts at (0, 0), so its right edge is the width.
    GetClientRect(hwnd, &rc);
    EXPECT_EQ(rc.right, 320);
}

TEST_F(Win32Platform, PBufferOfEachComponentType)
{
    window({});
    ASSERT_TRUE(e.rs->getCapabilities() != nullptr);
    GLSupport* s = static_cast<GLRenderSystem*>(e.rs)->getGLSupport();
    ASSERT_TRUE(s->supportsPBuffers());
    // Context and device context are both kept because wglMakeCurrent needs the pair to restore
    // them at the end of each pass.
    HGLRC mainContext = wglGetCurrentContext();
    HDC mainDC = wglGetCurrentDC();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);

    const struct { PixelComponentType type; String channels; } cases[] = {
        {PCT_BYTE, "bits=8 float=false"},
        {PCT_SHORT, "bits=16 float=false"},
        {PCT_FLOAT16, "bits=16 float=true"},
        {PCT_FLOAT32, "bits=32 float=true"}};
    int made = 0;
    for (const auto& c : cases)
    {
        e.log->clear();
        std::unique_ptr<GLPBuffer> pb;
        // Creation runs inside errorText so that a failure leaves pb null and its text can be
        // shown by the assertion below.
        String error = errorText([&] { pb.reset(s->createPBuffer(c.type, 64, 32)); });
        EXPECT_TRUE(e.log->contains(" Win32PBuffer::Creating PBuffer of format " + c.channels)) << c.channels;
        EXPECT_EQ(wglGetCurrentContext(), mainContext);
        ASSERT_TRUE(pb) << error;
        // Wine advertises float pixel formats but has none: those types get the 8-bit format.
        if (e.log->contains(" Win32PBuffer::No pixel format with " + c.channels + "; using bits=8 float=false"))
        {
            EXPECT_NE(c.type, PCT_BYTE) << "8-bit PBuffers are always there";
        }
        ++made;
        EXPECT_EQ(pb->getWidth(), 64u);
        EXPECT_EQ(pb->getHeight(), 32u);
        EXPECT_TRUE(e.log->contains("Win32RenderTexture::PBuffer created -- Real dimensions 64x32"));
        pb->getContext()->setCurrent();
        EXPECT_NE(wglGetCurrentContext(), mainContext);
        EXPECT_TRUE(glIsTexture(tex)) << "the PBuffer's context shares objects";
        glViewport(0, 0, 64, 32);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Reading as floats works for 8-bit and float formats alike, and 0 and 1 are exact in
        // both.
        GLfloat px[4] = {0, 0, 0, 0};
        glReadPixels(3, 3, 1, 1, GL_RGBA, GL_FLOAT, px);
        EXPECT_FLOAT_EQ(px[0], 1.0f);
        EXPECT_FLOAT_EQ(px[1], 0.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        pb->getContext()->endCurrent();
        // Must come before the pass ends: pb is destroyed there, and its context should not be
        // current then. The next pass also compares with mainContext.
        wglMakeCurrent(mainDC, mainContext);
    }
    EXPECT_EQ(made, 4);
    int bits = -1;
    bool isFloat = true;
    // 7 is none of the types used above. Both outputs start at other values, so the checks show
    // that each was really written.
    GLPBuffer::channelFormat(static_cast<PixelComponentType>(7), bits, isFloat);
    EXPECT_EQ(bits, 0);
    EXPECT_FALSE(isFloat);
    glDeleteTextures(1, &tex);
}

TEST_F(Win32Platform, ClonedContextOnAnotherThread)
{
    window({});
    GLContext* main = 0;
    e.rs->getRenderTargets().begin()->second->getCustomAttribute("GLCONTEXT", &main);
    ASSERT_NE(main, nullptr);
    HGLRC mainContext = wglGetCurrentContext();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);

    std::unique_ptr<GLContext> clone;
    // The worker only records what it sees; the checks run on this thread after join().
    bool current = false, shared = false, clean = false;
    std::thread worker([&] {
        // Cloned on the worker itself. A current context belongs to one thread, so the main one
        // stays current on the thread that waits.
        clone.reset(main->clone());
        clone->setCurrent();
        current = wglGetCurrentContext() != 0 && wglGetCurrentContext() != mainContext;
        shared = glIsTexture(tex) == GL_TRUE;
        clean = glGetError() == GL_NO_ERROR;
        // Has to happen before the thread ends: a context that is current on another thread cannot
        // be deleted from this one.
        clone->endCurrent();
    });
    worker.join();
    EXPECT_TRUE(current);
    EXPECT_TRUE(shared) << "the clone shares objects with the main context";
    EXPECT_TRUE(clean);
    EXPECT_EQ(wglGetCurrentContext(), mainContext) << "cloning leaves this thread's context alone";

    Win32Context* c = static_cast<Win32Context*>(clone.get());
    c->releaseContext();
    EXPECT_EQ(c->getRenderingContext(), nullptr);
    c->releaseContext();  // a second release deletes nothing
    // The destructor runs on a context already released twice and must cope with the null handle.
    clone.reset();
    glDeleteTextures(1, &tex);
}
