#ifndef VESK_HARDWARE_PIXEL_BUFFER_H
#define VESK_HARDWARE_PIXEL_BUFFER_H

#include "VeskMemoryAllocator.h"
#include "VeskPixelFormat.h"

#include <memory>

namespace Vesk {

class HardwarePixelBuffer;
typedef std::shared_ptr<HardwarePixelBuffer> HardwarePixelBufferSharedPtr;

/** One 1D, 2D or 3D image held by the device (a texture level, a render buffer).
    It is locked by box into system memory, filled from and read into memory (with
    scaling and conversion), and copied from other pixel buffers; the device classes
    implement lockImpl, unlockImpl and the memory blits.

    The buffer keeps its own usage, size and lock state; the usage and lock values are
    those of the engine's hardware buffers. */
class _VeskExport HardwarePixelBuffer : public AllocatedObject
{
public:
    /// Texture usage bits (automatic mipmaps, render target) ride along above these.
    enum Usage : unsigned int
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
        HBL_DISCARD = 1,
        HBL_READ_ONLY = 2,
        HBL_NO_OVERWRITE = 3
    };

    HardwarePixelBuffer(size_t width, size_t height, size_t depth, PixelFormat format, Usage usage,
                        bool useSystemMemory, bool useShadowBuffer);
    virtual ~HardwarePixelBuffer();

    /// Locks the whole buffer as bytes (the box lock of the whole surface).
    virtual void* lock(size_t offset, size_t length, LockOptions options);
    /// Locks a box; the returned box addresses the buffer's pixel (0, 0, 0) with its extents set to lockBox.
    virtual const PixelBox& lock(const Box& lockBox, LockOptions options);
    virtual void unlock();
    bool isLocked() const { return mIsLocked; }
    /// The box of the current lock; raises when not locked.
    const PixelBox& getCurrentLock();

    /// Copies a box of another buffer into a box of this one (scaling when they differ).
    virtual void blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox);
    void blit(const HardwarePixelBufferSharedPtr& src);
    virtual void blitFromMemory(const PixelBox& src, const Box& dstBox) = 0;
    void blitFromMemory(const PixelBox& src);
    virtual void blitToMemory(const Box& srcBox, const PixelBox& dst) = 0;
    void blitToMemory(const PixelBox& dst);

    /// Reads or writes bytes of the whole surface in its own format.
    virtual void readData(size_t offset, size_t length, void* dest);
    virtual void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false);

    /// The render target of a slice, when the buffer is a render target; null otherwise.
    virtual RenderTexture* getRenderTarget(size_t slice = 0);
    /// Forgets the render target of a slice (its owner destroyed it).
    virtual void _clearSliceRTT(size_t zoffset);

    size_t getWidth() const { return mWidth; }
    size_t getHeight() const { return mHeight; }
    size_t getDepth() const { return mDepth; }
    PixelFormat getFormat() const { return mFormat; }
    size_t getSizeInBytes() const { return mSizeInBytes; }
    Usage getUsage() const { return mUsage; }
    bool isSystemMemory() const { return mSystemMemory; }

protected:
    virtual PixelBox lockImpl(const Box& lockBox, LockOptions options) = 0;
    virtual void* lockImpl(size_t offset, size_t length, LockOptions options);
    virtual void unlockImpl() = 0;

    size_t mWidth, mHeight, mDepth;
    /// Pitches in pixels.
    size_t mRowPitch, mSlicePitch;
    PixelFormat mFormat;
    size_t mSizeInBytes;
    Usage mUsage;
    bool mIsLocked;
    bool mSystemMemory;
    bool mUseShadowBuffer;
    PixelBox mCurrentLock;
    Box mLockedBox;
};

}

#endif
