#ifndef VESK_GL_DEFAULT_HARDWARE_BUFFER_MANAGER_H
#define VESK_GL_DEFAULT_HARDWARE_BUFFER_MANAGER_H

#include "VeskGLPrerequisites.h"
#include "VeskHardwareBufferManager.h"

namespace Vesk {

/** A vertex buffer in system memory, for drivers without buffer objects: the
    render system hands its memory to GL as a client-side array. */
class GLDefaultHardwareVertexBuffer : public HardwareVertexBuffer
{
public:
    GLDefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, HardwareBuffer::Usage usage);
    GLDefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                                  HardwareBuffer::Usage usage);
    ~GLDefaultHardwareVertexBuffer() override;

    /// The memory itself: no copy, no shadow, no checks.
    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* pDest) override;
    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override;

    void* getDataPointer(size_t offset) const { return mpData + offset; }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mpData;
};

/// An index buffer in system memory, for drivers without buffer objects.
class GLDefaultHardwareIndexBuffer : public HardwareIndexBuffer
{
public:
    GLDefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, HardwareBuffer::Usage usage);
    ~GLDefaultHardwareIndexBuffer() override;

    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* pDest) override;
    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override;

    void* getDataPointer(size_t offset) const { return mpData + offset; }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mpData;
};

/// The buffer manager for drivers without buffer objects.
class GLDefaultHardwareBufferManagerBase : public HardwareBufferManagerBase
{
public:
    GLDefaultHardwareBufferManagerBase();
    ~GLDefaultHardwareBufferManagerBase() override;

    /// The shadow flag is ignored: the buffer is its own system-memory copy.
    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                     HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage,
                                                   bool useShadowBuffer = false) override;
};

/// The buffer-manager singleton over a system-memory manager that it owns.
class GLDefaultHardwareBufferManager : public HardwareBufferManager
{
public:
    GLDefaultHardwareBufferManager();
    ~GLDefaultHardwareBufferManager() override;
};

}

#endif
