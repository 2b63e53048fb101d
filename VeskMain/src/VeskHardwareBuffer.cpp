#include "VeskHardwareBuffer.h"

#include "VeskException.h"

#include <algorithm>
#include <cstring>

namespace Vesk {

HardwareBuffer::HardwareBuffer(Usage usage, bool systemMemory, bool useShadowBuffer)
    : mSizeInBytes(0), mUsage(usage), mIsLocked(false), mLockStart(0), mLockSize(0),
      mSystemMemory(systemMemory), mUseShadowBuffer(useShadowBuffer), mShadowBuffer(0),
      mShadowUpdated(false), mSuppressHardwareUpdate(false)
{
}

HardwareBuffer::~HardwareBuffer()
{
    delete mShadowBuffer;
    mShadowBuffer = 0;
}

void* HardwareBuffer::lock(size_t offset, size_t length, LockOptions options)
{
    if (isLocked() && mUseShadowBuffer)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot lock this buffer, it is already locked!",
                    "HardwareBuffer::lock");
    checkRange(offset, length, "Lock", "HardwareBuffer::lock");

    void* ret;
    if (mUseShadowBuffer)
    {
        ret = mShadowBuffer->lock(offset, length, options);
        if (mShadowUpdated)
        {
            // An earlier edit has not reached the device yet (updates are suppressed):
            // the range written at the next update must cover both.
            size_t end = std::max(mLockStart + mLockSize, offset + length);
            mLockStart = std::min(mLockStart, offset);
            mLockSize = end - mLockStart;
        }
        else
        {
            mLockStart = offset;
            mLockSize = length;
        }
        // Anything but a read may change the shadow, which unlock then carries to the device.
        if (options != HBL_READ_ONLY)
            mShadowUpdated = true;
    }
    else
    {
        // The device half rejects a second lock with its own message.
        ret = lockImpl(offset, length, options);
        mIsLocked = true;
        mLockStart = offset;
        mLockSize = length;
    }
    return ret;
}

void HardwareBuffer::checkRange(size_t offset, size_t length, const char* what, const char* source) const
{
    // Written so that offset + length cannot wrap around.
    if (offset > mSizeInBytes || length > mSizeInBytes - offset)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, String(what) + " request out of bounds.", source);
}

void HardwareBuffer::unlock()
{
    if (!isLocked())
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot unlock this buffer, it is not locked!",
                    "HardwareBuffer::unlock");

    if (mUseShadowBuffer && mShadowBuffer->isLocked())
    {
        mShadowBuffer->unlock();
        _updateFromShadow();
    }
    else
    {
        // A failing unlockImpl raises and leaves the buffer locked.
        unlockImpl();
        mIsLocked = false;
    }
}

void HardwareBuffer::copyData(HardwareBuffer& srcBuffer, size_t srcOffset, size_t dstOffset, size_t length,
                              bool discardWholeBuffer)
{
    const void* srcData = srcBuffer.lock(srcOffset, length, HBL_READ_ONLY);
    try
    {
        writeData(dstOffset, length, srcData, discardWholeBuffer);
    }
    catch (...)
    {
        srcBuffer.unlock();
        throw;
    }
    srcBuffer.unlock();
}

void HardwareBuffer::copyData(HardwareBuffer& srcBuffer)
{
    size_t sz = std::min(getSizeInBytes(), srcBuffer.getSizeInBytes());
    copyData(srcBuffer, 0, 0, sz, true);
}

void HardwareBuffer::_updateFromShadow()
{
    if (!mUseShadowBuffer || !mShadowUpdated || mSuppressHardwareUpdate)
        return;

    const void* srcData = mShadowBuffer->lock(mLockStart, mLockSize, HBL_READ_ONLY);
    LockOptions lockOpt =
        (mLockStart == 0 && mLockSize == mSizeInBytes) ? HBL_DISCARD : HBL_NORMAL;
    void* destData = lockImpl(mLockStart, mLockSize, lockOpt);
    std::memcpy(destData, srcData, mLockSize);
    unlockImpl();
    mIsLocked = false;
    mShadowBuffer->unlock();
    mShadowUpdated = false;
}

void HardwareBuffer::suppressHardwareUpdate(bool suppress)
{
    mSuppressHardwareUpdate = suppress;
    // Edits made while suppressed reach the device as soon as updates are allowed again.
    if (!suppress && !isLocked())
        _updateFromShadow();
}

}
