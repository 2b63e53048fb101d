// Before the GL headers, whose X11 macros clash with its names.
#include "VeskTestMedia.h"

#include "VeskGLTestFixture.h"

#include "VeskRenderWindow.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <GL/glew.h>

namespace VeskTest {

Vesk::RenderWindow* bringUp(Engine& e, const GLBringUp& how)
{
    for (const auto& o : how.options)
        e.rs->setConfigOption(o.first, o.second);
    if (how.capabilities)
        e.rs->useCustomRenderSystemCapabilities(how.capabilities);
    e.root->initialise(false);
    // An empty parameter list is passed as a null pointer, not as an empty list.
    return e.root->createRenderWindow(how.windowName, how.width, how.height, false,
                                      how.windowParams.empty() ? 0 : &how.windowParams);
}

RGB readPixel(int x, int y, int height)
{
    unsigned char px[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom, so y is flipped: with height 64, y = 0 reads GL row 63.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    return RGB{px[0], px[1], px[2]};
}

// For a cube map, bindTarget is the whole map and imageTarget one face. GL writes all of level 0
// whatever the vector holds, so w, h and d must be that level's real size.
std::vector<Vesk::uint32> readLevel(GLenum bindTarget, GLenum imageTarget, GLuint name, size_t w, size_t h, size_t d)
{
    // If the read fails, this filler stays in the result instead of plausible black.
    std::vector<Vesk::uint32> px(w * h * d, 0xDEADBEEF);
    glBindTexture(bindTarget, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(imageTarget, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    return px;
}

void expectNoGLError() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

void keepPicture(const String& name, const std::vector<Vesk::uint32>& argbPixels, size_t w, size_t h)
{
    std::vector<unsigned char> rgb;
    // Alpha is dropped: 0xFF102030 becomes the bytes 10, 20, 30.
    for (Vesk::uint32 p : argbPixels)
        rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                               static_cast<unsigned char>(p)});
    writeFile(artifactPath(name + ".png"), encodePNG(static_cast<int>(w), static_cast<int>(h), 3, rgb.data()));
}

void keepPicture(Vesk::RenderWindow* window, const String& name)
{
    window->writeContentsToFile(artifactPath(name + ".png"));
}

void GLTest::bringUp()
{
    // A failure returns from this function only, leaving win null and prepare() uncalled.
    ASSERT_NE(e.rs, nullptr) << "the plug-in registered no render system";
    // The qualifier is needed because the member bringUp hides the free function.
    win = VeskTest::bringUp(e, how);
    if (how.viewport)
    {
        vp = win->addViewport();
        e.rs->_setViewport(vp);
    }
    prepare();
}

void GLTest::TearDown()
{
    if (how.texturesRemovedAtEnd)
        if (Vesk::TextureManager* tm = Vesk::TextureManager::getSingletonPtr())
            tm->removeAll();
    // Checked before HasFailure() below, so a leftover GL error also gets its picture kept.
    if (how.errorCheckAtEnd)
        expectNoGLError();
    if (how.keepFailedPictures && HasFailure() && win)
        keepPicture(win, how.picturePrefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Pass false to keep matrices the test has already set; culling and depth testing are turned off
// either way.
void GLTest::drawInClipSpace(bool identityMatrices)
{
    if (identityMatrices)
    {
        e.rs->_setWorldMatrix(Vesk::Matrix4::IDENTITY);
        e.rs->_setViewMatrix(Vesk::Matrix4::IDENTITY);
        e.rs->_setProjectionMatrix(Vesk::Matrix4::IDENTITY);
    }
    e.rs->_setCullingMode(Vesk::CULL_NONE);
    e.rs->_setDepthBufferCheckEnabled(false);
}

}
