#ifndef VESK_HARDWARE_OCCLUSION_QUERY_H
#define VESK_HARDWARE_OCCLUSION_QUERY_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

/** Counts the fragments that pass the depth test between begin and end.
    Created and destroyed through the render system. */
class _VeskExport HardwareOcclusionQuery : public AllocatedObject
{
public:
    HardwareOcclusionQuery();
    virtual ~HardwareOcclusionQuery();

    virtual void beginOcclusionQuery() = 0;
    virtual void endOcclusionQuery() = 0;
    /// Waits for the result, stores it as the last pixel count; false when no result can be had.
    virtual bool pullOcclusionQuery(unsigned int* numOfFragments) = 0;
    /// True while the device has not finished counting.
    virtual bool isStillOutstanding() = 0;

    unsigned int getLastQuerysPixelcount() const { return mPixelCount; }

protected:
    unsigned int mPixelCount;
    bool mIsQueryResultStillOutstanding;
};

}

#endif
