/*
 * Brings up what a GL test needs: a display, a root with the GL render system selected, a record
 * of the default log and a folder for output. The Engine constructor takes these in a fixed order:
 * the display first, then the root, then the log capture, which attaches to the default log.
 * Windows come later and initialise the root on first use. The Xvfb process id is shared by the
 * code that starts the server and the exit handler that stops it.
 */
#include "VeskTestSupport.h"

#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/types.h>

#if defined(_WIN32)
#   ifndef NOMINMAX
#       define NOMINMAX
#   endif
#   define WIN32_LEAN_AND_MEAN
#   include <windows.h>
#   include <GL/gl.h>
#else
#   include <GL/glx.h>
#   include <signal.h>
#   include <sys/wait.h>
#   include <unistd.h>
#endif

namespace VeskTest {

LogCapture::LogCapture() { Vesk::LogManager::getSingleton().getDefaultLog()->addListener(this); }

// The log manager or its default log may already be gone when a capture dies, so both are checked
// before the listener is removed.
LogCapture::~LogCapture()
{
    if (Vesk::LogManager* lm = Vesk::LogManager::getSingletonPtr())
        if (lm->getDefaultLog())
            lm->getDefaultLog()->removeListener(this);
}

void LogCapture::messageLogged(const String& message, Vesk::LogMessageLevel lml, bool, const String&, bool&)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(Line{message, lml});
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

std::vector<String> LogCapture::texts() const
{
    std::vector<String> out;
    // lines() takes the lock itself. Holding mMutex here as well would deadlock, since std::mutex
    // is not recursive.
    for (const Line& l : lines())
        out.push_back(l.text);
    return out;
}

bool LogCapture::contains(const String& text) const { return indexOf(text) >= 0; }

// Compares whole lines, not substrings, on a snapshot of the log. A `from` past the end gives -1.
int LogCapture::indexOf(const String& text, size_t from) const
{
    std::vector<Line> l = lines();
    for (size_t i = from; i < l.size(); ++i)
        if (l[i].text == text)
            return static_cast<int>(i);
    return -1;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
}

#if defined(_WIN32)

// Under Wine the X display is the one Wine was started with: nothing to start.
void ensureDisplay() {}

void* currentGLContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

#else

void* currentGLContext() { return reinterpret_cast<void*>(glXGetCurrentContext()); }

namespace {
// Process id of the server: 0 when none was started, -1 after a failed fork, which also stops
// later attempts.
pid_t gXvfb = 0;
void stopXvfb()
{
    // kill() with -1 would signal every process the user may signal, so a failed fork must not get
    // through.
    if (gXvfb > 0)
    {
        kill(gXvfb, SIGTERM);
        waitpid(gXvfb, 0, 0);
        gXvfb = 0;
    }
}
}

void ensureDisplay()
{
    if (std::getenv("DISPLAY") || gXvfb)
        return;
    int fds[2];
    if (pipe(fds) != 0)
        return;
    gXvfb = fork();
    // The server picks a free display number and writes it to the inherited pipe end. _exit keeps
    // the child from running the parent's exit handlers when exec fails.
    if (gXvfb == 0)
    {
        close(fds[0]);
        String fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(0));
        _exit(127);
    }
    // With the parent's write end closed, read() sees end of file if the child dies instead of
    // blocking forever.
    close(fds[1]);
    char buf[32] = {0};
    ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
    close(fds[0]);
    if (n > 0)
    {
        // "99\n" becomes ":99".
        String display = ":" + String(buf, static_cast<size_t>(n));
        while (!display.empty() && (display.back() == '\n' || display.back() == ' '))
            display.pop_back();
        setenv("DISPLAY", display.c_str(), 1);
        std::atexit(stopXvfb);
    }
}

#endif

Engine::Engine(const String& logName)
{
    ensureDisplay();
    root.reset(new Vesk::Root(outputPath(logName)));
    log.reset(new LogCapture());
    root->loadPlugin("RenderSystem_GL");
    rs = root->getRenderSystemByName("OpenGL Rendering Subsystem");
    if (rs)
    {
        root->setRenderSystem(rs);
        rs->setConfigOption("Full Screen", "No");
#if defined(VESK_TEST_DEBUG_OUTPUT)
        rs->setConfigOption("Debug Output", "Yes");
#endif
    }
}

Engine::~Engine()
{
    // The capture detaches while the root still exists.
    log.reset();
    root.reset();
}

Vesk::RenderWindow* Engine::window(const Vesk::NameValuePairList& params, unsigned int width, unsigned int height)
{
    if (!root->isInitialised())
        root->initialise(false);
    Vesk::RenderWindow* win =
        root->createRenderWindow("w" + std::to_string(mWindowCount++), width, height, false, &params);
    rs->_setRenderTarget(win);
    return win;
}

String outputPath(const String& name)
{
    // Beside the build's bin folder, found from the executable, so that a test started
    // from anywhere (the source root included) writes into the build tree only.
    static const std::filesystem::path dir = [] {
#if defined(_WIN32)
        char exe[MAX_PATH] = {};
        GetModuleFileNameA(0, exe, MAX_PATH);
        std::filesystem::path self(exe);
#else
        std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
#endif
        // For /build/bin/tests this gives /build/test-output.
        std::filesystem::path out = self.parent_path().parent_path() / "test-output";
        std::filesystem::create_directories(out);
        return out;
    }();
    return (dir / name).string();
}

String artifactPath(const String& name) { return outputPath(name); }

}
