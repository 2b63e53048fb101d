#include "buffers/VeskGLDefaultHardwareBufferManager.h"

#include "VeskException.h"

namespace Vesk {

HardwareVertexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                     size_t numVerts,
                                                                                     HardwareBuffer::Usage usage,
                                                                                     bool)
{
    // Entered in the live set like every buffer that names its manager: a buffer that
    // outlives the manager is told when it goes, and then reports to nobody.
    GLDefaultHardwareVertexBuffer* vb = new GLDefaultHardwareVertexBuffer(this, vertexSize, numVerts, usage);
    mVertexBuffers.insert(vb);
    return HardwareVertexBufferSharedPtr(vb);
}

HardwareIndexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createIndexBuffer(
    HardwareIndexBuffer::IndexType itype, size_t numIndexes, HardwareBuffer::Usage usage, bool)
{
    return HardwareIndexBufferSharedPtr(new GLDefaultHardwareIndexBuffer(itype, numIndexes, usage));
}

RenderToVertexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createRenderToVertexBuffer()
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                "Cannot create RenderToVertexBuffer in GLDefaultHardwareBufferManagerBase",
                "GLDefaultHardwareBufferManagerBase::createRenderToVertexBuffer");
}

GLDefaultHardwareBufferManager::GLDefaultHardwareBufferManager()
    : HardwareBufferManager(new GLDefaultHardwareBufferManagerBase())
{
}

GLDefaultHardwareBufferManager::~GLDefaultHardwareBufferManager()
{
    delete mImpl;
    mImpl = 0;
}

}
