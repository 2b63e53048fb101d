/*
 * Sets up an index buffer's size and optional system memory shadow, and tells its manager when it
 * is destroyed.
 */
#include "VeskHardwareIndexBuffer.h"

#include "VeskDefaultHardwareBufferManager.h"
#include "VeskHardwareBufferManager.h"

namespace Vesk {

HardwareIndexBuffer::HardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType,
                                         size_t numIndexes, Usage usage, bool useSystemMemory,
                                         bool useShadowBuffer)
    : HardwareBuffer(usage, useSystemMemory, useShadowBuffer), mMgr(mgr), mIndexType(idxType),
      mNumIndexes(numIndexes), mIndexSize(idxType == IT_16BIT ? sizeof(uint16) : sizeof(uint32))
{
    // The base starts with size 0, so it is set here: 6 indexes of 16 bits take 12 bytes.
    mSizeInBytes = mIndexSize * mNumIndexes;
    if (mUseShadowBuffer)
        mShadowBuffer = new DefaultHardwareIndexBuffer(mIndexType, mNumIndexes, HBU_DYNAMIC);
}

HardwareIndexBuffer::~HardwareIndexBuffer()
{
    // A null manager means there is nobody to tell.
    if (mMgr)
        mMgr->_notifyIndexBufferDestroyed(this);
}

}
