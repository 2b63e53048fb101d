/*
 * Keeps vertex and index buffers in ordinary 16-byte aligned memory, for use without a graphics
 * device. The manager creates the buffers and returns them in shared pointers; locking one hands
 * out a pointer straight into its memory, and reading or writing copies to or from it. Every
 * access passes checkRange before the memory is touched. The public manager class is a shell
 * around an implementation object that it creates and deletes itself.
 */
#include "VeskDefaultHardwareBufferManager.h"

#include "VeskException.h"

#include <cstring>

namespace Vesk {

// Makes a buffer that belongs to no manager by passing a null one on.
DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage)
    : DefaultHardwareVertexBuffer(0, vertexSize, numVertices, usage)
{
}

DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                                         size_t numVertices, Usage usage)
    : HardwareVertexBuffer(mgr, vertexSize, numVertices, usage, true, false)
{
    // The base constructor has to run first, since mSizeInBytes comes from it.
    mData = static_cast<unsigned char*>(NedPoolingImpl::allocBytesAligned(16, mSizeInBytes));
}

// The alignment must be the same 16 as in the allocation.
DefaultHardwareVertexBuffer::~DefaultHardwareVertexBuffer() { NedPoolingImpl::deallocBytesAligned(16, mData); }

// The lock options are ignored: the pointer leads to the live data, so even a discarding lock
// shows the old contents. Changes take effect at once, without waiting for unlock. The range is
// checked before the flag is set, so a failed check does not leave the buffer marked as locked.
void* DefaultHardwareVertexBuffer::lock(size_t offset, size_t length, LockOptions)
{
    checkRange(offset, length, "Lock", "DefaultHardwareVertexBuffer::lock");
    mIsLocked = true;
    return mData + offset;
}

void DefaultHardwareVertexBuffer::unlock() { mIsLocked = false; }

// Returns the same address as lock() but leaves mIsLocked alone. Range errors are reported under
// the name of the public method.
void* DefaultHardwareVertexBuffer::lockImpl(size_t offset, size_t length, LockOptions)
{
    checkRange(offset, length, "Lock", "DefaultHardwareVertexBuffer::lock");
    return mData + offset;
}

// Nothing to copy back, because the caller wrote into the buffer itself.
void DefaultHardwareVertexBuffer::unlockImpl() {}

void DefaultHardwareVertexBuffer::readData(size_t offset, size_t length, void* pDest)
{
    checkRange(offset, length, "Read", "DefaultHardwareVertexBuffer::readData");
    std::memcpy(pDest, mData + offset, length);
}

// The unnamed last argument has no effect; the bytes outside the range keep their values. The
// source must not overlap the target range, as memcpy does not allow it.
void DefaultHardwareVertexBuffer::writeData(size_t offset, size_t length, const void* pSource, bool)
{
    checkRange(offset, length, "Write", "DefaultHardwareVertexBuffer::writeData");
    std::memcpy(mData + offset, pSource, length);
}

// Index buffers are always created without a manager, unlike vertex buffers, which can have one.
DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage)
    : HardwareIndexBuffer(0, idxType, numIndexes, usage, true, false)
{
    mData = static_cast<unsigned char*>(NedPoolingImpl::allocBytesAligned(16, mSizeInBytes));
}

DefaultHardwareIndexBuffer::~DefaultHardwareIndexBuffer() { NedPoolingImpl::deallocBytesAligned(16, mData); }

// Works as the vertex buffer's lock() does: live memory, options ignored, flag set only after the
// range check.
void* DefaultHardwareIndexBuffer::lock(size_t offset, size_t length, LockOptions)
{
    checkRange(offset, length, "Lock", "DefaultHardwareIndexBuffer::lock");
    mIsLocked = true;
    return mData + offset;
}

void DefaultHardwareIndexBuffer::unlock() { mIsLocked = false; }

void* DefaultHardwareIndexBuffer::lockImpl(size_t offset, size_t length, LockOptions)
{
    checkRange(offset, length, "Lock", "DefaultHardwareIndexBuffer::lock");
    return mData + offset;
}

// Empty for the same reason as in the vertex buffer.
void DefaultHardwareIndexBuffer::unlockImpl() {}

void DefaultHardwareIndexBuffer::readData(size_t offset, size_t length, void* pDest)
{
    checkRange(offset, length, "Read", "DefaultHardwareIndexBuffer::readData");
    std::memcpy(pDest, mData + offset, length);
}

void DefaultHardwareIndexBuffer::writeData(size_t offset, size_t length, const void* pSource, bool)
{
    checkRange(offset, length, "Write", "DefaultHardwareIndexBuffer::writeData");
    std::memcpy(mData + offset, pSource, length);
}

DefaultHardwareBufferManagerBase::DefaultHardwareBufferManagerBase() {}

// Declarations and bindings are destroyed here, while the manager is still whole.
DefaultHardwareBufferManagerBase::~DefaultHardwareBufferManagerBase()
{
    destroyAllDeclarations();
    destroyAllBindings();
}

HardwareVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                   size_t numVerts,
                                                                                   HardwareBuffer::Usage usage,
                                                                                   bool)
{
    // The buffer is given this manager and entered in mVertexBuffers as a plain pointer, which
    // does not keep it alive; the returned shared pointer does.
    DefaultHardwareVertexBuffer* vb = new DefaultHardwareVertexBuffer(this, vertexSize, numVerts, usage);
    mVertexBuffers.insert(vb);
    return HardwareVertexBufferSharedPtr(vb);
}

HardwareIndexBufferSharedPtr DefaultHardwareBufferManagerBase::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                                 size_t numIndexes,
                                                                                 HardwareBuffer::Usage usage, bool)
{
    // Index buffers are not recorded, so the returned pointer is the only link to them.
    return HardwareIndexBufferSharedPtr(new DefaultHardwareIndexBuffer(itype, numIndexes, usage));
}

// Always throws, as this manager has no rendering device to write the vertices.
RenderToVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createRenderToVertexBuffer()
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                "Cannot create RenderToVertexBuffer in DefaultHardwareBufferManagerBase",
                "DefaultHardwareBufferManagerBase::createRenderToVertexBuffer");
}

DefaultHardwareBufferManager::DefaultHardwareBufferManager()
    : HardwareBufferManager(new DefaultHardwareBufferManagerBase())
{
}

// Frees the implementation object made in the constructor.
DefaultHardwareBufferManager::~DefaultHardwareBufferManager() { delete mImpl; }

}
