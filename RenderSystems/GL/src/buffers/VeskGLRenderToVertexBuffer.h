#ifndef VESK_GL_RENDER_TO_VERTEX_BUFFER_H
#define VESK_GL_RENDER_TO_VERTEX_BUFFER_H

#include "core/VeskGLPrerequisites.h"
#include "VeskRenderToVertexBuffer.h"

namespace Vesk {

/** Render to vertex buffer through transform feedback: the source is drawn with
    rasterisation discarded while the vertex (or geometry) stage's outputs are written,
    interleaved as the declaration lays them out, into one of two vertex buffers that
    take turns (the previous result is read while the next is written).

    Two capture paths, chosen when the object is made:
    - GL_NV_transform_feedback: fixed-function and assembly sources by attribute
      (glTransformFeedbackAttribsNV), GLSL sources by varying location;
    - GL 3.0 / GL_EXT_transform_feedback: GLSL sources only; the varyings are named
      to the link program, which links again with them. */
class GLRenderToVertexBuffer : public RenderToVertexBuffer
{
public:
    enum CapturePath
    {
        /// GL_NV_transform_feedback.
        CAPTURE_NV,
        /// GL 3.0 transform feedback (or GL_EXT_transform_feedback behind the same entry points).
        CAPTURE_CORE
    };

    /// Raises RenderingAPIException when the driver has neither path.
    GLRenderToVertexBuffer();
    ~GLRenderToVertexBuffer() override;

    void getRenderOperation(RenderOperation& op) override;
    void update(SceneManager* sceneMgr) override;

    CapturePath getCapturePath() const { return mCapturePath; }
    /// The output buffer at index 0 or 1; null until first written.
    const HardwareVertexBufferSharedPtr& _getVertexBuffer(size_t index) const { return mVertexBuffers[index]; }
    /// Which buffer holds the result: 0 or 1, -1 before the first update.
    int _getFrontBufferIndex() const { return mFrontBufferIndex; }

    /// The path the driver offers: NV where it is there, else core or EXT; false when neither.
    static bool chooseCapturePath(CapturePath& path);
    /// The NV transform-feedback attribute of a semantic (position, colours, texture coordinates).
    static GLint getGLSemanticType(VertexElementSemantic semantic);
    /// The GLSL built-in output that holds a semantic ("gl_TexCoord[2]").
    static String getSemanticVaryingName(VertexElementSemantic semantic, unsigned short index);
    /// The primitive transform feedback records for an output operation type.
    static GLenum getR2VBPrimitiveType(RenderOperation::OperationType operationType);
    /// Vertices per recorded primitive: 1 points, 2 lines, 3 triangles.
    static unsigned int getVertexCountPerPrimitive(RenderOperation::OperationType operationType);

protected:
    /// A new buffer at index, of the declaration's vertex size times the maximum count.
    void reallocateBuffer(size_t index);
    /// Tells GL which outputs to record, in the declaration's order.
    void bindVerticesOutput(Pass* pass);
    void bindAttributesOutputNV();
    void bindVaryingsOutput(GpuProgram* program);

    HardwareVertexBufferSharedPtr mVertexBuffers[2];
    int mFrontBufferIndex;
    GLuint mPrimitivesQuery;
    CapturePath mCapturePath;
};

}

#endif
