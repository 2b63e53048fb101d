#include "rtt/VeskGLFrameBufferObject.h"

#include "VeskException.h"
#include "core/VeskGLEnumMapping.h"
#include "core/VeskGLErrors.h"
#include "rtt/VeskGLFBORenderTexture.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "VeskRenderSystem.h"
#include "VeskRenderSystemCapabilities.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"

#include <algorithm>

namespace Vesk {

namespace {

String sizeText(const GLHardwarePixelBuffer* b)
{
    return StringConverter::toString(b->getWidth()) + "x" + StringConverter::toString(b->getHeight());
}

/** Raises from initialise, with the window's frame buffer bound again so nothing draws into
    a broken one. What the driver refused on the way (a render buffer of a size it cannot
    make) is logged with the refusal rather than left to whoever reads GL's errors next. */
[[noreturn]] void refuse(const String& text)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    logGLErrors("GLFrameBufferObject::initialise");
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, text, "GLFrameBufferObject::initialise");
}

/// Multisampled drawing needs a multisampled frame buffer and a blit to resolve it.
bool hasMultisampleFramebuffers()
{
    // Requires GL_EXT_framebuffer_multisample and GL_EXT_framebuffer_blit, or GL_ARB_framebuffer_object / GL 3.0
    // (whose entry points then stand behind the EXT names).
    return (GLEW_EXT_framebuffer_blit && GLEW_EXT_framebuffer_multisample) || GLEW_ARB_framebuffer_object ||
           GLEW_VERSION_3_0;
}

}

GLFrameBufferObject::GLFrameBufferObject(GLFBOManager* manager, unsigned int fsaa)
    : mManager(manager), mNumSamples(0), mFB(0), mMultisampleFB(0)
{
    glGenFramebuffersEXT(1, &mFB);
    if (hasMultisampleFramebuffers())
    {
        GLint maxSamples = 0;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFB);
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        mNumSamples = std::min(static_cast<GLsizei>(fsaa), static_cast<GLsizei>(maxSamples));
        if (mNumSamples > 0)
            glGenFramebuffersEXT(1, &mMultisampleFB);
        else
            mNumSamples = 0;
    }
}

GLFrameBufferObject::~GLFrameBufferObject()
{
    releaseRenderBuffers();
    glDeleteFramebuffersEXT(1, &mFB);
    if (mMultisampleFB)
        glDeleteFramebuffersEXT(1, &mMultisampleFB);
}

void GLFrameBufferObject::releaseRenderBuffers()
{
    mManager->releaseRenderBuffer(mDepth);
    mManager->releaseRenderBuffer(mStencil);
    mManager->releaseRenderBuffer(mMultisampleColourBuffer);
    mDepth = mStencil = mMultisampleColourBuffer = GLSurfaceDesc();
}

void GLFrameBufferObject::checkAttachment(size_t attachment, const char* source)
{
    if (attachment >= kMaxColourAttachments)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Attachment " + StringConverter::toString(attachment) + " out of range: there are " +
                        StringConverter::toString(kMaxColourAttachments) + " colour attachments",
                    source);
}

void GLFrameBufferObject::bindSurface(size_t attachment, const GLSurfaceDesc& target)
{
    checkAttachment(attachment, "GLFrameBufferObject::bindSurface");
    const GLSurfaceDesc previous = mColour[attachment];
    mColour[attachment] = target;
    if (!mColour[0].pixelBuffer)
        return;
    try
    {
        initialise();
    }
    catch (...)
    {
        // The refused surface goes; what was there before works as it did.
        mColour[attachment] = previous;
        if (mColour[0].pixelBuffer)
            initialise();
        throw;
    }
}

