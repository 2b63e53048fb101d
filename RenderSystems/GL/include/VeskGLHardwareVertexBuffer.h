#ifndef VESK_GL_HARDWARE_VERTEX_BUFFER_H
#define VESK_GL_HARDWARE_VERTEX_BUFFER_H

#include "VeskGLPrerequisites.h"
#include "VeskHardwareVertexBuffer.h"

namespace Vesk {

/** A vertex buffer in a GL buffer object (GL 1.5 or GL_ARB_vertex_buffer_object).
    Short locks are served from the manager's scratch pool, longer ones map the buffer. */
class GLHardwareVertexBuffer : public HardwareVertexBuffer
{
public:
    GLHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                           HardwareBuffer::Usage usage, bool useShadowBuffer);
    ~GLHardwareVertexBuffer() override;

    void readData(size_t offset, size_t length, void* pDest) override;
    void writeData(size_t offset, size_t length, const void* pSource, bool discardWholeBuffer = false) override;
    void _updateFromShadow() override;

    GLuint getGLBufferName() const { return mBufferId; }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

private:
    GLuint mBufferId;
    bool mLockedToScratch;
    size_t mScratchOffset;
    size_t mScratchSize;
    void* mScratchPtr;
    bool mScratchUploadOnUnlock;
};

}

#endif
