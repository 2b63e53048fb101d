#ifndef VESK_GL_DEFAULT_HARDWARE_BUFFER_MANAGER_H
#define VESK_GL_DEFAULT_HARDWARE_BUFFER_MANAGER_H

#include "VeskDefaultHardwareBufferManager.h"
#include "core/VeskGLPrerequisites.h"

namespace Vesk {

/** A vertex buffer in system memory, for drivers without buffer objects: the
    render system hands its memory to GL as a client-side array. The host's
    system-memory buffer already is exactly that. */
class GLDefaultHardwareVertexBuffer : public DefaultHardwareVertexBuffer
{
public:
    using DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer;
};

/// An index buffer in system memory, for drivers without buffer objects.
class GLDefaultHardwareIndexBuffer : public DefaultHardwareIndexBuffer
{
public:
    using DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer;
};

/// The buffer manager for drivers without buffer objects.
class GLDefaultHardwareBufferManagerBase : public DefaultHardwareBufferManagerBase
{
public:
    /// The shadow flag is ignored: the buffer is its own system-memory copy.
    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                     HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage,
                                                   bool useShadowBuffer = false) override;
    /// Raises RenderingAPIException: transform feedback writes buffer objects only.
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;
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