void GLFrameBufferObject::unbindSurface(size_t attachment)
{
    checkAttachment(attachment, "GLFrameBufferObject::unbindSurface");
    mColour[attachment].pixelBuffer = 0;
    if (mColour[0].pixelBuffer)
    {
        initialise();
        return;
    }
    // Without attachment 0 there is nothing to draw into: GL must not keep the texture attached
    // either (it would go on drawing into it), and the shared buffers go back.
    releaseRenderBuffers();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFB);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    if (attachment != 0)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(attachment),
                                     GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void GLFrameBufferObject::initialise()
{
    releaseRenderBuffers();

    GLHardwarePixelBuffer* surface0 = mColour[0].pixelBuffer;
    if (!surface0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Attachment 0 must have surface attached",
                    "GLFrameBufferObject::initialise");
    const size_t width = surface0->getWidth(), height = surface0->getHeight();
    const GLenum internalFormat = surface0->getGLInternalFormat();
    const PixelFormat format = surface0->getFormat();

    // Attachments beyond what the driver can draw into at once are left out.
    size_t maxTargets = 1;
    if (Root* root = Root::getSingletonPtr())
        if (RenderSystem* rs = root->getRenderSystem())
            if (const RenderSystemCapabilities* caps = rs->getCapabilities())
                maxTargets = caps->getNumMultiRenderTargets();
    maxTargets = std::min<size_t>(maxTargets, kMaxColourAttachments);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFB);
    for (size_t x = 0; x < maxTargets; ++x)
    {
        const GLenum point = GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(x);
        GLHardwarePixelBuffer* b = mColour[x].pixelBuffer;
        if (!b)
        {
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT, 0);
            continue;
        }
        if (b->getWidth() != width || b->getHeight() != height)
            refuse("Attachment " + StringConverter::toString(x) + " has incompatible size " + sizeText(b) +
                   ". It must be of the same as the size of surface 0, " + sizeText(surface0) + ".");
        if (b->getGLInternalFormat() != internalFormat)
            refuse("Attachment " + StringConverter::toString(x) + " has incompatible format.");
        b->bindToFramebuffer(point, mColour[x].depthSlice);
    }

    const uint32 samples = static_cast<uint32>(mNumSamples);
    if (mMultisampleFB)
    {
        // Drawing goes into the multisampled object; the textures get it when resolved.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mMultisampleFB);
        mMultisampleColourBuffer = mManager->requestRenderBuffer(internalFormat, width, height, samples);
        mMultisampleColourBuffer.pixelBuffer->bindToFramebuffer(GL_COLOR_ATTACHMENT0_EXT, 0);
    }

    GLenum depthFormat = 0, stencilFormat = 0;
    mManager->getBestDepthStencil(format, &depthFormat, &stencilFormat);
    mDepth = mManager->requestRenderBuffer(depthFormat, width, height, samples);
    if (depthFormat == GL_DEPTH24_STENCIL8_EXT)
    {
        // One buffer at both points, counted twice.
        mManager->requestRenderBuffer(mDepth);
        mStencil = mDepth;
    }
    else
        mStencil = mManager->requestRenderBuffer(stencilFormat, width, height, samples);

    // To whichever object is bound now: the multisampled one when there is one.
    if (mDepth.pixelBuffer)
        mDepth.pixelBuffer->bindToFramebuffer(GL_DEPTH_ATTACHMENT_EXT, 0);
    else
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    if (mStencil.pixelBuffer)
        mStencil.pixelBuffer->bindToFramebuffer(GL_STENCIL_ATTACHMENT_EXT, 0);
    else
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);

    GLenum drawBuffers[kMaxColourAttachments];
    GLsizei count = 0;
    for (size_t x = 0; x < kMaxColourAttachments; ++x)
    {
        drawBuffers[x] = GL_NONE;
        if (mColour[x].pixelBuffer)
        {
            drawBuffers[x] = GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(x);
            count = static_cast<GLsizei>(x + 1);
        }
    }
    // Requires GL 2.0, GL_ARB_draw_buffers or GL_ATI_draw_buffers (the entry point is chosen at bring-up).
    if (glDrawBuffers)
        glDrawBuffers(count, drawBuffers);
    else
        glDrawBuffer(drawBuffers[0]);
    // The resolve reads the multisampled colour; without one nothing reads from here.
    glReadBuffer(mMultisampleFB ? drawBuffers[0] : GL_NONE);

    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (status == GL_FRAMEBUFFER_UNSUPPORTED_EXT)
        refuse("All framebuffer formats with this texture internal format unsupported");
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT)
        refuse("Framebuffer incomplete or other FBO status error: " + getFramebufferStatusName(status));
}

void GLFrameBufferObject::bind()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mMultisampleFB ? mMultisampleFB : mFB);
}

void GLFrameBufferObject::swapBuffers()
{
    if (!mMultisampleFB || !mColour[0].pixelBuffer)
        return;
    const GLint w = static_cast<GLint>(getWidth()), h = static_cast<GLint>(getHeight());
    // Requires GL_EXT_framebuffer_blit (or the GL 3.0 blit behind its name). The frame has
    // ended, which took the scissor test off: the blit copies the whole surface.
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, mMultisampleFB);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, mFB);
    glBlitFramebufferEXT(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The target stays the render system's target: its next frame draws into the
    // multisampled buffer again, not into the texture the resolve wrote.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mMultisampleFB);
}

size_t GLFrameBufferObject::getWidth() const { return mColour[0].pixelBuffer ? mColour[0].pixelBuffer->getWidth() : 0; }

size_t GLFrameBufferObject::getHeight() const
{
    return mColour[0].pixelBuffer ? mColour[0].pixelBuffer->getHeight() : 0;
}

PixelFormat GLFrameBufferObject::getFormat() const
{
    return mColour[0].pixelBuffer ? mColour[0].pixelBuffer->getFormat() : PF_UNKNOWN;
}

}
