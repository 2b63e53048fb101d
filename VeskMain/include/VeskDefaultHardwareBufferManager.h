#ifndef VESK_DEFAULT_HARDWARE_BUFFER_MANAGER_H
#define VESK_DEFAULT_HARDWARE_BUFFER_MANAGER_H

#include "VeskHardwareBufferManager.h"

namespace Vesk {

/** A vertex buffer in plain system memory: the shadow copy of device buffers,
    and the buffer of the system-memory manager. Locking hands out the memory itself. */
class _VeskExport DefaultHardwareVertexBuffer : public HardwareVertexBuffer
{
public:
    DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage);
    DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                                Usage usage);
    ~DefaultHardwareVertexBuffer() override;

    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* pDest) override;
    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override;

    void* getDataPointer(size_t offset) const { return mData + offset; }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mData;
};

/// An index buffer in plain system memory.
class _VeskExport DefaultHardwareIndexBuffer : public HardwareIndexBuffer
{
public:
    DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage);
    ~DefaultHardwareIndexBuffer() override;

    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* pDest) override;
    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override;

    void* getDataPointer(size_t offset) const { return mData + offset; }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mData;
};

/// Makes system-memory buffers; for tools and tests that run without a device.
class _VeskExport DefaultHardwareBufferManagerBase : public HardwareBufferManagerBase
{
public:
    DefaultHardwareBufferManagerBase();
    ~DefaultHardwareBufferManagerBase() override;

    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                     HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage,
                                                   bool useShadowBuffer = false) override;
    /// Raises RenderingAPIException: system memory cannot capture what the GPU emits.
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;
};

/// The buffer-manager singleton over a system-memory manager that it owns.
class _VeskExport DefaultHardwareBufferManager : public HardwareBufferManager
{
public:
    DefaultHardwareBufferManager();
    ~DefaultHardwareBufferManager() override;
};

}

#endif
