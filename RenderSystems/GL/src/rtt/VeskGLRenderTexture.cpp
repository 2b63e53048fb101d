/*
 * Holds what the render-to-texture strategies share, and one strategy whole: draw in the window's
 * framebuffer, then copy the picture into the texture. A render texture keeps its level and slice
 * and hands them out through the "TARGET" attribute. On unbind the copying manager asks the target
 * for them and copies into that level, so unbind has to run while the picture is still in the
 * framebuffer.
 */
#include "rtt/VeskGLRenderTexture.h"

#include "VeskException.h"
#include "textures/VeskGLHardwarePixelBuffer.h"

namespace Vesk {

template <> GLRTTManager* Singleton<GLRTTManager>::msSingleton = 0;

GLRTTManager& GLRTTManager::getSingleton()
{
    assert(msSingleton);
    return *msSingleton;
}

// Returns null where getSingleton asserts, for code that may run while no manager exists.
GLRTTManager* GLRTTManager::getSingletonPtr() { return msSingleton; }

GLRTTManager::GLRTTManager() {}
GLRTTManager::~GLRTTManager() {}

MultiRenderTarget* GLRTTManager::createMultiRenderTarget(const String&)
{
    VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                "MultiRenderTarget can only be used with GL_EXT_framebuffer_object extension",
                "GLRTTManager::createMultiRenderTarget");
}

PixelFormat GLRTTManager::fourChannelFormat(PixelComponentType type, PixelFormat otherwise)
{
    switch (type)
    {
    case PCT_BYTE: return PF_A8R8G8B8;
    case PCT_SHORT: return PF_SHORT_RGBA;
    case PCT_FLOAT16: return PF_FLOAT16_RGBA;
    case PCT_FLOAT32: return PF_FLOAT32_RGBA;
    // Other channel types hand back the caller's own value, so getSupportedAlternative then tests
    // the same format twice before it settles on A8R8G8B8.
    default: return otherwise;
    }
}

PixelFormat GLRTTManager::getSupportedAlternative(PixelFormat format)
{
    if (checkFormat(format))
        return format;
    // A refused one-channel float16 format becomes PF_FLOAT16_RGBA here, which keeps the channel
    // type at the cost of unused channels.
    format = fourChannelFormat(PixelUtil::getComponentType(format), format);
    if (checkFormat(format))
        return format;
    return PF_A8R8G8B8;
}

// ---------------------------------------------------------------------------

namespace {
HardwarePixelBuffer* surfaceOf(const GLSurfaceDesc& target)
{
    // Checked here, before the host base reads its size from it.
    if (!target.pixelBuffer)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "A render texture needs a pixel buffer",
                    "GLRenderTexture::GLRenderTexture");
    return target.pixelBuffer;
}
}

GLRenderTexture::GLRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma,
                                 unsigned int fsaa)
    : RenderTexture(surfaceOf(target), target.depthSlice)
{
    mName = name;
    mHwGamma = writeGamma;
    mFSAA = fsaa;
}

GLRenderTexture::~GLRenderTexture() {}

void GLRenderTexture::writeTarget(void* data) const
{
    // The sample count stays as the caller set it.
    GLSurfaceDesc& desc = *static_cast<GLSurfaceDesc*>(data);
    // The downcast holds because the constructor takes its buffer from a GLSurfaceDesc, which
    // carries a GLHardwarePixelBuffer.
    desc.pixelBuffer = static_cast<GLHardwarePixelBuffer*>(mBuffer);
    desc.depthSlice = static_cast<uint32>(mZOffset);
}

// ---------------------------------------------------------------------------

GLCopyingRenderTexture::GLCopyingRenderTexture(const String& name, const GLSurfaceDesc& target,
                                               bool writeGamma, unsigned int fsaa)
    : GLRenderTexture(name, target, writeGamma, fsaa)
{
}

void GLCopyingRenderTexture::getCustomAttribute(const String& name, void* data)
{
    // Other names leave `data` untouched, so the caller must give it a default first.
    if (name == "TARGET")
        writeTarget(data);
}

GLCopyingRTTManager::GLCopyingRTTManager() {}

GLCopyingRTTManager::~GLCopyingRTTManager() {}

GLRenderTexture* GLCopyingRTTManager::createRenderTexture(const String& name, const GLSurfaceDesc& target,
                                                          bool writeGamma, unsigned int fsaa)
{
    return new GLCopyingRenderTexture(name, target, writeGamma, fsaa);
}

// Nothing is drawn in the texture's own format, so none is refused and getSupportedAlternative
// returns its argument unchanged.
bool GLCopyingRTTManager::checkFormat(PixelFormat) { return true; }

void GLCopyingRTTManager::bind(RenderTarget*)
{
    // Drawing goes into the window's framebuffer: nothing to bind.
}

void GLCopyingRTTManager::unbind(RenderTarget* target) { copyFramebufferToTarget(target); }

void GLCopyingRTTManager::copyFramebufferToTarget(RenderTarget* target)
{
    // Starts with a null buffer: a target that ignores "TARGET" leaves it so, the cast below gives
    // null and nothing is copied.
    GLSurfaceDesc surface;
    target->getCustomAttribute("TARGET", &surface);
    // Only a texture level can take a copy; a render buffer behind "TARGET" has nowhere to put it.
    if (GLTextureBuffer* level = dynamic_cast<GLTextureBuffer*>(surface.pixelBuffer))
        level->copyFromFramebuffer(surface.depthSlice);
}

}
