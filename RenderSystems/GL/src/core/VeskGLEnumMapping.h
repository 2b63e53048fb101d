#ifndef VESK_GL_ENUM_MAPPING_H
#define VESK_GL_ENUM_MAPPING_H

#include "core/VeskGLPrerequisites.h"
#include "VeskBlendMode.h"
#include "VeskCommon.h"

namespace Vesk {

// Engine enums to GL enums. Pure functions: no context needed, so every table is
// checked without a driver. A value outside its enum gets the harmless default. The three
// a pass sets before every draw are inline.

/// Depth, alpha and stencil test functions; GL_ALWAYS for unknown values.
inline GLint convertCompareFunction(CompareFunction func)
{
    switch (func)
    {
    case CMPF_ALWAYS_FAIL: return GL_NEVER;
    case CMPF_ALWAYS_PASS: return GL_ALWAYS;
    case CMPF_LESS: return GL_LESS;
    case CMPF_LESS_EQUAL: return GL_LEQUAL;
    case CMPF_EQUAL: return GL_EQUAL;
    case CMPF_NOT_EQUAL: return GL_NOTEQUAL;
    case CMPF_GREATER_EQUAL: return GL_GEQUAL;
    case CMPF_GREATER: return GL_GREATER;
    }
    return GL_ALWAYS;
}

/// Scene blend factors; GL_ONE for unknown values.
inline GLint getBlendMode(SceneBlendFactor factor)
{
    switch (factor)
    {
    case SBF_ONE: return GL_ONE;
    case SBF_ZERO: return GL_ZERO;
    case SBF_DEST_COLOUR: return GL_DST_COLOR;
    case SBF_SOURCE_COLOUR: return GL_SRC_COLOR;
    case SBF_ONE_MINUS_DEST_COLOUR: return GL_ONE_MINUS_DST_COLOR;
    case SBF_ONE_MINUS_SOURCE_COLOUR: return GL_ONE_MINUS_SRC_COLOR;
    case SBF_DEST_ALPHA: return GL_DST_ALPHA;
    case SBF_SOURCE_ALPHA: return GL_SRC_ALPHA;
    case SBF_ONE_MINUS_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case SBF_ONE_MINUS_SOURCE_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

/// Scene blend equations; GL_FUNC_ADD for unknown values.
inline GLenum getBlendOperation(SceneBlendOperation op)
{
    switch (op)
    {
    case SBO_ADD: return GL_FUNC_ADD;
    case SBO_SUBTRACT: return GL_FUNC_SUBTRACT;
    case SBO_REVERSE_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case SBO_MIN: return GL_MIN;
    case SBO_MAX: return GL_MAX;
    }
    return GL_FUNC_ADD;
}
/// Stencil operations; `invert` swaps increment and decrement (for back faces of
/// flipped targets). GL_ZERO for unknown values.
GLint convertStencilOp(StencilOperation op, bool invert = false);
/// Texture addressing; GL_REPEAT for unknown values.
GLint getTextureAddressingMode(TextureAddressingMode tam);
/// Combiner sources of a texture layer's blend; 0 for unknown values.
GLint getBlendSource(LayerBlendSource src);
/// Combiner function of a texture layer's blend; dot products fall back to modulation
/// without `dot3`. 0 for unknown values.
GLint getCombineOperation(LayerBlendOperationEx op, bool dot3);
/// Fog equation; 0 for no fog (and unknown values).
GLint getFogMode(FogMode mode);
/// Rasterisation of polygons; GL_FILL for solid and unknown values.
GLenum getPolygonMode(PolygonMode mode);
/// GL_FLAT for flat shading, GL_SMOOTH for the others.
GLenum getShadeModel(ShadeOptions so);

/// The name of a frame buffer status ("GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"); unknown values in hex.
String getFramebufferStatusName(GLenum status);

}

#endif
