#ifndef VESK_GL_HARDWARE_BUFFER_MANAGER_H
#define VESK_GL_HARDWARE_BUFFER_MANAGER_H

#include "core/VeskGLPrerequisites.h"
#include "VeskHardwareBufferManager.h"

namespace Vesk {

/** The scratch pool's layout and its first-fit allocator, over a block of
    memory the caller owns. The pool is tiled by blocks, each a 32-bit header
    (bit 31 free flag, bits 0-30 payload size) followed by its payload; payload
    sizes are multiples of 4 and no two neighbouring blocks are both free. */
struct GLScratchPool
{
    static const uint32 POOL_SIZE = 0x100000;
    static const uint32 FREE_FLAG = 0x80000000u;
    static const uint32 SIZE_MASK = 0x7FFFFFFFu;
    static const uint32 HEADER_SIZE = 4;

    /// Makes the pool one free block of POOL_SIZE - 4 bytes.
    static void initialise(void* pool);
    /// Payload of the lowest free block that holds size bytes (rounded up to 4), or null.
    static void* allocate(void* pool, size_t size);
    /// Frees a block handed out by allocate and merges it with free neighbours;
    /// any other address is ignored.
    static void deallocate(void* pool, void* ptr);
};

/// The buffer manager over GL buffer objects; owns the scratch pool for short locks.
class GLHardwareBufferManagerBase : public HardwareBufferManagerBase
{
public:
    /// The buffers it makes bind through `stateCache`, the render system's record; with
    /// none (a manager made without a render system) they bind directly.
    explicit GLHardwareBufferManagerBase(GLStateCache* stateCache);
    ~GLHardwareBufferManagerBase() override;

    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                     HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage,
                                                   bool useShadowBuffer = false) override;
    /// A GLRenderToVertexBuffer (transform feedback into GL buffer objects).
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;

    /// Host buffer usage to GL buffer usage.
    static GLenum getGLUsage(unsigned int usage);
    /// Host vertex element type to GL component type; 0 for unknown types. Inline: every
    /// draw asks for each element.
    static GLenum getGLType(unsigned int type)
    {
        // float1..float4, packed colour, short1..short4, ubyte4, packed colours
        static constexpr GLenum kTypes[12] = {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_SHORT,
                                              GL_SHORT, GL_SHORT, GL_SHORT, GL_UNSIGNED_BYTE, GL_UNSIGNED_BYTE,
                                              GL_UNSIGNED_BYTE};
        return type < 12 ? kTypes[type] : 0;
    }

    void* allocateScratch(uint32 size);
    void deallocateScratch(void* ptr);

    /// Locks shorter than this (in bytes) are served from the scratch pool.
    uint32 getGLMapBufferThreshold() const { return mMapBufferThreshold; }
    void setGLMapBufferThreshold(uint32 value) { mMapBufferThreshold = value; }

protected:
    GLStateCache* mStateCache;
    char* mScratchBufferPool;
    uint32 mMapBufferThreshold;
};

/// The buffer-manager singleton handed to the host; owns its GL implementation.
class GLHardwareBufferManager : public HardwareBufferManager
{
public:
    explicit GLHardwareBufferManager(GLStateCache& stateCache);
    ~GLHardwareBufferManager() override;
};

}

#endif
