// The render-to-texture managers without a GL context: the PBuffer manager's counts
// and replacement rules against a support object that makes fake PBuffers (and can
// refuse to), the attributes the copying and PBuffer render textures answer, and the
// format alternatives of the manager base.

#include <gtest/gtest.h>

#include "VeskException.h"
#include "platform/VeskGLContext.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "rtt/VeskGLPBRenderTexture.h"
#include "platform/VeskGLPBuffer.h"
#include "platform/VeskGLSupport.h"
#include "VeskRenderTarget.h"

#include <functional>
#include <memory>
#include <set>

using namespace Vesk;

namespace {

struct FakeContext : GLContext
{
    void setCurrent() override {}
    void endCurrent() override {}
    GLContext* clone() const override { return 0; }
};

// Raised and lowered by the fake's constructor and destructor, so a leaked or twice-deleted
// PBuffer shows as a wrong number. It is shared by all tests, and each has to leave it at 0 for
// the next.
int gLivePBuffers = 0;

struct FakePBuffer : GLPBuffer
{
    FakePBuffer(PixelComponentType type, size_t w, size_t h) : GLPBuffer(type, w, h) { ++gLivePBuffers; }
    ~FakePBuffer() override { --gLivePBuffers; }
    GLContext* getContext() override { return &context; }
    // Lives inside the PBuffer, so a context pointer is good only as long as its PBuffer and must
    // be fetched again after a replacement.
    FakeContext context;
};

/// Makes PBuffers of exactly the asked size, or fails the way it is told to.
struct FakeSupport : GLSupport
{
    enum Failure
    {
        NONE,
        // The two ways creation can fail: a null result, which the manager has to turn into an
        // error itself, and an exception, which has to pass through it.
        RETURN_NULL,
        THROW
    };
    Failure failure = NONE;
    struct Request
    {
        PixelComponentType type;
        size_t width, height;
    };
    std::vector<Request> requests;

    GLPBuffer* createPBuffer(PixelComponentType type, size_t w, size_t h) override
    {
        // Recorded before the failure is acted out, so refused requests count as well and their
        // size can be checked.
        requests.push_back(Request{type, w, h});
        if (failure == RETURN_NULL)
            return 0;
        if (failure == THROW)
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglCreatePbufferARB() failed",
                        " Win32PBuffer::createPBuffer");
        return new FakePBuffer(type, w, h);
    }
    void addConfig() override {}
    String validateConfig() override { return ""; }
    RenderWindow* createWindow(bool, GLRenderSystem*, const String&) override { return 0; }
    RenderWindow* newWindow(const String&, unsigned int, unsigned int, bool, const NameValuePairList*) override
    {
        return 0;
    }
    void start() override {}
    void stop() override {}
    void* getProcAddress(const String&) override { return 0; }
};

/// The main window: a size and its context.
struct FakeWindow : RenderTarget
{
    FakeWindow(unsigned int w, unsigned int h)
    {
        mWidth = w;
        mHeight = h;
    }
    // Any other name leaves the caller's data as it was, so a caller has to initialise it first.
    void getCustomAttribute(const String& name, void* data) override
    {
        if (name == "GLCONTEXT")
            *static_cast<GLContext**>(data) = &context;
    }
    void copyContentsToMemory(const PixelBox&, FrameBuffer) override {}
    bool requiresTextureFlipping() const override { return false; }
    FakeContext context;
};

/// A surface of a size and format; only its size and format are read here.
struct Surface
{
    Surface(size_t w, size_t h, PixelFormat f) : buffer(w, h, 1, f, HardwarePixelBuffer::HBU_STATIC) {}
    // The description points at the member buffer, so the Surface has to stay alive and in place
    // for as long as a render texture uses it.
    GLSurfaceDesc desc() { return GLSurfaceDesc(&buffer, 0, 0); }
    GLHardwarePixelBuffer buffer;
};

// Catches the base class, so errors of any engine type come back as text; when the type matters, a
// separate check is needed.
String errorText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const Exception& e)
    {
        return e.getSource() + ": " + e.getDescription();
    }
    return "(nothing raised)";
}

// A manager over the fake support and a 640 x 480 window. The support and the window are declared
// first because the manager's initialiser takes their addresses.
class PBufferManager : public ::testing::Test
{
protected:
    FakeSupport support;
    FakeWindow window{640, 480};
    std::unique_ptr<GLPBRTTManager> manager{new GLPBRTTManager(&support, &window)};
    // Held by pointer: when the vector grows it moves the pointers, while the buffers stay where
    // the render textures expect them.
    std::vector<std::unique_ptr<Surface>> surfaces;

