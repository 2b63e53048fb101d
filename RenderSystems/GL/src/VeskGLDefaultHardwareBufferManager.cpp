#include "VeskGLDefaultHardwareBufferManager.h"

#include <cstring>

namespace Vesk {

GLDefaultHardwareVertexBuffer::GLDefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices,
                                                             HardwareBuffer::Usage usage)
    : GLDefaultHardwareVertexBuffer(0, vertexSize, numVertices, usage)
{
}

GLDefaultHardwareVertexBuffer::GLDefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                                             size_t numVertices, HardwareBuffer::Usage usage)
    : HardwareVertexBuffer(mgr, vertexSize, numVertices, usage, true, false)
{
    mpData = static_cast<unsigned char*>(NedPoolingImpl::allocBytesAligned(0, mSizeInBytes));
}

GLDefaultHardwareVertexBuffer::~GLDefaultHardwareVertexBuffer() { NedPoolingImpl::deallocBytesAligned(0, mpData); }

void* GLDefaultHardwareVertexBuffer::lock(size_t offset, size_t, LockOptions)
{
    mIsLocked = true;
    return mpData + offset;
}

void GLDefaultHardwareVertexBuffer::unlock() { mIsLocked = false; }

void* GLDefaultHardwareVertexBuffer::lockImpl(size_t offset, size_t, LockOptions) { return mpData + offset; }

void GLDefaultHardwareVertexBuffer::unlockImpl() {}

void GLDefaultHardwareVertexBuffer::readData(size_t offset, size_t length, void* pDest)
{
    std::memcpy(pDest, mpData + offset, length);
}

void GLDefaultHardwareVertexBuffer::writeData(size_t offset, size_t length, const void* pSource, bool)
{
    std::memcpy(mpData + offset, pSource, length);
}

GLDefaultHardwareIndexBuffer::GLDefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes,
                                                           HardwareBuffer::Usage usage)
    : HardwareIndexBuffer(0, idxType, numIndexes, usage, true, false)
{
    mpData = new unsigned char[mSizeInBytes];
}

GLDefaultHardwareIndexBuffer::~GLDefaultHardwareIndexBuffer() { delete[] mpData; }

void* GLDefaultHardwareIndexBuffer::lock(size_t offset, size_t, LockOptions)
{
    mIsLocked = true;
    return mpData + offset;
}

void GLDefaultHardwareIndexBuffer::unlock() { mIsLocked = false; }

void* GLDefaultHardwareIndexBuffer::lockImpl(size_t offset, size_t, LockOptions) { return mpData + offset; }

void GLDefaultHardwareIndexBuffer::unlockImpl() {}

void GLDefaultHardwareIndexBuffer::readData(size_t offset, size_t length, void* pDest)
{
    std::memcpy(pDest, mpData + offset, length);
}

void GLDefaultHardwareIndexBuffer::writeData(size_t offset, size_t length, const void* pSource, bool)
{
    std::memcpy(mpData + offset, pSource, length);
}

GLDefaultHardwareBufferManagerBase::GLDefaultHardwareBufferManagerBase() {}

GLDefaultHardwareBufferManagerBase::~GLDefaultHardwareBufferManagerBase()
{
    destroyAllDeclarations();
    destroyAllBindings();
}

HardwareVertexBufferSharedPtr GLDefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                     size_t numVerts,
                                                                                     HardwareBuffer::Usage usage,
                                                                                     bool)
{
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
    delete mImpl;
    mImpl = 0;
}

}
