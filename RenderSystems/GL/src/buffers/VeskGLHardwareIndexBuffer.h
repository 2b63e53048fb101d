/*
 * Fits the shared buffer-object template to index data: the traits give it the element-array
 * target and the texts for its errors, and the class adds only a constructor that forwards its
 * arguments.
 */
#ifndef VESK_GL_HARDWARE_INDEX_BUFFER_H
#define VESK_GL_HARDWARE_INDEX_BUFFER_H

#include "buffers/VeskGLBufferObject.h"
#include "VeskHardwareIndexBuffer.h"

namespace Vesk {

struct GLIndexBufferTraits
{
    static constexpr GLenum target = GL_ELEMENT_ARRAY_BUFFER_ARB;
    static constexpr const char* className = "GLHardwareIndexBuffer";
    static constexpr const char* readSource = "GLHardwareIndexBuffer::readData";
    static constexpr const char* writeSource = "GLHardwareIndexBuffer::writeData";
    static constexpr const char* createText = "Cannot create GL index buffer";
    static constexpr const char* lockedText = "Invalid attempt to lock an index buffer that has already been locked";
    static constexpr const char* outOfMemoryText = "Index Buffer: Out of memory";
};

/// An index buffer in a GL buffer object.
class GLHardwareIndexBuffer : public GLBufferObject<HardwareIndexBuffer, GLIndexBufferTraits>
{
public:
    // The literal false sits between usage and useShadowBuffer in the template's constructor, so a
    // caller decides on the shadow copy but has no say in that argument.
    GLHardwareIndexBuffer(GLStateCache* stateCache, HardwareBufferManagerBase* mgr, IndexType idxType,
                          size_t numIndexes, HardwareBuffer::Usage usage, bool useShadowBuffer)
        : GLBufferObject(stateCache, mgr, idxType, numIndexes, usage, false, useShadowBuffer)
    {
    }
};

}

#endif
