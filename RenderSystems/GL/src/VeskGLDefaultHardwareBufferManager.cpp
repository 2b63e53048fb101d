/*
 * Backs the buffer manager with plain system-memory buffers, used when the driver offers no vertex
 * buffer objects. The manager creates the implementation object that builds the buffers, hands it
 * to its base class and deletes it itself.
 */
#include "VeskGLDefaultHardwareBufferManager.h"

namespace Vesk {

HardwareVertexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                     size_t numVerts,
                                                                                     HardwareBuffer::Usage usage,
                                                                                     bool)
{
    // Not entered in the live-buffer set: nothing here needs notifying when the manager goes.
    return HardwareVertexBufferSharedPtr(new GLDefaultHardwareVertexBuffer(this, vertexSize, numVerts, usage));
}

HardwareIndexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createIndexBuffer(
    HardwareIndexBuffer::IndexType itype, size_t numIndexes, HardwareBuffer::Usage usage, bool)
{
    return HardwareIndexBufferSharedPtr(new GLDefaultHardwareIndexBuffer(itype, numIndexes, usage));
}

GLDefaultHardwareBufferManager::GLDefaultHardwareBufferManager()
    : HardwareBufferManager(new GLDefaultHardwareBufferManagerBase())
{
}

GLDefaultHardwareBufferManager::~GLDefaultHardwareBufferManager()
{
    // The base destructor runs after this one, so it finds a null pointer rather than a freed one.
    delete mImpl;
    mImpl = 0;
}

}
