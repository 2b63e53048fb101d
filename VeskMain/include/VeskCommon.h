#ifndef VESK_COMMON_H
#define VESK_COMMON_H

#include "VeskPrerequisites.h"

namespace Vesk {

class RenderWindow;

/// Buffers of a frame buffer, as bit flags.
enum FrameBufferType
{
    FBT_COLOUR = 0x1,
    FBT_DEPTH = 0x2,
    FBT_STENCIL = 0x4
};

enum PolygonMode
{
    PM_POINTS = 1,
    PM_WIREFRAME = 2,
    PM_SOLID = 3
};

enum CullingMode
{
    CULL_NONE = 1,
    CULL_CLOCKWISE = 2,
    CULL_ANTICLOCKWISE = 3
};

enum FilterOptions
{
    FO_NONE = 0,
    FO_POINT = 1,
    FO_LINEAR = 2,
    FO_ANISOTROPIC = 3
};

/// One window to create with RenderSystem::_createRenderWindows.
struct RenderWindowDescription
{
    String name;
    unsigned int width;
    unsigned int height;
    bool useFullScreen;
    NameValuePairList miscParams;

    RenderWindowDescription() : width(0), height(0), useFullScreen(false) {}
};

typedef std::vector<RenderWindowDescription> RenderWindowDescriptionList;
typedef std::vector<RenderWindow*> RenderWindowList;

}

#endif