    // Without this the surfaces, declared last, would be destroyed before the manager. Render
    // textures local to a test are already gone by now, so they could still return their PBuffers.
    void TearDown() override { manager.reset(); }

    std::unique_ptr<GLRenderTexture> make(size_t w, size_t h, PixelFormat f)
    {
        surfaces.emplace_back(new Surface(w, h, f));
        return std::unique_ptr<GLRenderTexture>(
            manager->createRenderTexture("rt", surfaces.back()->desc(), false, 0));
    }
    const GLPBRTTManager::PBufferEntry& entry(PixelComponentType t) { return manager->getPBufferEntry(t); }
    GLContext* contextOf(GLRenderTexture& rt)
    {
        // Starts as null, so an attribute that is not answered reads as no context.
        GLContext* c = 0;
        rt.getCustomAttribute("GLCONTEXT", &c);
        return c;
    }
};

}

TEST_F(PBufferManager, CountsAndReplacementRules)
{
    // Each step creates a render texture (w, h, format) or destroys one (by step index);
    // afterwards the entry of `type` has a PBuffer of size (pw, ph) (0 x 0: none) and a
    // count, and the support has been asked `created` times in all.
    struct Step
    {
        const char* what;
        // Really an index into live, which destroying steps do not extend. It matches the step
        // number because all textures destroyed here were made before the first such step.
        int destroy; // -1: create
        size_t w, h;
        PixelFormat format;
        PixelComponentType type;
        size_t pw, ph;
        uint32 count;
        size_t created;
    };
    // A PBuffer grows in each direction separately and never drops below what it had: 256 x 256
    // asked for 128 x 512 becomes 256 x 512, and then 512 x 256 makes it 512 x 512. Destroying a
    // texture lowers the count but does not shrink it. A type's PBuffer goes when its count
    // reaches 0, as the float16 one does.
    const Step steps[] = {
        {"first 8-bit texture makes the PBuffer", -1, 256, 256, PF_A8R8G8B8, PCT_BYTE, 256, 256, 1, 1},
        {"a smaller one shares it", -1, 128, 128, PF_X8R8G8B8, PCT_BYTE, 256, 256, 2, 1},
        {"float16 gets its own", -1, 64, 64, PF_FLOAT16_RGBA, PCT_FLOAT16, 64, 64, 1, 2},
        {"the 8-bit one is untouched by it", -1, 256, 256, PF_R8G8B8, PCT_BYTE, 256, 256, 3, 2},
        {"taller replaces it, covering the old width", -1, 128, 512, PF_A8R8G8B8, PCT_BYTE, 256, 512, 4, 3},
        {"wider replaces it, covering the old height", -1, 512, 256, PF_A8R8G8B8, PCT_BYTE, 512, 512, 5, 4},
        {"destroying one keeps it", 0, 0, 0, PF_UNKNOWN, PCT_BYTE, 512, 512, 4, 4},
        {"the float16 one takes its PBuffer", 2, 0, 0, PF_UNKNOWN, PCT_FLOAT16, 0, 0, 0, 4},
        {"float32 is a type of its own", -1, 32, 16, PF_FLOAT32_R, PCT_FLOAT32, 32, 16, 1, 5},
        {"16-bit integer too", -1, 16, 32, PF_SHORT_RGBA, PCT_SHORT, 16, 32, 1, 6},
    };
    std::vector<std::unique_ptr<GLRenderTexture>> live;
    for (const Step& s : steps)
    {
        if (s.destroy < 0)
            live.push_back(make(s.w, s.h, s.format));
        else
            live[static_cast<size_t>(s.destroy)].reset();
        const GLPBRTTManager::PBufferEntry& e = entry(s.type);
        EXPECT_EQ(e.refCount, s.count) << s.what;
        // Fatal, so that a wrong answer stops the test before later rows build on it.
        ASSERT_EQ(e.pbuffer != 0, s.pw != 0) << s.what;
        if (e.pbuffer)
        {
            EXPECT_EQ(e.pbuffer->getWidth(), s.pw) << s.what;
            EXPECT_EQ(e.pbuffer->getHeight(), s.ph) << s.what;
            EXPECT_EQ(e.pbuffer->getFormat(), s.type) << s.what;
        }
        EXPECT_EQ(support.requests.size(), s.created) << s.what;
    }
    // Left are the 8-bit one at 512 x 512, the float32 one and the 16-bit one.
    EXPECT_EQ(gLivePBuffers, 3) << "replaced and released PBuffers are deleted";

    // The last 8-bit render texture takes the PBuffer with it.
    for (size_t i : {1, 3, 4, 5})
        live[i].reset();
    EXPECT_EQ(entry(PCT_BYTE).refCount, 0u);
    EXPECT_EQ(entry(PCT_BYTE).pbuffer, nullptr);
    EXPECT_EQ(gLivePBuffers, 2);

    // The manager deletes what is left, whatever the counts say.
    live.clear();
    // Asked for directly, so no render texture exists to give them back and the counts stay at 1
    // when the manager goes.
    manager->requestPBuffer(PCT_SHORT, 8, 8);
    manager->requestPBuffer(PCT_FLOAT16, 8, 8);
    EXPECT_EQ(gLivePBuffers, 2);
    manager.reset();
    EXPECT_EQ(gLivePBuffers, 0);
}

