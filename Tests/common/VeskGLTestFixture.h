#ifndef VESK_GL_TEST_FIXTURE_H
#define VESK_GL_TEST_FIXTURE_H

// The bring-up the real-context suites share: a root with the real plug-in module
// loaded and selected, the options a suite asks for, the root initialised and one
// small window made the render target; at the end the GL error state checked, the
// window's picture kept when the test failed, and the engine shut down, so the next
// test brings GL up again in the same process.

#include "VeskTestSupport.h"

#include "core/VeskGLRenderSystem.h"

#include <utility>
#include <vector>

namespace VeskTest {

/// What a suite asks of the bring-up; each setter returns the description for chaining.
struct GLBringUp
{
    String windowName = "main";
    unsigned int width = 64, height = 64;
    Vesk::NameValuePairList windowParams;
    /// Set on the render system before the root is initialised, in this order.
    std::vector<std::pair<String, String>> options;
    /// Custom capabilities given to the render system before the root is initialised.
    Vesk::RenderSystemCapabilities* capabilities = 0;
    /// A viewport over the whole window, made the render system's viewport.
    bool viewport = false;
    /// The end of each test expects no GL error pending.
    bool errorCheckAtEnd = true;
    /// A failed test writes the window's picture as "<prefix><test name>.png".
    bool keepFailedPictures = false;
    String picturePrefix;
    /// Every texture is removed at the end of each test, before the error check.
    bool texturesRemovedAtEnd = false;
    /// Brought up by the test itself (bringUp), not before it starts.
    bool deferred = false;

    GLBringUp& window(const String& name, unsigned int w, unsigned int h)
    {
        windowName = name;
        width = w;
        height = h;
        return *this;
    }
    /// No caption: Windows widens captioned windows narrower than the caption needs.
    GLBringUp& borderless()
    {
        windowParams["border"] = "none";
        return *this;
    }
    GLBringUp& option(const String& name, const String& value)
    {
        options.emplace_back(name, value);
        return *this;
    }
    GLBringUp& withCapabilities(Vesk::RenderSystemCapabilities* caps)
    {
        capabilities = caps;
        return *this;
    }
    GLBringUp& withViewport()
    {
        viewport = true;
        return *this;
    }
    GLBringUp& noErrorCheckAtEnd()
    {
        errorCheckAtEnd = false;
        return *this;
    }
    GLBringUp& picturesOfFailures(const String& prefix = "")
    {
        keepFailedPictures = true;
        picturePrefix = prefix;
        return *this;
    }
    GLBringUp& removingTexturesAtEnd()
    {
        texturesRemovedAtEnd = true;
        return *this;
    }
    GLBringUp& broughtUpByTheTest()
    {
        deferred = true;
        return *this;
    }
};

/// Brings GL up on an engine as `how` says and returns its window, the render target.
Vesk::RenderWindow* bringUp(Engine& e, const GLBringUp& how);

/// The engine's render system as the plug-in's class.
inline Vesk::GLRenderSystem* glRenderSystem(const Engine& e) { return static_cast<Vesk::GLRenderSystem*>(e.rs); }

/// RGB of the pixel at (x, y) counted from the top-left of the current draw buffer of `height` rows.
struct RGB { int r, g, b; };
RGB readPixel(int x, int y, int height);

/// One level of a texture as 0xAARRGGBB words, rows in texture order (row 0 first).
std::vector<Vesk::uint32> readLevel(GLenum bindTarget, GLenum imageTarget, GLuint name, size_t w, size_t h,
                                    size_t d);

/// Expects no GL error pending (and so clears the one that is).
void expectNoGLError();

/// Writes a picture that failed its check into the build tree as "<name>.png", for looking at.
void keepPicture(const String& name, const std::vector<Vesk::uint32>& argbPixels, size_t w, size_t h);
/// Writes what a window shows the same way.
void keepPicture(Vesk::RenderWindow* window, const String& name);

/// One engine brought up per test, shut down after it.
class GLTest : public ::testing::Test
{
protected:
    GLTest(const String& logName, const GLBringUp& bringUpHow) : how(bringUpHow), e(logName) {}

    void SetUp() override
    {
        if (!how.deferred)
            bringUp();
    }
    void TearDown() override;

    /// Brings GL up as `how` says now (what SetUp does unless the test brings it up itself).
    void bringUp();
    /// The suite's own state after every bring-up.
    virtual void prepare() {}

    Vesk::GLRenderSystem* glrs() const { return glRenderSystem(e); }
    /// The pixel at (x, y) from the top-left of the current draw buffer, as tall as the window asked for.
    RGB pixel(int x, int y) const { return readPixel(x, y, static_cast<int>(how.height)); }
    /// State for drawing straight in clip space: identity matrices (unless asked not to), no culling, no depth test.
    void drawInClipSpace(bool identityMatrices = true);

    GLBringUp how;
    Engine e;
    Vesk::RenderWindow* win = 0;
    Vesk::Viewport* vp = 0;
};

}

#endif
