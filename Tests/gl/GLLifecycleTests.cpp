// Bring-up, windows, contexts, threads and shutdown of the GL render system,
// loaded as a module through the engine's root, on the real driver.

#include "VeskTestSupport.h"

#include "VeskDriverSeam.h"
#include "VeskTestQuad.h"

#include "VeskException.h"
#include "platform/VeskGLContext.h"
#include "core/VeskGLRenderSystem.h"
#include "platform/VeskGLSupport.h"
#include "textures/VeskGLTextureManager.h"
#include "programs/VeskGLGpuProgramManager.h"
#include "VeskGpuProgramManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskPlugin.h"
#include "VeskRenderSystemCapabilities.h"
#include "VeskRenderTexture.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <cstdlib>
#include <functional>
#include <thread>

#if defined(_WIN32)
#   define WIN32_LEAN_AND_MEAN
#   include <windows.h>
#else
#   include <X11/Xlib.h>
#endif

#if defined(__has_feature)
#   if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature, other compilers through
// __SANITIZE_ADDRESS__. Should both branches apply, the two definitions are identical, which the
// preprocessor accepts.
#       define VESK_ASAN 1
#   endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#   define VESK_ASAN 1
#endif
#if defined(VESK_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
#   include <malloc.h>
#else
#   include <malloc.h>
#endif

using namespace Vesk;
using VeskTest::Engine;
using VeskTest::currentGLContext;

namespace {
// What the platform layer calls itself in the log.
#if defined(_WIN32)
const char* const kSubsystemStart = "*** Starting Win32GL Subsystem ***";
// The name and size must match what bringUp passes, since the bring-up test looks for this text at
// the start of a log line.
const char* const kWindowCreated = "Created Win32Window 'main' : 64x64";
const char* const kPlatformExtensions = "Supported WGL extensions: ";
const char* const kPlatformMultisample = "WGL_ARB_multisample";
#else
const char* const kSubsystemStart = "*** Starting GLX Subsystem ***";
const char* const kWindowCreated = "Created X11Window 'main' : 64x64";
const char* const kPlatformExtensions = "Supported GLX extensions: ";
const char* const kPlatformMultisample = "GLX_ARB_multisample";
#endif
}

namespace {

// The cast is unchecked, so it holds as long as the engine's render system is the one from the GL
// plug-in.
GLRenderSystem* glrs(const Engine& e) { return static_cast<GLRenderSystem*>(e.rs); }

// The pointer starts out null, so a target that writes nothing for this attribute yields null
// rather than garbage.
GLContext* contextOf(RenderTarget* t)
{
    GLContext* c = 0;
    t->getCustomAttribute("GLCONTEXT", &c);
    return c;
}

// Gives the bytes allocated at this moment, from whichever allocator is in force: the address
// sanitizer replaces malloc, so the C library's own figures would miss its blocks. What each
// branch counts differs, so compare two readings from the same run and not figures from different
// builds.
size_t heapInUse()
{
#if defined(VESK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C runtime's heap, which every module of the process allocates from.
    size_t used = 0;
    _HEAPINFO info;
    // A null entry pointer makes _heapwalk start at the first block. Each call then advances the
    // structure itself, and the walk ends on the first result other than _HEAPOK, normally
    // _HEAPEND.
    info._pentry = 0;
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY)
            used += info._size;
    return used;
#else
    return mallinfo2().uordblks;
#endif
}

// The test framework builds a new fixture object for each test, so each one starts with its own
// engine and no window. Tests that must control the engine's lifetime or its log name use plain
// TEST with a local Engine instead.
class Lifecycle : public ::testing::Test
{
protected:
    Engine e{"GLLifecycleTests.log"};

    // Initialising with false leaves GL without a context; the first window brings one and starts
    // GL up. Null params and an empty list are not the same here, because the creation log line
    // depends on it.
    RenderWindow* bringUp(const char* name = "main", const NameValuePairList* params = 0)
    {
        e.root->initialise(false);
        return e.root->createRenderWindow(name, 64, 64, false, params);
    }
};

}