TEST_F(PBufferManager, AFailingCreationKeepsTheOldPBufferAndCountsNothing)
{
    auto first = make(256, 256, PF_A8R8G8B8);
    // Later only compared, not followed: after the replacement further down, this PBuffer and its
    // context no longer exist.
    GLPBuffer* old = entry(PCT_BYTE).pbuffer;
    GLContext* oldContext = old->getContext();

    struct Case
    {
        FakeSupport::Failure failure;
        const char* expected;
    };
    // The second text keeps the support's own source, leading space included, which shows that the
    // manager neither wraps nor replaces the exception.
    const Case cases[] = {
        {FakeSupport::RETURN_NULL, "GLPBRTTManager::requestPBuffer: The GL support could not create a PBuffer"},
        {FakeSupport::THROW, " Win32PBuffer::createPBuffer: wglCreatePbufferARB() failed"},
    };
    for (const Case& c : cases)
    {
        support.failure = c.failure;
        EXPECT_EQ(errorText([&] { make(1024, 1024, PF_A8R8G8B8); }), c.expected);
        EXPECT_EQ(support.requests.back().width, 1024u);
        // Holds because the new PBuffer is made before the old one is deleted, and the count is
        // raised only after that worked.
        EXPECT_EQ(entry(PCT_BYTE).pbuffer, old) << "the old PBuffer stays";
        EXPECT_EQ(entry(PCT_BYTE).refCount, 1u) << "nothing counted";
        EXPECT_EQ(contextOf(*first), &window.context) << "fits the window";

        // A type without a PBuffer stays empty, and its render textures are not created.
        EXPECT_NE(errorText([&] { make(16, 16, PF_FLOAT16_RGBA); }), "(nothing raised)");
        EXPECT_EQ(entry(PCT_FLOAT16).pbuffer, nullptr);
        EXPECT_EQ(entry(PCT_FLOAT16).refCount, 0u);
    }
    EXPECT_EQ(gLivePBuffers, 1);

    // Once the support works again the request succeeds and replaces the old one.
    support.failure = FakeSupport::NONE;
    auto big = make(1024, 1024, PF_A8R8G8B8);
    // A reliable comparison: the old PBuffer was still alive when the new one was allocated, so
    // the two cannot share an address.
    EXPECT_NE(entry(PCT_BYTE).pbuffer, old);
    EXPECT_EQ(entry(PCT_BYTE).refCount, 2u);
    EXPECT_EQ(gLivePBuffers, 1);
    EXPECT_EQ(contextOf(*big), entry(PCT_BYTE).pbuffer->getContext());
    EXPECT_NE(contextOf(*big), oldContext);
}

TEST_F(PBufferManager, ContextsBySizeAndType)
{
    // 8-bit render textures that fit the 640 x 480 window are drawn in it; larger ones and
    // every other type in their PBuffer, looked up on each query.
    auto fits = make(640, 480, PF_A8R8G8B8);
    auto wide = make(641, 16, PF_A8R8G8B8);
    auto tall = make(16, 481, PF_A8R8G8B8);
    // Tiny, but its type alone rules the window out.
    auto halfFloat = make(4, 4, PF_FLOAT16_RGBA);
    EXPECT_EQ(manager->getMainContext(), &window.context);
    EXPECT_EQ(contextOf(*fits), &window.context);
    // Fetched after all three 8-bit textures exist, since each larger one replaced the PBuffer.
    // The final size takes the width 641 from wide and the height 481 from tall.
    GLContext* shared = entry(PCT_BYTE).pbuffer->getContext();
    EXPECT_EQ(contextOf(*wide), shared);
    EXPECT_EQ(contextOf(*tall), shared);
    EXPECT_EQ(entry(PCT_BYTE).pbuffer->getWidth(), 641u);
    EXPECT_EQ(entry(PCT_BYTE).pbuffer->getHeight(), 481u);
    EXPECT_EQ(contextOf(*halfFloat), entry(PCT_FLOAT16).pbuffer->getContext());
    EXPECT_EQ(entry(PCT_BYTE).refCount, 3u) << "counted even when drawn in the window";
}

