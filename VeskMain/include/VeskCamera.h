#ifndef VESK_CAMERA_H
#define VESK_CAMERA_H

#include "VeskFrustum.h"

namespace Vesk {

/** A named view into the scene that viewports show. Whoever destroys one tells the
    render system (`_notifyCameraRemoved`), so that no viewport keeps it. */
class _VeskExport Camera : public Frustum
{
public:
    explicit Camera(const String& name) : mName(name) {}
    /// Out of line, so the class's vtable lives in the engine library.
    ~Camera() override;
    const String& getName() const { return mName; }

private:
    String mName;
};

}

#endif
