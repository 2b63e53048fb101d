#ifndef VESK_GL_BUFFER_OBJECT_H
#define VESK_GL_BUFFER_OBJECT_H

#include "VeskException.h"
#include "buffers/VeskGLHardwareBufferManager.h"
#include "core/VeskGLErrors.h"
#include "core/VeskGLPrerequisites.h"
#include "state/VeskGLStateCache.h"

#include <cstring>
#include <utility>

namespace Vesk {

/** A host vertex or index buffer kept in a GL buffer object (GL 1.5 or
    GL_ARB_vertex_buffer_object). Short locks are served from the manager's
    scratch pool, longer ones map the buffer. Both kinds share this one
    implementation; Traits give the GL target and the texts. Binds and deletes go
    through the state record of the render system the manager was made for. */
template <class Base, class Traits> class GLBufferObject : public Base
{
public:
    template <typename... Args>
    explicit GLBufferObject(GLStateCache* stateCache, Args&&... args)
        : Base(std::forward<Args>(args)...), mStateCache(stateCache), mBufferId(0), mLockedToScratch(false),
          mScratchOffset(0), mScratchSize(0), mScratchPtr(0), mScratchUploadOnUnlock(false)
    {
        glGenBuffersARB(1, &mBufferId);
        if (!mBufferId)
        {
            // The manager has not seen this buffer yet.
            this->mMgr = 0;
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, Traits::createText,
                        String(Traits::className) + "::" + Traits::className);
        }
        bind();
        // Storage of the full size now; contents come with the first write.
        glBufferDataARB(Traits::target, this->mSizeInBytes, 0,
                        GLHardwareBufferManagerBase::getGLUsage(this->mUsage));
        // Storage GL refuses (GL_OUT_OF_MEMORY) would show only later, as writes that go nowhere.
        VESK_GL_CHECK();
    }

    GLuint getGLBufferName() const { return mBufferId; }

    ~GLBufferObject() override
    {
        // A buffer dropped while locked to scratch must not keep its block.
        if (mLockedToScratch)
            if (GLHardwareBufferManagerBase* mgr = glBufferManager())
                mgr->deallocateScratch(mScratchPtr);
        if (mStateCache)
            mStateCache->deleteBuffer(mBufferId);
        else
            glDeleteBuffersARB(1, &mBufferId);
    }

protected:
    void* lockImpl(size_t offset, size_t length, HardwareBuffer::LockOptions options) override
    {
        if (this->mIsLocked)
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, Traits::lockedText, String(Traits::className) + "::lock");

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
                mScratchUploadOnUnlock = options != HardwareBuffer::HBL_READ_ONLY;
                // A discard lock promises to overwrite: nothing to read back.
                if (options != HardwareBuffer::HBL_DISCARD)
                    readData(offset, length, block);
                this->mIsLocked = true;
                return block;
            }
            // Pool exhausted: map instead.
        }

        GLenum usage = GLHardwareBufferManagerBase::getGLUsage(this->mUsage);
        bind();
        // Orphan the old storage so that the driver need not wait for draws still reading it.
        if (options == HardwareBuffer::HBL_DISCARD)
            glBufferDataARB(Traits::target, this->mSizeInBytes, 0, usage);

        GLenum access;
        if (this->mUsage & HardwareBuffer::HBU_WRITE_ONLY)
            access = GL_WRITE_ONLY_ARB;
        else if (options == HardwareBuffer::HBL_READ_ONLY)
            access = GL_READ_ONLY_ARB;
        else
            access = GL_READ_WRITE_ARB;

        void* pBuffer = glMapBufferARB(Traits::target, access);
        if (!pBuffer)
            VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, Traits::outOfMemoryText, String(Traits::className) + "::lock");

        mLockedToScratch = false;
        this->mIsLocked = true;
        // The whole buffer is mapped; the lock's start applies to the pointer.
        return static_cast<unsigned char*>(pBuffer) + offset;
    }

    void unlockImpl() override
    {
        if (mLockedToScratch)
        {
            if (mScratchUploadOnUnlock)
                writeData(mScratchOffset, mScratchSize, mScratchPtr,
                          mScratchOffset == 0 && mScratchSize == this->getSizeInBytes());
            if (GLHardwareBufferManagerBase* mgr = glBufferManager())
                mgr->deallocateScratch(mScratchPtr);
            mLockedToScratch = false;
        }
        else
        {
            bind();
            if (!glUnmapBufferARB(Traits::target))
                VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Buffer data corrupted, please reload",
                            String(Traits::className) + "::unlock");
        }
        this->mIsLocked = false;
    }

public:
    void readData(size_t offset, size_t length, void* pDest) override
    {
        this->checkRange(offset, length, "Read", Traits::readSource);
        if (this->mUseShadowBuffer)
        {
            void* srcData = this->mShadowBuffer->lock(offset, length, HardwareBuffer::HBL_READ_ONLY);
            std::memcpy(pDest, srcData, length);
            this->mShadowBuffer->unlock();
        }
        else
        {
            bind();
            glGetBufferSubDataARB(Traits::target, offset, length, pDest);
        }
    }

    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override
    {
        this->checkRange(offset, length, "Write", Traits::writeSource);
        bind();

        if (this->mUseShadowBuffer)
        {
            void* destData = this->mShadowBuffer->lock(offset, length, discardWholeBuffer ? HardwareBuffer::HBL_DISCARD : HardwareBuffer::HBL_NORMAL);
            std::memcpy(destData, pSource, length);
            this->mShadowBuffer->unlock();
        }

        GLenum usage = GLHardwareBufferManagerBase::getGLUsage(this->mUsage);
        if (offset == 0 && length == this->mSizeInBytes)
        {
            glBufferDataARB(Traits::target, this->mSizeInBytes, pSource, usage);
        }
        else
        {
            if (discardWholeBuffer)
                glBufferDataARB(Traits::target, this->mSizeInBytes, 0, usage);
            glBufferSubDataARB(Traits::target, offset, length, pSource);
        }
    }

    void _updateFromShadow() override
    {
        if (!this->mUseShadowBuffer || !this->mShadowUpdated || this->mSuppressHardwareUpdate)
            return;

        const void* srcData = this->mShadowBuffer->lock(this->mLockStart, this->mLockSize, HardwareBuffer::HBL_READ_ONLY);
        bind();
        if (this->mLockStart == 0 && this->mLockSize == this->mSizeInBytes)
            glBufferDataARB(Traits::target, this->mSizeInBytes, srcData, GLHardwareBufferManagerBase::getGLUsage(this->mUsage));
        else
            glBufferSubDataARB(Traits::target, this->mLockStart, this->mLockSize, srcData);
        this->mShadowBuffer->unlock();
        this->mShadowUpdated = false;
    }

private:
    /// A manager made without a render system has no record: the buffer binds directly.
    void bind()
    {
        if (mStateCache)
            mStateCache->bindBuffer(Traits::target, mBufferId);
        else
            glBindBufferARB(Traits::target, mBufferId);
    }

    /// The buffer manager that owns the scratch pool; null once the manager is gone.
    static GLHardwareBufferManagerBase* glBufferManager()
    {
        HardwareBufferManager* mgr = HardwareBufferManager::getSingletonPtr();
        return mgr ? static_cast<GLHardwareBufferManagerBase*>(mgr->getImpl()) : 0;
    }

    GLStateCache* mStateCache;
    GLuint mBufferId;
    bool mLockedToScratch;
    size_t mScratchOffset;
    size_t mScratchSize;
    void* mScratchPtr;
    bool mScratchUploadOnUnlock;
};

}

#endif
