#ifndef VESK_GL_GPU_PROGRAM_H
#define VESK_GL_GPU_PROGRAM_H

#include "VeskGLPrerequisites.h"
#include "VeskMemoryAllocator.h"
#include "VeskVertexIndexData.h"

namespace Vesk {

/** What the render system asks of a bound GPU program: binding, and which vertex
    semantics it takes as generic attributes at which index. The program loading
    (the engine's program resource) builds on this. */
class GLGpuProgram : public AllocatedObject
{
public:
    GLGpuProgram() : mProgramID(0), mGLTarget(0), mAdjacencyInfoRequired(false) {}
    virtual ~GLGpuProgram() {}

    virtual void bindProgram() {}
    virtual void unbindProgram() {}
    /// The generic attribute index of a semantic (and texture coordinate set).
    virtual GLuint getAttributeIndex(VertexElementSemantic semantic, uint32 index);
    /// Whether the semantic goes to the program as a generic attribute rather than a conventional array.
    virtual bool isAttributeValid(VertexElementSemantic semantic, uint32 index);
    /// A geometry program that reads adjacent primitives.
    bool isAdjacencyInfoRequired() const { return mAdjacencyInfoRequired; }
    void setAdjacencyInfoRequired(bool required) { mAdjacencyInfoRequired = required; }

    GLuint getProgramID() const { return mProgramID; }

    /** The fixed generic attribute of each semantic, aliasing GL's conventional arrays
        (0 position, 2 normal, 3 colour, 4 secondary colour, 8-15 texture sets). */
    static GLuint getFixedAttributeIndex(VertexElementSemantic semantic, uint32 index);

protected:
    GLuint mProgramID;
    GLenum mGLTarget;
    bool mAdjacencyInfoRequired;
};

}

#endif
