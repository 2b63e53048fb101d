/*
 * Translates engine enum values to GL constants with stateless functions, so they can be called in
 * any order. The switches have no default case: a value outside its enum leaves the switch and
 * reaches the return after it, which supplies the fallback. The last function goes the other way,
 * from a GL status code to text.
 */
#include "core/VeskGLEnumMapping.h"

namespace Vesk {

// Only the four counting operations depend on invert: SOP_INCREMENT gives GL_INCR normally and
// GL_DECR when inverted, while keep, zero, replace and bit inversion have no direction to swap.
// The clamping and wrapping forms stay separate, since GL_INCR stops at the largest stencil value
// and the wrapping form goes on to 0.
GLint convertStencilOp(StencilOperation op, bool invert)
{
    switch (op)
    {
    case SOP_KEEP: return GL_KEEP;
    case SOP_ZERO: return GL_ZERO;
    case SOP_REPLACE: return GL_REPLACE;
    case SOP_INCREMENT: return invert ? GL_DECR : GL_INCR;
    case SOP_DECREMENT: return invert ? GL_INCR : GL_DECR;
    case SOP_INCREMENT_WRAP: return invert ? GL_DECR_WRAP_EXT : GL_INCR_WRAP_EXT;
    case SOP_DECREMENT_WRAP: return invert ? GL_INCR_WRAP_EXT : GL_DECR_WRAP_EXT;
    case SOP_INVERT: return GL_INVERT;
    }
    return GL_ZERO;
}

GLint getBlendSource(LayerBlendSource src)
{
    switch (src)
    {
    case LBS_CURRENT: return GL_PREVIOUS;
    case LBS_TEXTURE: return GL_TEXTURE;
    case LBS_DIFFUSE: return GL_PRIMARY_COLOR;
    // The fixed-function combiner has no source for the secondary colour, so specular shares the
    // primary colour with diffuse.
    case LBS_SPECULAR: return GL_PRIMARY_COLOR;
    case LBS_MANUAL: return GL_CONSTANT;
    }
    return 0;
}

GLint getTextureAddressingMode(TextureAddressingMode tam)
{
    switch (tam)
    {
    case TAM_WRAP: return GL_REPEAT;
    case TAM_MIRROR: return GL_MIRRORED_REPEAT;
    case TAM_CLAMP: return GL_CLAMP_TO_EDGE;
    case TAM_BORDER: return GL_CLAMP_TO_BORDER;
    }
    return GL_REPEAT;
}

GLint getCombineOperation(LayerBlendOperationEx op, bool dot3)
{
    switch (op)
    {
    case LBX_SOURCE1:
    // Both give GL_REPLACE, so the caller selects source 1 or 2 through the combiner's argument.
    case LBX_SOURCE2: return GL_REPLACE;
    case LBX_MODULATE:
    case LBX_MODULATE_X2:
    // The factor 2 or 4 is not part of the combiner function; the caller has to apply it as a
    // separate scale.
    case LBX_MODULATE_X4: return GL_MODULATE;
    case LBX_ADD: return GL_ADD;
    case LBX_ADD_SIGNED: return GL_ADD_SIGNED;
    case LBX_ADD_SMOOTH:
    case LBX_BLEND_DIFFUSE_ALPHA:
    case LBX_BLEND_TEXTURE_ALPHA:
    case LBX_BLEND_CURRENT_ALPHA:
    case LBX_BLEND_MANUAL:
    // GL_INTERPOLATE computes a * c + b * (1 - c), so these modes differ only in the arguments the
    // caller sets, above all the third.
    case LBX_BLEND_DIFFUSE_COLOUR: return GL_INTERPOLATE;
    case LBX_SUBTRACT: return GL_SUBTRACT;
    case LBX_DOTPRODUCT: return dot3 ? GL_DOT3_RGB : GL_MODULATE;
    }
    return 0;
}

GLint getFogMode(FogMode mode)
{
    switch (mode)
    {
    case FOG_EXP: return GL_EXP;
    case FOG_EXP2: return GL_EXP2;
    case FOG_LINEAR: return GL_LINEAR;
    // 0 is not a fog equation GL accepts, so callers must check for it before passing the result
    // on.
    case FOG_NONE: break;
    }
    return 0;
}

GLenum getPolygonMode(PolygonMode mode)
{
    switch (mode)
    {
    case PM_POINTS: return GL_POINT;
    case PM_WIREFRAME: return GL_LINE;
    case PM_SOLID: break;
    }
    return GL_FILL;
}

GLenum getShadeModel(ShadeOptions so) { return so == SO_FLAT ? GL_FLAT : GL_SMOOTH; }

String getFramebufferStatusName(GLenum status)
{
    struct Name
    {
        GLenum status;
        const char* name;
    };
    static const Name names[] = {
        {GL_FRAMEBUFFER_COMPLETE_EXT, "GL_FRAMEBUFFER_COMPLETE_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "GL_FRAMEBUFFER_UNSUPPORTED_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE_EXT"},
        {GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS_EXT, "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS_EXT"},
        {GL_FRAMEBUFFER_UNDEFINED, "GL_FRAMEBUFFER_UNDEFINED"},
    };
    for (const Name& n : names)
        if (n.status == status)
            return n.name;
    static const char digits[] = "0123456789ABCDEF";
    String hex;
    // Takes four hex digits from the top down, so only the low 16 bits are shown: 0x1234 yields 1,
    // 2, 3, 4 at shifts 12, 8, 4 and 0.
    for (int shift = 12; shift >= 0; shift -= 4)
        hex += digits[(status >> shift) & 0xF];
    // A status of 0 means the query itself failed.
    return status == 0 ? String("0 (the status query failed)") : "0x" + hex;
}

}
