#include "VeskRenderTexture.h"

#include "VeskException.h"
#include "VeskHardwarePixelBuffer.h"

namespace Vesk {

RenderTexture::RenderTexture() : mBuffer(0), mZOffset(0) {}

RenderTexture::RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset) : mBuffer(buffer), mZOffset(zoffset)
{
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
    mBuffer->blitToMemory(Box(0, 0, mZOffset, mWidth, mHeight, mZOffset + 1), dst);
}

PixelFormat RenderTexture::suggestPixelFormat() const
{
    return mBuffer ? mBuffer->getFormat() : RenderTarget::suggestPixelFormat();
}

MultiRenderTarget::~MultiRenderTarget() {}

}
