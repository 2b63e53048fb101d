/*
 * Implements render targets that draw into one depth slice of a pixel buffer, and a target that
 * binds several of them at numbered attachments. A render texture takes its size and colour depth
 * from its buffer, reads its pixels back through it, and clears its slice entry there when
 * destroyed. The multiple target keeps a table of plain pointers it does not own and leaves the
 * actual attaching to bindSurfaceImpl and unbindSurfaceImpl. A surface that goes away has to be
 * reported through _notifySurfaceDetached, which empties its slots.
 */
#include "VeskRenderTexture.h"

#include "VeskException.h"
#include "VeskHardwarePixelBuffer.h"

namespace Vesk {

RenderTexture::RenderTexture() : mBuffer(0), mZOffset(0) { mPriority = RTP_RENDER_TEXTURE; }

RenderTexture::RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset) : mBuffer(buffer), mZOffset(zoffset)
{
    // Drawn before the windows that show it.
    mPriority = RTP_RENDER_TEXTURE;
    // A throw from here on skips the destructor, so a rejected buffer or slice never has its entry
    // cleared.
    if (!buffer)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "A render texture needs a pixel buffer",
                    "RenderTexture::RenderTexture");
    if (zoffset >= buffer->getDepth())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Slice index out of range", "RenderTexture::RenderTexture");
    mWidth = static_cast<unsigned int>(buffer->getWidth());
    mHeight = static_cast<unsigned int>(buffer->getHeight());
    mColourDepth = static_cast<unsigned int>(PixelUtil::getNumElemBytes(buffer->getFormat()) * 8);
}

RenderTexture::~RenderTexture()
{
    // Whoever deletes this (the surface itself, or the render system), the surface must
    // not hand it out again.
    if (mBuffer)
        mBuffer->_clearSliceRTT(mZOffset);
}

void RenderTexture::copyContentsToMemory(const PixelBox& dst, FrameBuffer)
{
    if (!mBuffer)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "This render texture has no surface to read",
                    "RenderTexture::copyContentsToMemory");
    if (dst.getDepth() != 1)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "A render texture reads back one slice",
                    "RenderTexture::copyContentsToMemory");
    // The box ends are exclusive: slice 2 is read as z from 2 to 3.
    mBuffer->blitToMemory(Box(0, 0, mZOffset, mWidth, mHeight, mZOffset + 1), dst);
}

PixelFormat RenderTexture::suggestPixelFormat() const
{
    return mBuffer ? mBuffer->getFormat() : RenderTarget::suggestPixelFormat();
}

MultiRenderTarget::MultiRenderTarget(const String& name)
{
    mName = name;
    // Drawn before the windows that show its textures.
    mPriority = RTP_RENDER_TEXTURE;
}

MultiRenderTarget::~MultiRenderTarget() {}

void MultiRenderTarget::bindSurface(size_t attachment, RenderTexture* target)
{
    if (mBoundSurfaces.size() <= attachment)
        mBoundSurfaces.resize(attachment + 1, 0);
    // Kept so that a throwing bindSurfaceImpl leaves the slot naming the target it had before.
    RenderTexture* previous = mBoundSurfaces[attachment];
    mBoundSurfaces[attachment] = target;
    try
    {
        bindSurfaceImpl(attachment, target);
    }
    catch (...)
    {
        mBoundSurfaces[attachment] = previous;
        throw;
    }
}

void MultiRenderTarget::unbindSurface(size_t attachment)
{
    if (attachment < mBoundSurfaces.size())
        mBoundSurfaces[attachment] = 0;
    unbindSurfaceImpl(attachment);
}

void MultiRenderTarget::_notifySurfaceDetached(RenderTexture* target)
{
    // One texture may sit at several attachments, so the search goes on after a match.
    for (size_t attachment = 0; attachment < mBoundSurfaces.size(); ++attachment)
        if (mBoundSurfaces[attachment] == target)
            unbindSurface(attachment);
}

RenderTexture* MultiRenderTarget::getBoundSurface(size_t attachment) const
{
    return attachment < mBoundSurfaces.size() ? mBoundSurfaces[attachment] : 0;
}

void MultiRenderTarget::copyContentsToMemory(const PixelBox&, FrameBuffer)
{
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot get MultiRenderTargets pixels",
                "MultiRenderTarget::copyContentsToMemory");
}

}
