#ifndef VESK_GL_ENUM_MAPPING_H
#define VESK_GL_ENUM_MAPPING_H

#include "VeskGLPrerequisites.h"
#include "VeskBlendMode.h"
#include "VeskCommon.h"

namespace Vesk {

// Engine enums to GL enums. Pure functions: no context needed, so every table is
// checked without a driver. A value outside its enum gets the harmless default.

/// Depth, alpha and stencil test functions; GL_ALWAYS for unknown values.
GLint convertCompareFunction(CompareFunction func);
/// Scene blend factors; GL_ONE for unknown values.
GLint getBlendMode(SceneBlendFactor factor);
/// Scene blend equations; GL_FUNC_ADD for unknown values.
GLenum getBlendOperation(SceneBlendOperation op);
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
