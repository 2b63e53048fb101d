/*
 * Keeps vertex data in a GL buffer object and lets callers lock a range of it. A lock either
 * borrows a scratch block from the buffer manager, which unlockImpl uploads through writeData, or
 * maps the GL buffer itself; mLockedToScratch records which, so that unlocking undoes the right
 * one. With a shadow buffer, readData uses the shadow alone, writeData fills both copies, and
 * _updateFromShadow sends changes made in the shadow to GL.
 */
#include "VeskGLHardwareVertexBuffer.h"

#include "VeskException.h"
#include "VeskGLHardwareBufferManager.h"

#include <cstring>

namespace Vesk {

namespace {
// The buffer manager that owns the scratch pool; null once the manager is gone.
GLHardwareBufferManagerBase* glBufferManager()
{
    HardwareBufferManager* mgr = HardwareBufferManager::getSingletonPtr();
    // The downcast is unchecked: it relies on the manager's implementation being the GL one.
    return mgr ? static_cast<GLHardwareBufferManagerBase*>(mgr->getImpl()) : 0;
}
const GLenum TARGET = GL_ARRAY_BUFFER_ARB;
}

GLHardwareVertexBuffer::GLHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                               size_t numVertices, HardwareBuffer::Usage usage,
                                               bool useShadowBuffer)
    : HardwareVertexBuffer(mgr, vertexSize, numVertices, usage, false, useShadowBuffer), mBufferId(0),
      mLockedToScratch(false), mScratchOffset(0), mScratchSize(0), mScratchPtr(0), mScratchUploadOnUnlock(false)
{
    glGenBuffersARB(1, &mBufferId);
    // GL never hands out 0 as a buffer name, so 0 here means that none was generated.
    if (!mBufferId)
    {
        // The manager has not seen this buffer yet.
        mMgr = 0;
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Cannot create GL vertex buffer",
                    "GLHardwareVertexBuffer::GLHardwareVertexBuffer");
    }
    // A generated name becomes a buffer object at its first bind, so this must precede the
    // allocation.
    glBindBufferARB(TARGET, mBufferId);
    // Storage of the full size now; contents come with the first write.
    glBufferDataARB(TARGET, mSizeInBytes, 0, GLHardwareBufferManagerBase::getGLUsage(mUsage));
}

GLHardwareVertexBuffer::~GLHardwareVertexBuffer()
{
    // A buffer dropped while locked to scratch must not keep its block.
    if (mLockedToScratch)
        if (GLHardwareBufferManagerBase* mgr = glBufferManager())
            mgr->deallocateScratch(mScratchPtr);
    // If the buffer is still mapped, GL unmaps it as part of the delete.
    glDeleteBuffersARB(1, &mBufferId);
}

void* GLHardwareVertexBuffer::lockImpl(size_t offset, size_t length, LockOptions options)
{
    if (mIsLocked)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Invalid attempt to lock a vertex buffer that has already been locked",
                    "GLHardwareVertexBuffer::lock");

    // Without a manager, or with a length equal to or above the threshold, the lock goes straight
    // to mapping.
    GLHardwareBufferManagerBase* mgr = glBufferManager();
    // Short locks: a copy in system memory is cheaper than mapping (requires nothing of GL).
    if (mgr && length < mgr->getGLMapBufferThreshold())
    {
        if (void* block = mgr->allocateScratch(static_cast<uint32>(length)))
        {
            mLockedToScratch = true;
            mScratchSize = length;
            mScratchOffset = offset;
            mScratchPtr = block;
            // After a read-only lock the block is just released, with no upload.
            mScratchUploadOnUnlock = options != HBL_READ_ONLY;
            // A discard lock promises to overwrite: nothing to read back.
            if (options != HBL_DISCARD)
                readData(offset, length, block);
            mIsLocked = true;
            return block;
        }
        // Pool exhausted: map instead.
    }

    GLenum usage = GLHardwareBufferManagerBase::getGLUsage(mUsage);
    glBindBufferARB(TARGET, mBufferId);
    // Orphan the old storage so that the driver need not wait for draws still reading it.
    if (options == HBL_DISCARD)
        glBufferDataARB(TARGET, mSizeInBytes, 0, usage);

    // The usage flag is tested before the lock option: a buffer created write-only is mapped
    // write-only whatever the caller asked for.
    GLenum access;
    if (mUsage & HBU_WRITE_ONLY)
        access = GL_WRITE_ONLY_ARB;
    else if (options == HBL_READ_ONLY)
        access = GL_READ_ONLY_ARB;
    else
        access = GL_READ_WRITE_ARB;

    void* pBuffer = glMapBufferARB(TARGET, access);
    if (!pBuffer)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Vertex Buffer: Out of memory", "GLHardwareVertexBuffer::lock");

    mLockedToScratch = false;
    mIsLocked = true;
    // The whole buffer is mapped; the lock's start applies to the pointer.
    return static_cast<unsigned char*>(pBuffer) + offset;
}

