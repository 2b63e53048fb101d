/*
 * Sets up a vertex buffer's size and optional system memory shadow, and reports its destruction so
 * the manager can drop copies made from it.
 */
#include "VeskHardwareVertexBuffer.h"

#include "VeskDefaultHardwareBufferManager.h"
#include "VeskHardwareBufferManager.h"

namespace Vesk {

HardwareVertexBuffer::HardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                           size_t numVertices, Usage usage, bool useSystemMemory,
                                           bool useShadowBuffer)
    : HardwareBuffer(usage, useSystemMemory, useShadowBuffer), mMgr(mgr), mNumVertices(numVertices),
      mVertexSize(vertexSize)
{
    // For example, 100 vertices of 32 bytes give 3200 bytes; the shadow gets the same layout, so
    // offsets match.
    mSizeInBytes = mVertexSize * numVertices;
    if (mUseShadowBuffer)
        mShadowBuffer = new DefaultHardwareVertexBuffer(mVertexSize, mNumVertices, HBU_DYNAMIC);
}

HardwareVertexBuffer::~HardwareVertexBuffer()
{
    if (mMgr)
        mMgr->_notifyVertexBufferDestroyed(this);
}

}
