/*
 * Fits the shared buffer-object template to vertex data: the traits give it the array-buffer
 * target and the texts for its errors, and the class adds only a constructor that forwards its
 * arguments.
 */
#ifndef VESK_GL_HARDWARE_VERTEX_BUFFER_H
#define VESK_GL_HARDWARE_VERTEX_BUFFER_H

#include "buffers/VeskGLBufferObject.h"
#include "VeskHardwareVertexBuffer.h"

namespace Vesk {

struct GLVertexBufferTraits
{
    static constexpr GLenum target = GL_ARRAY_BUFFER_ARB;
    static constexpr const char* className = "GLHardwareVertexBuffer";
    static constexpr const char* readSource = "GLHardwareVertexBuffer::readData";
    static constexpr const char* writeSource = "GLHardwareVertexBuffer::writeData";
    static constexpr const char* createText = "Cannot create GL vertex buffer";
    static constexpr const char* lockedText = "Invalid attempt to lock a vertex buffer that has already been locked";
    static constexpr const char* outOfMemoryText = "Vertex Buffer: Out of memory";
};

/// A vertex buffer in a GL buffer object.
class GLHardwareVertexBuffer : public GLBufferObject<HardwareVertexBuffer, GLVertexBufferTraits>
{
public:
    // Size is given as bytes per vertex and a vertex count. The literal false is fixed for all
    // vertex buffers made here; only the shadow copy is the caller's choice.
    GLHardwareVertexBuffer(GLStateCache* stateCache, HardwareBufferManagerBase* mgr, size_t vertexSize,
                           size_t numVertices, HardwareBuffer::Usage usage, bool useShadowBuffer)
        : GLBufferObject(stateCache, mgr, vertexSize, numVertices, usage, false, useShadowBuffer)
    {
    }
};

}

#endif
