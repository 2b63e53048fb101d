#ifndef VESK_HARDWARE_VERTEX_BUFFER_H
#define VESK_HARDWARE_VERTEX_BUFFER_H

#include "VeskHardwareBuffer.h"

#include <memory>

namespace Vesk {

class HardwareBufferManagerBase;

/// A buffer of vertices of one size.
class _VeskExport HardwareVertexBuffer : public HardwareBuffer
{
public:
    HardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                         Usage usage, bool useSystemMemory, bool useShadowBuffer);
    /// Tells the owning manager (if any) that the buffer is gone.
    ~HardwareVertexBuffer() override;

    HardwareBufferManagerBase* getManager() const { return mMgr; }
    size_t getVertexSize() const { return mVertexSize; }
    size_t getNumVertices() const { return mNumVertices; }

    /// Called by a manager that goes away before its buffers.
    void _notifyManagerDestroyed() { mMgr = 0; }

protected:
    HardwareBufferManagerBase* mMgr;
    size_t mNumVertices;
    size_t mVertexSize;
};

typedef std::shared_ptr<HardwareVertexBuffer> HardwareVertexBufferSharedPtr;

}

#endif
