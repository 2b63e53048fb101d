#include "rtt/VeskGLPBRenderTexture.h"

#include "VeskException.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "platform/VeskGLPBuffer.h"
#include "platform/VeskGLSupport.h"
#include "VeskRenderTarget.h"

#include <algorithm>

namespace Vesk {

namespace {
PixelComponentType componentTypeOf(const GLSurfaceDesc& target)
{
    // The base constructor has already refused a missing surface.
    return PixelUtil::getComponentType(target.pixelBuffer->getFormat());
}
}

GLPBRenderTexture::GLPBRenderTexture(GLPBRTTManager* manager, const String& name, const GLSurfaceDesc& target,
                                     bool writeGamma, unsigned int fsaa)
    : GLRenderTexture(name, target, writeGamma, fsaa), mManager(manager), mPBufferFormat(componentTypeOf(target))
{
    // Counted only once its PBuffer exists: a failure here leaves the count as it was.
    mManager->requestPBuffer(mPBufferFormat, mWidth, mHeight);
}

GLPBRenderTexture::~GLPBRenderTexture() { mManager->releasePBuffer(mPBufferFormat); }

void GLPBRenderTexture::getCustomAttribute(const String& name, void* data)
{
    if (name == "TARGET")
        writeTarget(data);
    else if (name == "GLCONTEXT")
    {
        // Looked up every time: the PBuffer of the type may have been replaced by a larger one.
        *static_cast<GLContext**>(data) = mManager->getContextFor(mPBufferFormat, mWidth, mHeight);
    }
}

// ---------------------------------------------------------------------------

namespace {
GLPBRTTManager::PBufferEntry& checkedEntry(GLPBRTTManager::PBufferEntry* entries, PixelComponentType type,
                                           const char* source)
{
    if (static_cast<unsigned int>(type) >= PCT_COUNT)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No PBuffers for this pixel component type", source);
    return entries[type];
}
}

GLPBRTTManager::GLPBRTTManager(GLSupport* support, RenderTarget* mainWindow)
    : mSupport(support), mMainWindow(mainWindow), mMainContext(0)
{
    for (PBufferEntry& e : mPBuffers)
        e = PBufferEntry{0, 0};
    mMainWindow->getCustomAttribute("GLCONTEXT", &mMainContext);
}

GLPBRTTManager::~GLPBRTTManager()
{
    for (PBufferEntry& e : mPBuffers)
    {
        delete e.pbuffer;
        e = PBufferEntry{0, 0};
    }
}

GLRenderTexture* GLPBRTTManager::createRenderTexture(const String& name, const GLSurfaceDesc& target,
                                                     bool writeGamma, unsigned int fsaa)
{
    return new GLPBRenderTexture(this, name, target, writeGamma, fsaa);
}

bool GLPBRTTManager::checkFormat(PixelFormat) { return true; }

void GLPBRTTManager::bind(RenderTarget*)
{
    // The render system has already made the PBuffer's context current ("GLCONTEXT").
}

void GLPBRTTManager::unbind(RenderTarget* target)
{
    // Still in the context the target was drawn in: its framebuffer is the one to read.
    GLCopyingRTTManager::copyFramebufferToTarget(target);
}

void GLPBRTTManager::requestPBuffer(PixelComponentType type, size_t width, size_t height)
{
    PBufferEntry& entry = checkedEntry(mPBuffers, type, "GLPBRTTManager::requestPBuffer");
    GLPBuffer* current = entry.pbuffer;
    if (current && width <= current->getWidth() && height <= current->getHeight())
    {
        ++entry.refCount;
        return;
    }
    // The render textures already counted draw in the replacement too: it must cover
    // them as well as the new one.
    if (current)
    {
        width = std::max(width, current->getWidth());
        height = std::max(height, current->getHeight());
    }
    GLPBuffer* replacement = mSupport->createPBuffer(type, width, height);
    if (!replacement)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "The GL support could not create a PBuffer",
                    "GLPBRTTManager::requestPBuffer");
    // The new one is in place before the old one goes: deleting a current context
    // makes the render system switch away from it.
    entry.pbuffer = replacement;
    delete current;
    ++entry.refCount;
}

void GLPBRTTManager::releasePBuffer(PixelComponentType type)
{
    PBufferEntry& entry = checkedEntry(mPBuffers, type, "GLPBRTTManager::releasePBuffer");
    if (entry.refCount == 0)
        return;
    if (--entry.refCount == 0)
    {
        GLPBuffer* last = entry.pbuffer;
        entry.pbuffer = 0;
        delete last;
    }
}

GLContext* GLPBRTTManager::getContextFor(PixelComponentType type, size_t width, size_t height)
{
    // 8-bit channels are what the window has: a render texture that fits is drawn there.
    if (type == PCT_BYTE && mMainWindow && mMainWindow->getWidth() >= width && mMainWindow->getHeight() >= height)
        return mMainContext;
    PBufferEntry& entry = checkedEntry(mPBuffers, type, "GLPBRTTManager::getContextFor");
    return entry.pbuffer ? entry.pbuffer->getContext() : mMainContext;
}

void GLPBRTTManager::_notifyTargetDetached(RenderTarget* target)
{
    if (target != mMainWindow)
        return;
    mMainWindow = 0;
    // Its context goes with it: a null context keeps whatever is current.
    mMainContext = 0;
}

}
