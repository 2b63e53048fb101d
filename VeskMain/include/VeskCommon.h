/*
 * Shared vocabulary for render state: enums for buffers, rasterising, filtering, comparison,
 * blending, stencil, fog and shading, plus the records that describe windows to create.
 * FrameBufferType and TrackVertexColourEnum hold bits to combine with OR, while the other enums
 * number alternatives. A window request is filled in as a RenderWindowDescription, several go
 * together in a list, and windows themselves are handled by pointer.
 */
#ifndef VESK_COMMON_H
#define VESK_COMMON_H

#include "VeskPrerequisites.h"

namespace Vesk {

class RenderWindow;

/// Buffers of a frame buffer, as bit flags.
enum FrameBufferType : int
{
    FBT_COLOUR = 0x1,
    FBT_DEPTH = 0x2,
    FBT_STENCIL = 0x4
};

enum PolygonMode : int
{
    // Numbering starts at 1, so a zeroed value names no mode.
    PM_POINTS = 1,
    PM_WIREFRAME = 2,
    PM_SOLID = 3
};

enum CullingMode : int
{
    CULL_NONE = 1,
    CULL_CLOCKWISE = 2,
    CULL_ANTICLOCKWISE = 3
};

enum FilterOptions : int
{
    FO_NONE = 0,
    FO_POINT = 1,
    FO_LINEAR = 2,
    FO_ANISOTROPIC = 3
};

enum CompareFunction : int
{
    CMPF_ALWAYS_FAIL = 0,
    CMPF_ALWAYS_PASS = 1,
    CMPF_LESS = 2,
    CMPF_LESS_EQUAL = 3,
    CMPF_EQUAL = 4,
    CMPF_NOT_EQUAL = 5,
    CMPF_GREATER_EQUAL = 6,
    CMPF_GREATER = 7
};

enum SceneBlendFactor : int
{
    // ONE is 0 and ZERO is 1: a zero-initialised factor means one, not zero.
    SBF_ONE = 0,
    SBF_ZERO = 1,
    SBF_DEST_COLOUR = 2,
    SBF_SOURCE_COLOUR = 3,
    SBF_ONE_MINUS_DEST_COLOUR = 4,
    SBF_ONE_MINUS_SOURCE_COLOUR = 5,
    SBF_DEST_ALPHA = 6,
    SBF_SOURCE_ALPHA = 7,
    SBF_ONE_MINUS_DEST_ALPHA = 8,
    SBF_ONE_MINUS_SOURCE_ALPHA = 9
};

enum SceneBlendOperation : int
{
    SBO_ADD = 0,
    SBO_SUBTRACT = 1,
    SBO_REVERSE_SUBTRACT = 2,
    SBO_MIN = 3,
    SBO_MAX = 4
};

enum StencilOperation : int
{
    SOP_KEEP = 0,
    SOP_ZERO = 1,
    SOP_REPLACE = 2,
    SOP_INCREMENT = 3,
    SOP_DECREMENT = 4,
    SOP_INCREMENT_WRAP = 5,
    SOP_DECREMENT_WRAP = 6,
    SOP_INVERT = 7
};

enum FogMode : int
{
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3
};

enum ShadeOptions : int
{
    SO_FLAT = 0,
    SO_GOURAUD = 1,
    SO_PHONG = 2
};

/// Material colours that follow the vertex colour, as bit flags.
enum TrackVertexColourEnum
{
    TVC_NONE = 0x0,
    TVC_AMBIENT = 0x1,
    TVC_DIFFUSE = 0x2,
    TVC_SPECULAR = 0x4,
    TVC_EMISSIVE = 0x8
};
// ORing two flags yields an int, not the enum, so masks use this type: ambient with diffuse is
// 0x3.
typedef int TrackVertexColourType;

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
// Holds raw pointers: destroying the list does not destroy the windows.
typedef std::vector<RenderWindow*> RenderWindowList;

}

#endif
