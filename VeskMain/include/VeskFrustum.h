#ifndef VESK_FRUSTUM_H
#define VESK_FRUSTUM_H

#include "VeskPrerequisites.h"

namespace Vesk {

class _VeskExport Frustum
{
public:
    /// Keeps depth of an infinite far plane just inside the clip volume.
    static const Real INFINITE_FAR_PLANE_ADJUST;
};

}

#endif