TEST_F(PBufferManager, ThePrimaryWindowMayGoBeforeTheRenderTextures)
{
    // A window of its own, really deleted: a pointer kept to it would be read after free.
    std::unique_ptr<FakeWindow> primary(new FakeWindow(640, 480));
    // Needed before the next line: reset(new ...) on its own would construct the second manager
    // while the first still held the singleton.
    manager.reset();
    manager.reset(new GLPBRTTManager(&support, primary.get()));
    auto fits = make(64, 64, PF_A8R8G8B8);
    EXPECT_EQ(contextOf(*fits), &primary->context);

    FakeWindow other(8, 8);
    manager->_notifyTargetDetached(&other);
    EXPECT_EQ(manager->getMainWindow(), primary.get()) << "another target going changes nothing";

    // The notice has to come before the window is deleted; it is what makes the manager drop its
    // pointer.
    manager->_notifyTargetDetached(primary.get());
    primary.reset();
    EXPECT_EQ(manager->getMainWindow(), nullptr);
    EXPECT_EQ(manager->getMainContext(), nullptr);
    // The same texture changes its context without being made again, because the choice is made on
    // each query.
    EXPECT_EQ(contextOf(*fits), entry(PCT_BYTE).pbuffer->getContext()) << "drawn in its PBuffer from now on";
    auto later = make(32, 32, PF_A8R8G8B8);
    EXPECT_EQ(contextOf(*later), entry(PCT_BYTE).pbuffer->getContext());
    EXPECT_EQ(entry(PCT_BYTE).refCount, 2u);
}

TEST_F(PBufferManager, RenderTexturesAnswerTargetAndContextOnly)
{
    auto rt = make(32, 32, PF_A8R8G8B8);
    EXPECT_TRUE(rt->requiresTextureFlipping());
    EXPECT_EQ(rt->getWidth(), 32u);
    EXPECT_EQ(rt->getName(), "rt");

    // Starts with values that differ from the right answer, so the checks show which fields TARGET
    // writes: the buffer and the slice.
    GLSurfaceDesc desc(0, 7, 3);
    rt->getCustomAttribute("TARGET", &desc);
    EXPECT_EQ(desc.pixelBuffer, &surfaces.back()->buffer);
    EXPECT_EQ(desc.depthSlice, 0u);
    EXPECT_EQ(desc.sampleCount, 3u) << "left as the caller set it";

    // An unknown attribute must not write anything, as the caller's data may be of any type.
    int untouched = 42;
    rt->getCustomAttribute("FBO", &untouched);
    rt->getCustomAttribute("WINDOW", &untouched);
    EXPECT_EQ(untouched, 42);
}