TEST(Plugin, RegistersItsRenderSystemAndReloads)
{
    // The engine is destroyed at the end of each round, so the second round shows that the plug-in
    // can register again after an unload. A registration left over from the first would make the
    // plug-in count 2 instead of 1.
    for (int round = 0; round < 2; ++round)
    {
        Engine e("GLLifecycleTests-plugin.log");
        ASSERT_NE(e.rs, nullptr);
        ASSERT_EQ(e.root->getInstalledPlugins().size(), 1u);
        EXPECT_EQ(e.root->getInstalledPlugins()[0]->getName(), "GL RenderSystem");
        EXPECT_EQ(e.rs->getName(), "OpenGL Rendering Subsystem");
        EXPECT_TRUE(e.log->contains("OpenGL Rendering Subsystem created."));
        EXPECT_EQ(e.rs->getConfigOptions().size(), 10u);
    }
}

TEST(Plugin, ItsExceptionsOutliveTheUnloadedModule)
{
    // An exception raised in the plug-in leaves a scope that owns the engine: the root
    // (and with it the module) is gone before the handler looks at it.
#if defined(_WIN32)
    // Each module links its own C++ runtime, and the in-flight exception belongs to the
    // plug-in's: unloading that DLL during the unwinding takes the exception's code with it.
    GTEST_SKIP() << "a plug-in's exception does not survive unloading the plug-in DLL while it propagates";
#endif
    // The lambda gives the engine a scope that ends before the handler runs. The engine is never
    // initialised, so there is no render-to-texture manager and the call throws; unwinding then
    // destroys the engine while the exception is in flight.
    auto raise = [] {
        Engine e("GLLifecycleTests-plugin.log");
        e.rs->createMultiRenderTarget("mrt");
    };
    try
    {
        raise();
        FAIL() << "nothing raised";
    }
    catch (const std::exception& ex)
    {
        EXPECT_NE(String(ex.what()).find("No render-to-texture manager to create 'mrt'"), String::npos);
        // The dynamic_cast reads the exception's virtual table and type information, so it works
        // only if those, and not just the message text, outlive the module.
        EXPECT_NE(dynamic_cast<const RenderingAPIException*>(&ex), nullptr);
    }
}

