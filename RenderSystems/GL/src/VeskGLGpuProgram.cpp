/*
 * Maps vertex semantics to generic attribute slots and says which semantics a bound program
 * receives that way; the draw code asks isAttributeValid first, then getAttributeIndex.
 */
#include "VeskGLGpuProgram.h"

namespace Vesk {

GLuint GLGpuProgram::getFixedAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    switch (semantic)
    {
    case VES_POSITION: return 0;
    case VES_BLEND_WEIGHTS: return 1;
    case VES_BLEND_INDICES: return 7;
    case VES_NORMAL: return 2;
    case VES_DIFFUSE: return 3;
    case VES_SPECULAR: return 4;
    // Coordinate set n takes slot 8 + n, so set 3 lands on 11; sets 0 to 5 stay below tangent at
    // 14.
    case VES_TEXTURE_COORDINATES: return 8 + index;
    case VES_BINORMAL: return 15;
    case VES_TANGENT: return 14;
    }
    return 0;
}

GLuint GLGpuProgram::getAttributeIndex(VertexElementSemantic semantic, uint32 index)
{
    return getFixedAttributeIndex(semantic, index);
}

bool GLGpuProgram::isAttributeValid(VertexElementSemantic semantic, uint32)
{
    // Only semantics without a conventional array travel as generic attributes.
    switch (semantic)
    {
    case VES_BLEND_WEIGHTS:
    case VES_BLEND_INDICES:
    case VES_BINORMAL:
    case VES_TANGENT:
        return true;
    default:
        return false;
    }
}

}
