// The record of vertex arrays: which client arrays are on, the buffer objects bound for
// drawing, and where each array points.

#include "state/VeskGLStateCache.h"

#include <algorithm>

namespace Vesk {

void GLArrayState::bufferDeleted(GLuint name, bool current)
{
    for (GLCached<GLuint>* b : {&arrayBuffer, &elementArrayBuffer})
        if (b->known && b->value == name)
        {
            if (current)
                b->value = 0;
            else
                b->known = false;
        }
    for (GLCached<GLArrayPointer>& p : pointers)
        if (p.known && p.value.buffer == name)
            p.known = false;
}

void GLStateCache::bufferDeleted(GLuint name)
{
    if (!name)
        return;
    // GL unbinds a deleted buffer from the current context only; other contexts keep the old
    // object. Either way a later buffer of the same name is not what the records hold.
    forEachRecord([&](GLStateRecord& r, bool current) { r.arrays.bufferDeleted(name, current); });
}

void GLStateCache::deleteBuffer(GLuint name)
{
    glDeleteBuffersARB(1, &name);
    bufferDeleted(name);
}

uint64 GLStateCache::possibleClientArrays()
{
    if (mPossibleArrays)
        return mPossibleArrays;
    uint64 possible = (uint64(1) << ARRAY_VERTEX) | (uint64(1) << ARRAY_NORMAL) | (uint64(1) << ARRAY_COLOR) |
                      (uint64(1) << ARRAY_TEXCOORD0);
    // Requires GL_EXT_secondary_color.
    if (glSecondaryColorPointerEXT)
        possible |= uint64(1) << ARRAY_SECONDARY_COLOR;
    // Requires GL 1.3 or GL_ARB_multitexture: as many coordinate sets as the driver has.
    if (glClientActiveTextureARB)
    {
        GLint coords = 1;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
        for (int i = 1; i < std::min<int>(coords, kMaxTextureUnits); ++i)
            possible |= uint64(1) << (ARRAY_TEXCOORD0 + i);
    }
    // Requires GL_ARB_vertex_program or GL 2.0: as many generic attributes as the driver has.
    if (glDisableVertexAttribArrayARB)
    {
        GLint attribs = 16;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS_ARB, &attribs);
        for (int i = 0; i < std::min(attribs, 32); ++i)
            possible |= uint64(1) << (ARRAY_ATTRIB0 + i);
    }
    mPossibleArrays = possible;
    return possible;
}

void GLStateCache::sendOtherClientArrays(uint64 arrays, bool on)
{
    constexpr uint64 texCoords = ((uint64(1) << ARRAY_ATTRIB0) - 1) & ~kCommonArrays;
    for (uint64 left = arrays & texCoords; left; left &= left - 1)
    {
        selectClientUnit(static_cast<size_t>(lowestBit(left) - ARRAY_TEXCOORD0));
        on ? glEnableClientState(GL_TEXTURE_COORD_ARRAY) : glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Requires GL_ARB_vertex_program or GL 2.0.
    for (uint64 left = arrays >> ARRAY_ATTRIB0; left; left &= left - 1)
    {
        const GLuint index = static_cast<GLuint>(lowestBit(left));
        on ? glEnableVertexAttribArrayARB(index) : glDisableVertexAttribArrayARB(index);
    }
}

void GLStateCache::sendArrayPointer(unsigned array, const GLArrayPointer& p)
{
    switch (array)
    {
    case ARRAY_VERTEX: glVertexPointer(p.size, p.type, p.stride, p.pointer); break;
    case ARRAY_NORMAL: glNormalPointer(p.type, p.stride, p.pointer); break;
    case ARRAY_COLOR: glColorPointer(p.size, p.type, p.stride, p.pointer); break;
    // Requires GL_EXT_secondary_color.
    case ARRAY_SECONDARY_COLOR: glSecondaryColorPointerEXT(p.size, p.type, p.stride, p.pointer); break;
    default:
        if (array >= ARRAY_ATTRIB0)
        {
            // Requires GL_ARB_vertex_program or GL 2.0.
            glVertexAttribPointerARB(array - ARRAY_ATTRIB0, p.size, p.type, p.normalised ? GL_TRUE : GL_FALSE,
                                     p.stride, p.pointer);
        }
        else
        {
            selectClientUnit(array - ARRAY_TEXCOORD0);
            glTexCoordPointer(p.size, p.type, p.stride, p.pointer);
        }
        break;
    }
}

void GLStateCache::sendUncomparedArrayPointer(unsigned array, const GLArrayPointer& p)
{
    if (array >= ARRAY_COUNT)
        return;
    sendArrayPointer(array, p);
    ++mCallsSent;
    GLCached<GLArrayPointer>& c = arrays().pointers[array];
    c.value = p;
    c.known = false;
}

}