void GLHardwareVertexBuffer::unlockImpl()
{
    if (mLockedToScratch)
    {
        // The discard flag is set only when the lock covered the whole buffer. A lock of 64 bytes
        // at offset 256 in a 1024-byte buffer rewrites those 64 and keeps the other 960.
        if (mScratchUploadOnUnlock)
            writeData(mScratchOffset, mScratchSize, mScratchPtr,
                      mScratchOffset == 0 && mScratchSize == getSizeInBytes());
        // GL copies the source during the upload call, so the block can go back to the pool now,
        // but not earlier.
        if (GLHardwareBufferManagerBase* mgr = glBufferManager())
            mgr->deallocateScratch(mScratchPtr);
        mLockedToScratch = false;
    }
    else
    {
        // Another buffer may have been bound since the lock, and the unmap acts on whatever is
        // bound.
        glBindBufferARB(TARGET, mBufferId);
        // GL returns false when the contents were lost while mapped, for instance through a
        // display mode change.
        if (!glUnmapBufferARB(TARGET))
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Buffer data corrupted, please reload",
                        "GLHardwareVertexBuffer::unlock");
    }
    mIsLocked = false;
}

void GLHardwareVertexBuffer::readData(size_t offset, size_t length, void* pDest)
{
    // Reading the shadow avoids a read back from GL, which may have to wait for the GPU.
    if (mUseShadowBuffer)
    {
        void* srcData = mShadowBuffer->lock(offset, length, HBL_READ_ONLY);
        std::memcpy(pDest, srcData, length);
        mShadowBuffer->unlock();
    }
    else
    {
        glBindBufferARB(TARGET, mBufferId);
        glGetBufferSubDataARB(TARGET, offset, length, pDest);
    }
}

void GLHardwareVertexBuffer::writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer)
{
    glBindBufferARB(TARGET, mBufferId);

    if (mUseShadowBuffer)
    {
        void* destData = mShadowBuffer->lock(offset, length, discardWholeBuffer ? HBL_DISCARD : HBL_NORMAL);
        std::memcpy(destData, pSource, length);
        mShadowBuffer->unlock();
    }

    GLenum usage = GLHardwareBufferManagerBase::getGLUsage(mUsage);
    // A write of the full size replaces the storage, so the old contents need no separate discard.
    if (offset == 0 && length == mSizeInBytes)
    {
        glBufferDataARB(TARGET, mSizeInBytes, pSource, usage);
    }
    else
    {
        // Fresh storage leaves the bytes outside the written range undefined.
        if (discardWholeBuffer)
            glBufferDataARB(TARGET, mSizeInBytes, 0, usage);
        glBufferSubDataARB(TARGET, offset, length, pSource);
    }
}

void GLHardwareVertexBuffer::_updateFromShadow()
{
    // A suppressed update leaves mShadowUpdated set, so a later call can still upload the change.
    if (!mUseShadowBuffer || !mShadowUpdated || mSuppressHardwareUpdate)
        return;

    const void* srcData = mShadowBuffer->lock(mLockStart, mLockSize, HBL_READ_ONLY);
    glBindBufferARB(TARGET, mBufferId);
    if (mLockStart == 0 && mLockSize == mSizeInBytes)
        glBufferDataARB(TARGET, mSizeInBytes, srcData, GLHardwareBufferManagerBase::getGLUsage(mUsage));
    else
        glBufferSubDataARB(TARGET, mLockStart, mLockSize, srcData);
    // srcData is valid only while the shadow is locked, so the unlock has to follow the upload.
    mShadowBuffer->unlock();
    mShadowUpdated = false;
}

}
