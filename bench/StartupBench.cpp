// From Root::initialise to the first window with GL up (the render system's
// _initialise, window creation, context, GLEW, capabilities, one-time state), against
// the bare GLX bring-up an application would write by hand, in the same run.
// Each run opens its own display connection first, as the engine does when its module is
// loaded; shutdown (the engine's Root going, the bare context and connection closed) is
// timed as well. The same bring-up with framebuffer copies chosen shows what the frame
// buffer object format probe adds.
//
// Usage: StartupBench [--quick]   (needs DISPLAY; --quick runs few times, for callgrind)

#include "VeskBench.h"

#include "VeskRenderSystem.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace VeskBench;

namespace {

const char kProbeRow[] = "with the FBO format probe / without (Copy)";
const char kProbeNote[] = "The probe row compares two engine bring-ups: frame buffer objects (the default, with the "
                          "format probe) against framebuffer copies (no probe); its ratio is the probe's share.";

/// The least GLX program that ends with a current context on a mapped window and GLEW loaded.
struct BareGLX
{
    Display* display = 0;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = 0;

    /** A new connection and its GLX screen, outside the timed region: the engine opens its
        own display and probes GLX when the module is loaded, before _initialise. */
    void open()
    {
        // A connection refused right after the previous one closed has been seen on Xvfb
        // once in a while; retry rather than lose the run.
        for (int attempt = 0; attempt < 3 && !display; ++attempt)
            display = XOpenDisplay(0);
        if (!display)
            fail("XOpenDisplay");
        int major = 0, minor = 0;
        glXQueryVersion(display, &major, &minor);
        glXQueryExtensionsString(display, DefaultScreen(display));
        int count = 0;
        XFree(glXGetFBConfigs(display, DefaultScreen(display), &count));
    }

    void up()
    {
        const int attribs[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_DOUBLEBUFFER, True,
                               GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attribs, &count);
        if (!configs || count == 0)
            fail("glXChooseFBConfig");
        GLXFBConfig config = configs[0];
        XFree(configs);
        XVisualInfo* vi = glXGetVisualFromFBConfig(display, config);
        if (!vi)
            fail("glXGetVisualFromFBConfig");
        Window root = RootWindow(display, vi->screen);
        colormap = XCreateColormap(display, root, vi->visual, AllocNone);
        XSetWindowAttributes swa = {};
        swa.colormap = colormap;
        swa.border_pixel = 0;
        window = XCreateWindow(display, root, 0, 0, 16, 16, 0, vi->depth, InputOutput, vi->visual,
                               CWColormap | CWBorderPixel, &swa);
        XFree(vi);
        XMapWindow(display, window);
        context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, 0, True);
        if (!context || !glXMakeCurrent(display, window, context))
            fail("glXCreateNewContext/glXMakeCurrent");
        if (glewInit() != GLEW_OK)
            fail("glewInit");
    }

    void down()
    {
        glXMakeCurrent(display, None, 0);
        glXDestroyContext(display, context);
        XDestroyWindow(display, window);
        XFreeColormap(display, colormap);
        window = 0;
        colormap = 0;
        context = 0;
    }

    void close()
    {
        XCloseDisplay(display);
        display = 0;
    }

    static void fail(const char* what)
    {
        const char* d = std::getenv("DISPLAY");
        std::fprintf(stderr, "bare GLX bring-up failed at %s (DISPLAY %s)\n", what, d ? d : "not set");
        std::exit(1);
    }
};

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "StartupBench");
    bool hookWorks = checkAllocHook();
    Report report("StartupBench");

    // One of each first: the driver's own first-use work (shader cache, library loading)
    // should not land on whichever path happens to run first.
    {
        Engine warm("StartupBench.log");
        warm.bringUp();
    }
    {
        BareGLX bare;
        bare.open();
        bare.up();
        bare.down();
        bare.close();
    }

    // Each run starts as the engine does: a display connection of its own, opened before the
    // timed region (the engine opens its display when the module is loaded), and the first
    // context made on it inside (which starts the driver's threads for that connection).
    // Shutdown is everything after: the engine's Root going away, the bare context, window
    // and connection closed.
    if (opt.callgrind)
    {
        std::unique_ptr<Engine> e(new Engine("StartupBench.log"));
        uint64_t vUp = instructions("startup vesk", [&] { e->bringUp(); });
        uint64_t vDown = instructions("shutdown vesk", [&] { e.reset(); });
        uint64_t noProbe = 0;
        {
            Engine copy("StartupBench.log");
            copy.rs->setConfigOption("RTT Preferred Mode", "Copy");
            noProbe = instructions("startup vesk without probe", [&] { copy.bringUp(); });
        }
        BareGLX bare;
        bare.open();
        uint64_t rUp = instructions("startup raw", [&] { bare.up(); });
        uint64_t rDown = instructions("shutdown raw", [&] {
            bare.down();
            bare.close();
        });
        report.add("initialise to first window", "instructions", double(vUp), double(rUp));
        report.add("shutdown", "instructions", double(vDown), double(rDown));
        report.add(kProbeRow, "instructions", double(vUp), double(noProbe));
        char goal[200];
        std::snprintf(goal, sizeof(goal), "Bring-up %.2f x bare context creation (goal: at most 1.3 x): %s.",
                      double(vUp) / double(rUp), vUp <= 1.3 * rUp ? "met" : "not met");
        report.note(goal);
        report.note(kProbeNote);
        report.print();
        return 0;
    }

    const int runs = opt.quick ? 3 : 15;
    std::vector<double> vesk, raw, vDown, rDown, noProbe;
    unsigned long vAllocs = 0, rAllocs = 0;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (int i = 0; i < runs; ++i)
    {
        {
            std::unique_ptr<Engine> e(new Engine("StartupBench.log"));
            auto t0 = Clock::now();
            if (i == 0 && hookWorks)
                vAllocs = countAllocations([&] { e->bringUp(); });
            else
                e->bringUp();
            auto t1 = Clock::now();
            e.reset();
            auto t2 = Clock::now();
            vesk.push_back(ms(t0, t1));
            vDown.push_back(ms(t1, t2));
        }
        {
            // The same bring-up with framebuffer copies chosen: no frame buffer object manager, no probe.
            Engine e("StartupBench.log");
            e.rs->setConfigOption("RTT Preferred Mode", "Copy");
            auto t0 = Clock::now();
            e.bringUp();
            noProbe.push_back(ms(t0, Clock::now()));
        }
        BareGLX bare;
        bare.open();
        auto t0 = Clock::now();
        if (i == 0 && hookWorks)
            rAllocs = countAllocations([&] { bare.up(); });
        else
            bare.up();
        auto t1 = Clock::now();
        bare.down();
        bare.close();
        auto t2 = Clock::now();
        raw.push_back(ms(t0, t1));
        rDown.push_back(ms(t1, t2));
    }
    report.add("initialise to first window", "ms (median)", median(vesk), median(raw));
    report.add("shutdown", "ms (median)", median(vDown), median(rDown));
    if (hookWorks)
        report.add("initialise to first window", "heap allocations", double(vAllocs), double(rAllocs));
    report.add(kProbeRow, "ms (median)", median(vesk), median(noProbe));
    report.note(kProbeNote);
    report.print();
    return 0;
}
