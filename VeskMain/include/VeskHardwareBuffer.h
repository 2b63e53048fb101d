#ifndef VESK_HARDWARE_BUFFER_H
#define VESK_HARDWARE_BUFFER_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

/** A block of vertex or index data held by the device (or, for system-memory
    buffers, by the host). The host keeps the bookkeeping common to every kind
    of buffer: size, usage, lock state and the optional shadow copy in system
    memory; a render system implements the device halves (lockImpl, unlockImpl,
    readData, writeData). */
class _VeskExport HardwareBuffer : public AllocatedObject
{
public:
    /// How the application means to use the buffer; bit 4 is the write-only flag.
    enum Usage
    {
        HBU_STATIC = 1,
        HBU_DYNAMIC = 2,
        HBU_WRITE_ONLY = 4,
        HBU_DISCARDABLE = 8,
        HBU_STATIC_WRITE_ONLY = 5,
        HBU_DYNAMIC_WRITE_ONLY = 6,
        HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE = 14
    };

    enum LockOptions
    {
        HBL_NORMAL = 0,
        /// The previous contents of the locked range may be thrown away.
        HBL_DISCARD = 1,
        HBL_READ_ONLY = 2,
        /// The application promises not to touch data the device may still be reading.
        HBL_NO_OVERWRITE = 3
    };

    HardwareBuffer(Usage usage, bool systemMemory, bool useShadowBuffer);
    virtual ~HardwareBuffer();

    /** Locks a range for access. Buffers with a shadow copy are served from the
        shadow (the device copy is refreshed at unlock); the others go to lockImpl. */
    virtual void* lock(size_t offset, size_t length, LockOptions options);
    void* lock(LockOptions options) { return lock(0, mSizeInBytes, options); }
    virtual void unlock();

    virtual void readData(size_t offset, size_t length, void* pDest) = 0;
    virtual void writeData(size_t offset, size_t length, const void* pSource,
                           bool discardWholeBuffer = false) = 0;

    /// Copies a range of another buffer into this one (through a lock of the source).
    virtual void copyData(HardwareBuffer& srcBuffer, size_t srcOffset, size_t dstOffset, size_t length,
                          bool discardWholeBuffer = false);
    /// Copies as much of the other buffer as fits.
    virtual void copyData(HardwareBuffer& srcBuffer);

    /// Writes a changed shadow copy into the device buffer; called by unlock.
    virtual void _updateFromShadow();

    size_t getSizeInBytes() const { return mSizeInBytes; }
    Usage getUsage() const { return mUsage; }
    bool isSystemMemory() const { return mSystemMemory; }
    bool hasShadowBuffer() const { return mUseShadowBuffer; }
    bool isLocked() const { return mIsLocked || (mUseShadowBuffer && mShadowBuffer && mShadowBuffer->isLocked()); }
    /// While set, unlocking the shadow does not write to the device (batching many edits).
    void suppressHardwareUpdate(bool suppress);

protected:
    virtual void* lockImpl(size_t offset, size_t length, LockOptions options) = 0;
    virtual void unlockImpl() = 0;

    /** Raises an InvalidParametersException ("<what> request out of bounds.", from source)
        unless offset and length lie inside the buffer. Every lock, read and write of every
        kind of buffer goes through this one check before it touches memory or the device. */
    void checkRange(size_t offset, size_t length, const char* what, const char* source) const;

    size_t mSizeInBytes;
    Usage mUsage;
    bool mIsLocked;
    size_t mLockStart;
    size_t mLockSize;
    bool mSystemMemory;
    bool mUseShadowBuffer;
    /// Owned; created by the vertex or index buffer base when a shadow copy is asked for.
    HardwareBuffer* mShadowBuffer;
    bool mShadowUpdated;
    bool mSuppressHardwareUpdate;
};

}

#endif
