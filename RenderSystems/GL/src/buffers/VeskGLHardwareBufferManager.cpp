#include "buffers/VeskGLHardwareBufferManager.h"

#include "buffers/VeskGLHardwareIndexBuffer.h"
#include "buffers/VeskGLRenderToVertexBuffer.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

namespace {
inline uint32* headerAt(void* pool, uint32 offset)
{
    return reinterpret_cast<uint32*>(static_cast<char*>(pool) + offset);
}
}

const uint32 GLScratchPool::POOL_SIZE;
const uint32 GLScratchPool::FREE_FLAG;
const uint32 GLScratchPool::SIZE_MASK;
const uint32 GLScratchPool::HEADER_SIZE;

void GLScratchPool::initialise(void* pool) { *headerAt(pool, 0) = FREE_FLAG | (POOL_SIZE - HEADER_SIZE); }

void* GLScratchPool::allocate(void* pool, size_t size)
{
    // Larger requests can never fit; refusing them here also keeps the rounding below from wrapping.
    if (size > POOL_SIZE - HEADER_SIZE)
        return 0;
    uint32 want = static_cast<uint32>(size);
    if (want & 3)
        want = (want & ~3u) + 4;

    uint32 offset = 0;
    while (offset < POOL_SIZE)
    {
        uint32* header = headerAt(pool, offset);
        uint32 blockSize = *header & SIZE_MASK;
        if ((*header & FREE_FLAG) && blockSize >= want)
        {
            // A remainder too small to carry a header of its own stays with the block.
            if (want + HEADER_SIZE < blockSize)
            {
                *headerAt(pool, offset + HEADER_SIZE + want) = FREE_FLAG | (blockSize - want - HEADER_SIZE);
                *header = (*header & FREE_FLAG) | want;
            }
            *header &= ~FREE_FLAG;
            return static_cast<char*>(pool) + offset + HEADER_SIZE;
        }
        offset += HEADER_SIZE + blockSize;
    }
    return 0;
}

void GLScratchPool::deallocate(void* pool, void* ptr)
{
    uint32 offset = 0;
    uint32* previous = 0;
    while (offset < POOL_SIZE)
    {
        uint32* header = headerAt(pool, offset);
        uint32 blockSize = *header & SIZE_MASK;
        if (static_cast<char*>(pool) + offset + HEADER_SIZE == ptr)
        {
            *header |= FREE_FLAG;
            if (previous && (*previous & FREE_FLAG))
            {
                uint32 previousSize = *previous & SIZE_MASK;
                *previous = (*previous & FREE_FLAG) | (previousSize + HEADER_SIZE + blockSize);
                offset -= HEADER_SIZE + previousSize;
                header = previous;
            }
            uint32 currentSize = *header & SIZE_MASK;
            uint32 nextOffset = offset + HEADER_SIZE + currentSize;
            if (nextOffset < POOL_SIZE)
            {
                uint32* next = headerAt(pool, nextOffset);
                if (*next & FREE_FLAG)
                    *header = (*header & FREE_FLAG) | (currentSize + HEADER_SIZE + (*next & SIZE_MASK));
            }
            return;
        }
        previous = header;
        offset += HEADER_SIZE + blockSize;
    }
}

GLHardwareBufferManagerBase::GLHardwareBufferManagerBase(GLStateCache* stateCache)
    : mStateCache(stateCache), mScratchBufferPool(0), mMapBufferThreshold(32768)
{
    mScratchBufferPool = static_cast<char*>(NedPoolingImpl::allocBytesAligned(32, GLScratchPool::POOL_SIZE));
    GLScratchPool::initialise(mScratchBufferPool);

    // ATI drivers are slow to map buffers: serve every lock that fits from the pool.
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : 0;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    if (caps && caps->getVendor() == GPU_ATI)
        mMapBufferThreshold = 0xFFFFFFFFu;
}

GLHardwareBufferManagerBase::~GLHardwareBufferManagerBase()
{
    destroyAllDeclarations();
    destroyAllBindings();
    NedPoolingImpl::deallocBytesAligned(32, mScratchBufferPool);
    mScratchBufferPool = 0;
}

HardwareVertexBufferSharedPtr GLHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                                              HardwareBuffer::Usage usage,
                                                                              bool useShadowBuffer)
{
    GLHardwareVertexBuffer* buf =
        new GLHardwareVertexBuffer(mStateCache, this, vertexSize, numVerts, usage, useShadowBuffer);
    mVertexBuffers.insert(buf);
    return HardwareVertexBufferSharedPtr(buf);
}

HardwareIndexBufferSharedPtr GLHardwareBufferManagerBase::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                            size_t numIndexes,
                                                                            HardwareBuffer::Usage usage,
                                                                            bool useShadowBuffer)
{
    GLHardwareIndexBuffer* buf =
        new GLHardwareIndexBuffer(mStateCache, this, itype, numIndexes, usage, useShadowBuffer);
    mIndexBuffers.insert(buf);
    return HardwareIndexBufferSharedPtr(buf);
}

RenderToVertexBufferSharedPtr GLHardwareBufferManagerBase::createRenderToVertexBuffer()
{
    return RenderToVertexBufferSharedPtr(new GLRenderToVertexBuffer());
}

GLenum GLHardwareBufferManagerBase::getGLUsage(unsigned int usage)
{
    switch (usage)
    {
    case HardwareBuffer::HBU_STATIC:
    case HardwareBuffer::HBU_STATIC_WRITE_ONLY:
        return GL_STATIC_DRAW_ARB;
    case HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE:
        return GL_STREAM_DRAW_ARB;
    default:
        return GL_DYNAMIC_DRAW_ARB;
    }
}

void* GLHardwareBufferManagerBase::allocateScratch(uint32 size)
{
    return GLScratchPool::allocate(mScratchBufferPool, size);
}

void GLHardwareBufferManagerBase::deallocateScratch(void* ptr) { GLScratchPool::deallocate(mScratchBufferPool, ptr); }

GLHardwareBufferManager::GLHardwareBufferManager(GLStateCache& stateCache)
    : HardwareBufferManager(new GLHardwareBufferManagerBase(&stateCache))
{
}

GLHardwareBufferManager::~GLHardwareBufferManager()
{
    delete mImpl;
    mImpl = 0;
}

}
