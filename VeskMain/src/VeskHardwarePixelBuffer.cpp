/*
 * Gives pixel buffers their locking rules, and builds blits and byte access on top of them. Both
 * lock forms end in lockImpl on a box, whose result is kept in mCurrentLock until the next lock
 * replaces it. One lock at a time is allowed, and mIsLocked guards this. blit locks the source for
 * reading and passes its pixels to blitFromMemory, while readData and writeData lock the whole
 * buffer and copy bytes.
 */
#include "VeskHardwarePixelBuffer.h"

#include "VeskException.h"

#include <cstring>

namespace Vesk {

// Pitches count pixels, not bytes: a 4 by 2 buffer starts with a row pitch of 4 and a slice pitch
// of 8.
HardwarePixelBuffer::HardwarePixelBuffer(size_t width, size_t height, size_t depth, PixelFormat format,
                                         Usage usage, bool useSystemMemory, bool useShadowBuffer)
    : mWidth(width), mHeight(height), mDepth(depth), mRowPitch(width), mSlicePitch(width * height),
      mFormat(format), mSizeInBytes(PixelUtil::getMemorySize(width, height, depth, format)), mUsage(usage),
      mIsLocked(false), mSystemMemory(useSystemMemory), mUseShadowBuffer(useShadowBuffer)
{
}

HardwarePixelBuffer::~HardwarePixelBuffer() {}

void* HardwarePixelBuffer::lock(size_t offset, size_t length, LockOptions options)
{
    if (mIsLocked)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot lock this buffer, it is already locked!",
                    "HardwarePixelBuffer::lock");
    void* p = lockImpl(offset, length, options);
    // Set only after lockImpl returns, so a lock that raises leaves the buffer unlocked.
    mIsLocked = true;
    return p;
}

const PixelBox& HardwarePixelBuffer::lock(const Box& lockBox, LockOptions options)
{
    if (mIsLocked)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot lock this buffer, it is already locked!",
                    "HardwarePixelBuffer::lock");
    if (!Box(0, 0, 0, mWidth, mHeight, mDepth).contains(lockBox))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Lock box out of range", "HardwarePixelBuffer::lock");
    mCurrentLock = lockImpl(lockBox, options);
    mLockedBox = lockBox;
    mIsLocked = true;
    // The reference points at the member, so a later lock changes what the caller sees through it.
    return mCurrentLock;
}

void* HardwarePixelBuffer::lockImpl(size_t offset, size_t length, LockOptions options)
{
    // A byte range cannot be turned into a box in general, so only offset 0 with the full size is
    // accepted.
    if (offset != 0 || length != mSizeInBytes)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Only the whole buffer can be locked as bytes",
                    "HardwarePixelBuffer::lockImpl");
    Box whole(0, 0, 0, mWidth, mHeight, mDepth);
    mCurrentLock = lockImpl(whole, options);
    mLockedBox = whole;
    return mCurrentLock.data;
}

void HardwarePixelBuffer::unlock()
{
    if (!mIsLocked)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot unlock this buffer, it is not locked!",
                    "HardwarePixelBuffer::unlock");
    // If this raises, the flag stays set and the buffer still counts as locked.
    unlockImpl();
    mIsLocked = false;
}

const PixelBox& HardwarePixelBuffer::getCurrentLock()
{
    if (!mIsLocked)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot get current lock: buffer not locked",
                    "HardwarePixelBuffer::getCurrentLock");
    return mCurrentLock;
}

void HardwarePixelBuffer::blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox)
{
    if (isLocked() || src->isLocked())
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Source and destination buffer may not be locked!",
                    "HardwarePixelBuffer::blit");
    // The source stays locked during the write, so a buffer cannot be its own source.
    if (src.get() == this)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Source must not be the same object",
                    "HardwarePixelBuffer::blit");
    const PixelBox& srclock = src->lock(srcBox, HBL_READ_ONLY);
    try
    {
        blitFromMemory(srclock, dstBox);
    }
    catch (...)
    {
        // Releases the source before passing the error on; otherwise it would stay locked and
        // refuse later locks.
        src->unlock();
        throw;
    }
    src->unlock();
}

void HardwarePixelBuffer::blit(const HardwarePixelBufferSharedPtr& src)
{
    // Each box comes from its own buffer, so the two may differ in size.
    blit(src, Box(0, 0, 0, src->getWidth(), src->getHeight(), src->getDepth()),
         Box(0, 0, 0, mWidth, mHeight, mDepth));
}

void HardwarePixelBuffer::blitFromMemory(const PixelBox& src)
{
    blitFromMemory(src, Box(0, 0, 0, mWidth, mHeight, mDepth));
}

void HardwarePixelBuffer::blitToMemory(const PixelBox& dst)
{
    blitToMemory(Box(0, 0, 0, mWidth, mHeight, mDepth), dst);
}

void HardwarePixelBuffer::readData(size_t offset, size_t length, void* dest)
{
    // Subtracting avoids overflow in offset + length: with 100 bytes, offset 90 and length 20, 20
    // exceeds the 10 left and is refused.
    if (offset > mSizeInBytes || length > mSizeInBytes - offset)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Read out of range", "HardwarePixelBuffer::readData");
    // The whole buffer is locked even for a few bytes, as lockImpl takes no smaller byte range.
    const void* p = lock(0, mSizeInBytes, HBL_READ_ONLY);
    std::memcpy(dest, static_cast<const unsigned char*>(p) + offset, length);
    unlock();
}

void HardwarePixelBuffer::writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer)
{
    if (offset > mSizeInBytes || length > mSizeInBytes - offset)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Write out of range", "HardwarePixelBuffer::writeData");
    // A partial write without the flag must keep the other bytes, so it locks with HBL_NORMAL;
    // with the flag, bytes outside the range are given up.
    bool whole = discardWholeBuffer || (offset == 0 && length == mSizeInBytes);
    void* p = lock(0, mSizeInBytes, whole ? HBL_DISCARD : HBL_NORMAL);
    std::memcpy(static_cast<unsigned char*>(p) + offset, source, length);
    unlock();
}

// By default there is no render target for any slice, so callers must expect null.
RenderTexture* HardwarePixelBuffer::getRenderTarget(size_t) { return 0; }

void HardwarePixelBuffer::_clearSliceRTT(size_t) {}

}