TEST(CopyingManager, TargetAttributeNoContextAndAnyFormat)
{
    GLCopyingRTTManager manager;
    EXPECT_EQ(GLRTTManager::getSingletonPtr(), &manager);

    // Four slices deep, so valid slice numbers run from 0 to 3.
    GLHardwarePixelBuffer volume(8, 8, 4, PF_A8R8G8B8, HardwarePixelBuffer::HBU_STATIC);
    std::unique_ptr<GLRenderTexture> rt(
        manager.createRenderTexture("slice", GLSurfaceDesc(&volume, 2, 0), true, 4));
    EXPECT_TRUE(rt->isHardwareGammaEnabled());
    EXPECT_EQ(rt->getFSAA(), 4u);
    EXPECT_EQ(rt->getHeight(), 8u);

    GLSurfaceDesc desc;
    rt->getCustomAttribute("TARGET", &desc);
    EXPECT_EQ(desc.pixelBuffer, &volume);
    EXPECT_EQ(desc.depthSlice, 2u);
    // This manager has no contexts to offer, so the query leaves the null in place.
    GLContext* context = 0;
    rt->getCustomAttribute("GLCONTEXT", &context);
    EXPECT_EQ(context, nullptr) << "drawn in whatever context is current";

    // Any format is its own alternative with both simple managers.
    for (int f = PF_UNKNOWN; f < PF_COUNT; ++f)
        EXPECT_EQ(manager.getSupportedAlternative(static_cast<PixelFormat>(f)), f);

    EXPECT_EQ(errorText([&] { manager.createMultiRenderTarget("mrt"); }),
              "GLRTTManager::createMultiRenderTarget: MultiRenderTarget can only be used with "
              "GL_EXT_framebuffer_object extension");
    // The same call again for the exception's type, which errorText does not show.
    EXPECT_THROW(manager.createMultiRenderTarget("mrt"), UnimplementedException);

    EXPECT_EQ(errorText([&] { manager.createRenderTexture("none", GLSurfaceDesc(), false, 0); }),
              "GLRenderTexture::GLRenderTexture: A render texture needs a pixel buffer");
    // Slice 4 is the first one past the end, the tightest case that has to be refused.
    EXPECT_EQ(errorText([&] { manager.createRenderTexture("deep", GLSurfaceDesc(&volume, 4, 0), false, 0); }),
              "RenderTexture::RenderTexture: Slice index out of range");
}

TEST(CopyingManager, SingletonFollowsTheManagersLife)
{
    // Also confirms that managers from earlier tests took the singleton pointer with them.
    EXPECT_EQ(GLRTTManager::getSingletonPtr(), nullptr);
    {
        FakeSupport support;
        FakeWindow window(8, 8);
        // Declared last in the block, so it is destroyed before the support and the window it
        // points to.
        GLPBRTTManager pb(&support, &window);
        EXPECT_EQ(GLRTTManager::getSingletonPtr(), &pb);
        for (int f = PF_UNKNOWN; f < PF_COUNT; ++f)
            EXPECT_EQ(pb.getSupportedAlternative(static_cast<PixelFormat>(f)), f);
        EXPECT_THROW(pb.createMultiRenderTarget("mrt"), UnimplementedException);
    }
    EXPECT_EQ(GLRTTManager::getSingletonPtr(), nullptr);
}

namespace {
/// A manager that renders only to the formats it is given (as frame buffer objects do).
struct PickyManager : GLCopyingRTTManager
{
    std::set<PixelFormat> accepted;
    bool checkFormat(PixelFormat f) override { return accepted.count(f) != 0; }
};
}

TEST(ManagerBase, SupportedAlternativeByChannelType)
{
    PickyManager m;
    // One four-channel format each for 8-bit and float16, and none for float32 or 16-bit integers,
    // so the latter two have to fall through.
    m.accepted = {PF_A8R8G8B8, PF_FLOAT16_RGBA, PF_L8};
    struct Case
    {
        PixelFormat asked, expected;
    };
    // The search has three stages: the format itself, then the four-channel format of the same
    // channel type, then PF_A8R8G8B8. PF_FLOAT16_R is refused and finds PF_FLOAT16_RGBA;
    // PF_FLOAT32_R finds its RGBA form refused as well and ends at the last stage.
    const Case cases[] = {
        {PF_L8, PF_L8},                        // accepted as it is
        {PF_R8G8B8, PF_A8R8G8B8},              // 8-bit: the four-channel 8-bit format
        {PF_FLOAT16_R, PF_FLOAT16_RGBA},       // float16 keeps its precision
        {PF_FLOAT16_GR, PF_FLOAT16_RGBA},
        {PF_FLOAT32_R, PF_A8R8G8B8},           // float32 RGBA refused too: the last resort
        {PF_SHORT_GR, PF_A8R8G8B8},            // 16-bit RGBA refused
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.getSupportedAlternative(c.asked), c.expected) << PixelUtil::getFormatName(c.asked);

    // The opposite set: both wide types now find their own four-channel format.
    m.accepted = {PF_SHORT_RGBA, PF_FLOAT32_RGBA};
    EXPECT_EQ(m.getSupportedAlternative(PF_SHORT_GR), PF_SHORT_RGBA);
    EXPECT_EQ(m.getSupportedAlternative(PF_FLOAT32_GR), PF_FLOAT32_RGBA);
    // The last stage is returned without asking checkFormat, so a result is not proof that the
    // manager accepts it.
    EXPECT_EQ(m.getSupportedAlternative(PF_R5G6B5), PF_A8R8G8B8) << "even when that is refused";
}