TEST_F(Lifecycle, BringUpLogsInOrderAndDetectsTheDriver)
{
    // Passing parameters is what makes the window creation line appear in the log. They are given
    // title first but expected back sorted by key, with depthBuffer first.
    NameValuePairList params{{"title", "t"}, {"depthBuffer", "true"}};
    bringUp("main", &params);
    std::vector<String> lines = e.log->texts();
    // Returns the index of the first line that begins with the prefix, or -1. Matching the
    // beginning alone lets "GL_VERSION = " fit whatever version the driver reports.
    auto find = [&](const String& prefix) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const char* order[] = {kSubsystemStart,
                           "GLRenderSystem::_createRenderWindow \"main\", 64x64 windowed  miscParams: depthBuffer=true title=t ",
                           kWindowCreated,
                           "GL_VERSION = ",
                           "GL_VENDOR = ",
                           "GL_RENDERER = ",
                           "GL_EXTENSIONS = ",
                           kPlatformExtensions,
                           "***************************",
                           "*** GL Renderer Started ***",
                           "RenderSystem capabilities"};
    // Starting at -1 lets index 0 pass while a missing line, also -1, fails. If one line is at 7
    // and the next is missing, -1 > 7 fails; last then drops to -1, so a following line at 9 is
    // not reported as well.
    int last = -1;
    for (const char* line : order)
    {
        int at = find(line);
        EXPECT_GT(at, last) << line;
        last = at;
    }
    EXPECT_TRUE(glrs(e)->isGLInitialised());
    const DriverVersion& v = e.rs->getDriverVersion();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    ASSERT_NE(e.rs->getCapabilities(), nullptr);
    EXPECT_EQ(e.rs->getCapabilities()->getRenderSystemName(), "OpenGL Rendering Subsystem");
    EXPECT_EQ(e.rs->getCapabilities()->getDeviceName(),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_TRUE(glrs(e)->getGLSupport()->checkExtension("GL_ARB_multisample"));
    EXPECT_TRUE(glrs(e)->getGLSupport()->checkExtension(kPlatformMultisample));
    // GL holds an error until it is read, so this also catches one left behind by the bring-up and
    // not just by the queries above.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Lifecycle, WindowLogLineOnlyWithParameters)
{
    bringUp("main");
    // Drops the lines of the first window, so the checks below see what the later windows write.
    e.log->clear();
    e.root->createRenderWindow("second", 32, 32, false, 0);
    for (const String& l : e.log->texts())
        EXPECT_EQ(l.find("GLRenderSystem::_createRenderWindow"), String::npos) << l;
    // An empty list still counts as parameters: the line is written, with nothing after
    // "miscParams: ".
    NameValuePairList empty;
    e.root->createRenderWindow("third", 32, 32, false, &empty);
    EXPECT_TRUE(e.log->contains("GLRenderSystem::_createRenderWindow \"third\", 32x32 windowed  miscParams: "));
    EXPECT_EQ(e.log->indexOf("*** GL Renderer Started ***"), -1) << "later windows repeat no bring-up";
}

namespace {
// A target that is not a window and has little more than a name, which is all the duplicate check
// needs. It shows that windows share one set of names with other targets.
struct FakeRenderTexture : RenderTexture
{
    explicit FakeRenderTexture(const String& name) { mName = name; }
    void copyContentsToMemory(const PixelBox&, FrameBuffer) override {}
};
}

TEST_F(Lifecycle, DuplicateNamesRaiseAndCreateNothing)
{
    bringUp("main");
    e.rs->attachRenderTarget(*new FakeRenderTexture("rtt"));
    // Counted after both names are taken, so a window that was added before the exception would
    // show up as a larger number.
    const size_t before = e.rs->getRenderTargets().size();
    for (const char* name : {"main", "rtt"})
    {
        try
        {
            e.root->createRenderWindow(name, 32, 32, false);
            FAIL() << name;
        }
        catch (const InvalidParametersException& ex)
        {
            EXPECT_EQ(ex.getDescription(), String("Window with name '") + name + "' already exists");
            EXPECT_EQ(ex.getSource(), "GLRenderSystem::_createRenderWindow");
        }
    }
    EXPECT_EQ(e.rs->getRenderTargets().size(), before);
}

TEST_F(Lifecycle, ContextsSwitchOnlyToAnotherTargetsContext)
{
    RenderWindow* main = bringUp("main");
    GLContext* mainCtx = contextOf(main);
    ASSERT_NE(mainCtx, nullptr);
    EXPECT_EQ(glrs(e)->_getMainContext(), mainCtx);
    // This is the platform's own record of the current context. The test compares it alongside the
    // render system's record, since the two could drift apart.
    void* mainGLX = currentGLContext();

    RenderWindow* second = e.root->createRenderWindow("second", 32, 32, false);
    EXPECT_EQ(currentGLContext(), mainGLX) << "a second window leaves the current context";
    EXPECT_EQ(glrs(e)->_getCurrentContext(), mainCtx);

    e.rs->_setRenderTarget(second);
    EXPECT_EQ(glrs(e)->_getCurrentContext(), contextOf(second));
    EXPECT_NE(currentGLContext(), mainGLX);
    EXPECT_TRUE(contextOf(second)->getInitialized()) << "first use gives the context its one-time state";
    // GL enables dithering by default, so finding it off shows that the one-time state was applied
    // to this context too and not just to the first one.
    GLboolean dither = glIsEnabled(GL_DITHER);
    EXPECT_FALSE(dither);

    // Objects are shared between the windows' contexts.
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // glGenTextures merely reserves a name; the first bind creates the object. Without it
    // glIsTexture would return false even with sharing in place.
    glBindTexture(GL_TEXTURE_2D, tex);
    e.rs->_setRenderTarget(main);
    EXPECT_TRUE(glIsTexture(tex));
    glDeleteTextures(1, &tex);
    // No target keeps the context (and does not crash).
    e.rs->_setRenderTarget(0);
    EXPECT_EQ(glrs(e)->_getCurrentContext(), mainCtx);

    // Destroying the current window's context goes back to the main one.
    e.rs->_setRenderTarget(second);
    // The second window is made current just before this, as otherwise there would be no fallback
    // to observe.
    e.rs->destroyRenderWindow("second");
    EXPECT_EQ(glrs(e)->_getCurrentContext(), mainCtx);
    EXPECT_EQ(currentGLContext(), mainGLX);

    // A context that is not current is ignored.
    RenderWindow* third = e.root->createRenderWindow("third", 32, 32, false);
    glrs(e)->_unregisterContext(contextOf(third));
    EXPECT_EQ(glrs(e)->_getCurrentContext(), mainCtx);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Lifecycle, UnregisteringTheCurrentMainContextLeavesNone)
{
    RenderWindow* main = bringUp("main");
    // With the main context itself going away there is nothing to fall back to, so both records
    // and the platform's current context must end up null.
    glrs(e)->_unregisterContext(contextOf(main));
    EXPECT_EQ(glrs(e)->_getCurrentContext(), nullptr);
    EXPECT_EQ(glrs(e)->_getMainContext(), nullptr);
    EXPECT_EQ(currentGLContext(), nullptr);
}

TEST_F(Lifecycle, BackgroundThreadsShareObjectsWithTheMainContext)
{
    e.root->initialise(false);
    try
    {
        // A background context shares objects with the main one, so registering is refused until a
        // first window has created it.
        e.rs->registerThread();
        FAIL();
    }
    catch (const InvalidParametersException& ex)
    {
        EXPECT_EQ(ex.getDescription(),
                  "Cannot register a background thread before the main context has been created.");
    }
    e.root->createRenderWindow("main", 64, 64, false);

    GLuint tex = 0;
    bool ok = false;
    // This call and its counterpart after the join run on the main thread and bracket the worker's
    // whole life.
    e.rs->preExtraThreadsStarted();
    std::thread worker([&] {
        e.rs->registerThread();
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        const unsigned char texel[4] = {255, 0, 0, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // Waits until the upload is complete, so the main context can use the texture once the
        // thread has been joined.
        glFinish();
        // The result is stored and asserted on the main thread after the join, which also makes
        // the plain variables safe to read there. It has to be taken before unregisterThread,
        // while the worker still has its context.
        ok = glGetError() == GL_NO_ERROR && currentGLContext() != 0;
        e.rs->unregisterThread();
    });
    worker.join();
    e.rs->postExtraThreadsStarted();

    EXPECT_TRUE(ok);
    // The context stays listed after the worker has unregistered. A count of one also shows that
    // the refused registration above added nothing.
    EXPECT_EQ(glrs(e)->_getBackgroundContexts().size(), 1u);
    ASSERT_NE(tex, 0u);
    EXPECT_TRUE(glIsTexture(tex)) << "made on the background context, visible on the main one";
    glDeleteTextures(1, &tex);
}

TEST_F(Lifecycle, ShutdownThenInitialiseBringsGLUpAgain)
{
    bringUp("main");
    e.rs->shutdown();
    EXPECT_FALSE(glrs(e)->isGLInitialised());
    EXPECT_TRUE(e.rs->getRenderTargets().empty());
    EXPECT_EQ(e.rs->getCapabilities(), nullptr);

    // Without this the started line from the first bring-up would satisfy the check below.
    e.log->clear();
    e.rs->_initialise(false, "x");
    e.rs->_createRenderWindow("again", 32, 32, false);
    EXPECT_TRUE(glrs(e)->isGLInitialised());
    EXPECT_TRUE(e.log->contains("*** GL Renderer Started ***"));
    EXPECT_NE(currentGLContext(), nullptr);
}

TEST_F(Lifecycle, ReinitialiseCreatesTheDefaultWindow)
{
    bringUp("main");
    e.rs->reinitialise();
    EXPECT_NE(e.rs->getRenderTarget("VESK Render Window"), nullptr);
    EXPECT_EQ(e.rs->getRenderTarget("main"), nullptr);
    EXPECT_TRUE(glrs(e)->isGLInitialised());
}

TEST(Cycles, TenBringUpsDoNotGrowTheHeap)
{
    Engine e("GLLifecycleTests-cycles.log");
    auto cycle = [&] {
        e.rs->_initialise(false, "x");
        e.rs->_createRenderWindow("w", 32, 32, false);
        e.rs->registerThread();  // a background context on this thread, released at shutdown
        e.rs->shutdown();
        // Stored log lines would otherwise count as heap growth.
        e.log->clear();
    };
    // Two cycles run before the first reading so that one-time allocations are not mistaken for a
    // leak.
    cycle();
    cycle();
    size_t start = heapInUse();
    for (int i = 0; i < 10; ++i)
        cycle();
    // The limit is 524288 bytes over ten cycles, about 52 KB each: a leak of 60000 bytes per cycle
    // would add up to 600000 and fail. Adding to start, rather than subtracting it from end,
    // avoids unsigned wrap-around when the heap has shrunk.
    size_t end = heapInUse();
    // Well below what one window, context and capability set take.
    EXPECT_LT(end, start + 512 * 1024) << "start " << start << " end " << end;
    EXPECT_TRUE(e.rs->getRenderTargets().empty());
}

TEST(Shutdown, DeletesTexturesWhileTheirShareGroupLives)
{
    // The windows (and their contexts) go first at shutdown, the texture manager later.
    // A context the test keeps in the same share group shows whether the manager's
    // deletions reached GL: names deleted with no context current would still exist.
    Engine e("GLLifecycleTests-teardown.log");
    e.root->initialise(false);
    NameValuePairList params;
    params["border"] = "none";
    RenderWindow* w = e.root->createRenderWindow("main", 32, 32, false, &params);
    // Declared after the engine, so it is destroyed first, while the module holding the context's
    // code is still loaded.
    std::unique_ptr<GLContext> watcher(contextOf(w)->cloneIndependent());

    const GLuint warning = static_cast<GLTextureManager&>(TextureManager::getSingleton()).getWarningTextureName();
    TexturePtr t = TextureManager::getSingleton().createManual(
        "held by the manager", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 8, 1, 0,
        PF_A8R8G8B8);
    GLuint texture = 0;
    t->getCustomAttribute("GLID", &texture);
    // Drops the test's own reference, leaving the texture to the manager, so that its removal
    // depends on the shutdown.
    t.reset();
    // Both names must be live beforehand, or the checks after the shutdown would pass without
    // proving anything.
    ASSERT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(glIsTexture(warning));

    e.root->shutdown();
    EXPECT_EQ(currentGLContext(), nullptr) << "the teardown context is released";
    // glIsTexture needs a current context, and the shutdown has left none.
    watcher->setCurrent();
    ASSERT_NE(currentGLContext(), nullptr) << "the watching context outlives the windows";
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsTexture(warning));
    watcher->releaseContext();
}

namespace {

void GLAPIENTRY ignoreCombinerParameteri(GLenum, GLint) {}
void GLAPIENTRY ignoreCombinerParameterfv(GLenum, const GLfloat*) {}
void GLAPIENTRY ignoreCombinerInput(GLenum, GLenum, GLenum, GLenum, GLenum, GLenum) {}
void GLAPIENTRY ignoreCombinerOutput(GLenum, GLenum, GLenum, GLenum, GLenum, GLenum, GLenum, GLboolean, GLboolean,
                                     GLboolean)
{
}
void GLAPIENTRY ignoreFinalCombinerInput(GLenum, GLenum, GLenum, GLenum) {}
void GLAPIENTRY ignoreCombinerStageParameterfv(GLenum, GLenum, const GLfloat*) {}

/// One kind of GL object, made and drawn with while the current context is a second window's.
struct MadeInASecondWindow
{
    const char* kind;
    /// Makes the object and draws with it; what it returns is let go once the window is gone.
    std::function<std::shared_ptr<void>(Engine&)> make;
};

GpuProgramPtr loadedProgram(const String& name, const String& source, const String& syntax)
{
    GpuProgramPtr p = GpuProgramManager::getSingleton().createProgramFromString(
        name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, source, GPT_FRAGMENT_PROGRAM, syntax);
    p->load();
    return p;
}

/// Binds the program, draws a quad with it and leaves it bound, as a frame cut short would.
std::shared_ptr<void> drawnWith(Engine& e, GpuProgram* program)
{
    auto quad = std::make_shared<VeskTest::Quad>(-1.f, -1.f, 1.f, 1.f);
    e.rs->bindGpuProgram(program);
    e.rs->_render(quad->op);
    return quad;
}

TexturePtr texture(const String& name, TextureUsage usage)
{
    return TextureManager::getSingleton().createManual(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                                       TEX_TYPE_2D, 8, 8, 1, 0, PF_A8R8G8B8, usage);
}

const MadeInASecondWindow kObjectsMadeInASecondWindow[] = {
    {"texture",
     [](Engine& e) -> std::shared_ptr<void> {
         auto quad = std::make_shared<VeskTest::Quad>(-1.f, -1.f, 1.f, 1.f);
         e.rs->_setTexture(0, true, texture("made in the second window", TU_DEFAULT));
         e.rs->_render(quad->op);
         return quad;
     }},
    {"vertex buffer",
     [](Engine& e) -> std::shared_ptr<void> {
         // The quad's buffers are the objects: they go with the quad, after the window.
         auto quad = std::make_shared<VeskTest::Quad>(-1.f, -1.f, 1.f, 1.f);
         e.rs->_render(quad->op);
         return quad;
     }},
    {"ARB fragment program",
     [](Engine& e) {
         return drawnWith(e, loadedProgram("arb", "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", "arbfp1")
                                 .get());
     }},
    {"GLSL program",
     [](Engine& e) {
         HighLevelGpuProgramPtr p = HighLevelGpuProgramManager::getSingleton().createProgram(
             "glsl", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", GPT_FRAGMENT_PROGRAM);
         p->setSource("void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
         p->load();
         return drawnWith(e, p->_getBindingDelegate());
     }},
    {"PS 1.x program, loaded and bound",
     [](Engine& e) -> std::shared_ptr<void> {
         // Deleting it after its context went reads memory freed with that context; whether that
         // ends the process depends on what was allocated since. Without a draw it does, every
         // time, in a build without the sanitizer (whose quarantine keeps the memory as it was).
         e.rs->bindGpuProgram(loadedProgram("ps14", "ps.1.4\nmov r0, v0\n", "ps_1_4").get());
         return 0;
     }},
    {"PS 1.x program, drawn",
     [](Engine& e) { return drawnWith(e, loadedProgram("ps11", "ps.1.1\nmov r0, v0\n", "ps_1_1").get()); }},
    {"nvparse program",
     [](Engine&) -> std::shared_ptr<void> {
         // Mesa has no register combiners: the flags say it has, and the entry points do nothing.
         auto seam = std::make_shared<VeskTest::DriverSeam>();
         seam->enable(__GLEW_NV_register_combiners);
         seam->enable(__GLEW_NV_register_combiners2);
         seam->set(__glewCombinerParameteriNV, ignoreCombinerParameteri);
         seam->set(__glewCombinerParameterfvNV, ignoreCombinerParameterfv);
         seam->set(__glewCombinerInputNV, ignoreCombinerInput);
         seam->set(__glewCombinerOutputNV, ignoreCombinerOutput);
         seam->set(__glewFinalCombinerInputNV, ignoreFinalCombinerInput);
         seam->set(__glewCombinerStageParameterfvNV, ignoreCombinerStageParameterfv);
         RenderSystemCapabilities caps;
         caps.setCapability(CAP_FRAGMENT_PROGRAM);
         caps.addShaderProfile("fp20");
         registerGLProgramFactories(static_cast<GLGpuProgramManager&>(GpuProgramManager::getSingleton()), caps);
         loadedProgram("fp20", "!!RC1.0\nout.rgb = col0;\n", "fp20");
         return seam;
     }},
    {"frame buffer object",
     [](Engine& e) -> std::shared_ptr<void> {
         auto quad = std::make_shared<VeskTest::Quad>(-1.f, -1.f, 1.f, 1.f);
         RenderTexture* target = texture("drawn in the second window", TU_RENDERTARGET)->getBuffer()->getRenderTarget();
         RenderTarget* window = e.rs->getRenderTarget("second");
         e.rs->_setRenderTarget(target);
         e.rs->_render(quad->op);
         e.rs->_setRenderTarget(window);
         return quad;
     }},
};

/** In a process of its own (a driver fault ends it): the object is made in a second
    window's context in the middle of the window's frame, the window is destroyed there,
    and the engine shuts down. Exits 0 when all of that went without a fault or a leak. */
void shutDownAfterTheWindowThatMadeIt(const MadeInASecondWindow& made)
{
    {
        Engine e("GLLifecycleTests-made-in-a-window.log");
        e.root->initialise(false);
        e.root->createRenderWindow("main", 32, 32, false);
        RenderWindow* second = e.root->createRenderWindow("second", 32, 32, false);
        e.rs->_setViewport(second->addViewport());
        e.rs->_beginFrame();
        std::shared_ptr<void> held = made.make(e);
        glrs(e)->destroyRenderWindow(second);
        held.reset();
        e.root->shutdown();
    }
    std::exit(0);
}

}

TEST(Shutdown, ObjectsMadeInAWindowDestroyedMidFrameGoCleanly)
{
    // A fresh process for each scenario, not a copy of this one with its display connections.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const MadeInASecondWindow& made : kObjectsMadeInASecondWindow)
    {
        SCOPED_TRACE(made.kind);
        EXPECT_EXIT(shutDownAfterTheWindowThatMadeIt(made), ::testing::ExitedWithCode(0), "");
    }
}

TEST(HiddenWindow, IsNeverShownAndItsContextWorks)
{
    Engine e("GLLifecycleTests-hidden.log");
    e.root->initialise(false);
    NameValuePairList params;
    params["hidden"] = "true";
    params["border"] = "none";
    RenderWindow* w = e.root->createRenderWindow("hidden", 32, 32, false, &params);

    // What the window system says, not what the window believes.
#if defined(_WIN32)
    HWND handle = 0;
    w->getCustomAttribute("WINDOW", &handle);
    EXPECT_FALSE(IsWindowVisible(handle));
#else
    EXPECT_FALSE(w->isVisible()) << "the window is not mapped";
#endif
    ASSERT_NE(currentGLContext(), nullptr);
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
    EXPECT_TRUE(e.rs->getCapabilities()->hasCapability(CAP_VBO)) << "the bring-up ran on the hidden window";

    // The default stays a shown window.
    RenderWindow* shown = e.root->createRenderWindow("shown", 32, 32, false, 0);
#if defined(_WIN32)
    // The same variable is reused, so it must be filled again with the second window's handle
    // before the check.
    shown->getCustomAttribute("WINDOW", &handle);
    EXPECT_TRUE(IsWindowVisible(handle));
#else
    EXPECT_TRUE(shown->isVisible());
#endif
}
