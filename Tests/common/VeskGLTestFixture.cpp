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
    return e.root->createRenderWindow(how.windowName, how.width, how.height, false,
                                      how.windowParams.empty() ? 0 : &how.windowParams);
}

void expectNoGLError() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

void keepPicture(Vesk::RenderWindow* window, const String& name)
{
    window->writeContentsToFile(artifactPath(name + ".png"));
}

void GLTest::bringUp()
{
    ASSERT_NE(e.rs, nullptr) << "the plug-in registered no render system";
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
    if (how.errorCheckAtEnd)
        expectNoGLError();
    if (how.keepFailedPictures && HasFailure() && win)
        keepPicture(win, how.picturePrefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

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
