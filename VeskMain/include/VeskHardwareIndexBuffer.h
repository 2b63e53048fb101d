#ifndef VESK_HARDWARE_INDEX_BUFFER_H
#define VESK_HARDWARE_INDEX_BUFFER_H

#include "VeskHardwareBuffer.h"

#include <memory>

namespace Vesk {

class HardwareBufferManagerBase;

/// A buffer of 16- or 32-bit vertex indexes.
class _VeskExport HardwareIndexBuffer : public HardwareBuffer
{
public:
    enum IndexType
    {
        IT_16BIT = 0,
        IT_32BIT = 1
    };

    HardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes,
                        Usage usage, bool useSystemMemory, bool useShadowBuffer);
    /// Tells the owning manager (if any) that the buffer is gone.
    ~HardwareIndexBuffer() override;

    HardwareBufferManagerBase* getManager() const { return mMgr; }
    IndexType getType() const { return mIndexType; }
    size_t getNumIndexes() const { return mNumIndexes; }
    size_t getIndexSize() const { return mIndexSize; }

    /// Called by a manager that goes away before its buffers.
    void _notifyManagerDestroyed() { mMgr = 0; }

protected:
    HardwareBufferManagerBase* mMgr;
    IndexType mIndexType;
    size_t mNumIndexes;
    size_t mIndexSize;
};

typedef std::shared_ptr<HardwareIndexBuffer> HardwareIndexBufferSharedPtr;

}

#endif
