/*
 * Gathers the colour surfaces of several render textures into one frame buffer object. Binding
 * asks the given texture for its own frame buffer object by attribute name, takes surface 0 from
 * it and attaches that here. After each bind or unbind the target's size is read back from the
 * frame buffer object.
 */
#include "rtt/VeskGLFBOMultiRenderTarget.h"

#include "VeskException.h"
#include "VeskRenderTexture.h"

namespace Vesk {

GLFBOMultiRenderTarget::GLFBOMultiRenderTarget(GLFBOManager* manager, const String& name)
    : MultiRenderTarget(name), mFB(manager, 0)
{
}

GLFBOMultiRenderTarget::~GLFBOMultiRenderTarget() {}

void GLFBOMultiRenderTarget::getCustomAttribute(const String& name, void* data)
{
    if (name == "FBO")
        *static_cast<GLFrameBufferObject**>(data) = &mFB;
}

void GLFBOMultiRenderTarget::bindSurfaceImpl(size_t attachment, RenderTexture* target)
{
    // Stays null for a null target or one that does not fill in the attribute; both then raise.
    GLFrameBufferObject* fbo = 0;
    if (target)
        target->getCustomAttribute("FBO", &fbo);
    if (!fbo)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Only render textures drawn through frame buffer objects can be bound to a multiple render target",
                    "GLFBOMultiRenderTarget::bindSurfaceImpl");
    mFB.bindSurface(attachment, fbo->getSurface(0));
    mWidth = static_cast<unsigned int>(mFB.getWidth());
    mHeight = static_cast<unsigned int>(mFB.getHeight());
}

void GLFBOMultiRenderTarget::unbindSurfaceImpl(size_t attachment)
{
    mFB.unbindSurface(attachment);
    mWidth = static_cast<unsigned int>(mFB.getWidth());
    mHeight = static_cast<unsigned int>(mFB.getHeight());
}

}
