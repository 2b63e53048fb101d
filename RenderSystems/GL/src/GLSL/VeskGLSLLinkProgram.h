#ifndef VESK_GLSL_LINK_PROGRAM_H
#define VESK_GLSL_LINK_PROGRAM_H

#include "VeskGLPrerequisites.h"
#include "VeskGpuProgram.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <set>

namespace Vesk {

class GLSLGpuProgram;
class GLSLLinkProgramManager;

/// One active uniform of a linked program and the constant definition that feeds it.
struct GLUniformReference
{
    GLint location;
    /// The stage whose parameters hold the value.
    GpuProgramType sourceType;
    const GpuConstantDefinition* definition;
};
typedef std::vector<GLUniformReference> GLUniformReferenceList;

/** The GL program object of one combination of vertex, geometry and fragment shaders.
    Linked on its first activation, with the engine's attribute names bound to the fixed
    attribute indices; afterwards it knows its active uniforms and uploads them. */
class GLSLLinkProgram
{
public:
    /// The manager that caches it keeps the record of GL's current program.
    GLSLLinkProgram(GLSLGpuProgram* vertexProgram, GLSLGpuProgram* geometryProgram,
                    GLSLGpuProgram* fragmentProgram, GLSLLinkProgramManager& manager);
    ~GLSLLinkProgram();

    /** Links on first use, then makes the program current. A failed link is reported
        (logged, InternalErrorException) once; later activations leave GL with no program. */
    void activate();
    /// Sends the uniforms of one stage whose variability meets the mask.
    void updateUniforms(const GpuProgramParametersSharedPtr& params, uint16 mask, GpuProgramType sourceType);
    void updatePassIterationUniforms(const GpuProgramParametersSharedPtr& params);

    bool isAttributeValid(VertexElementSemantic semantic, uint32 index) const;
    GLuint getAttributeIndex(VertexElementSemantic semantic, uint32 index) const;

    /** Outputs to capture into buffers through transform feedback (GL 3.0), in order.
        Given before the first activation they go into the first link; given later, the
        program links again at its next activation. */
    void setTransformFeedbackVaryings(const StringVector& varyings, GLenum bufferMode);
    const StringVector& getTransformFeedbackVaryings() const { return mTransformFeedbackVaryings; }

    GLhandleARB getGLHandle() const { return mGLHandle; }
    bool isLinked() const { return mLinked != 0; }
    bool hasLinkFailed() const { return mLinkFailed; }
    bool isSkeletalAnimationIncluded() const { return mSkeletalAnimationIncluded; }
    GLSLGpuProgram* getVertexProgram() const { return mVertexProgram; }
    GLSLGpuProgram* getGeometryProgram() const { return mGeometryProgram; }
    GLSLGpuProgram* getFragmentProgram() const { return mFragmentProgram; }
    const GLUniformReferenceList& getUniformReferences() const { return mUniformReferences; }
    /// How many times GL was asked to link this program.
    unsigned getLinkCount() const { return mLinkCount; }

    /// One engine attribute name and the fixed index it is bound to.
    struct CustomAttribute
    {
        const char* name;
        GLuint attrib;
    };
    static const CustomAttribute msCustomAttributes[16];

private:
    void link();
    void buildGLUniformReferences();
    void extractAttributes();

    GLSLLinkProgramManager& mManager;
    GLUniformReferenceList mUniformReferences;
    /// The same references by the stage that feeds them (vertex, fragment, geometry), so an
    /// upload walks only its own.
    GLUniformReferenceList mStageReferences[3];
    GLSLGpuProgram* mVertexProgram;
    GLSLGpuProgram* mGeometryProgram;
    GLSLGpuProgram* mFragmentProgram;
    bool mUniformReferencesBuilt;
    GLhandleARB mGLHandle;
    GLint mLinked;
    bool mLinkFailed;
    bool mSkeletalAnimationIncluded;
    std::set<GLuint> mValidAttributes;
    StringVector mTransformFeedbackVaryings;
    GLenum mTransformFeedbackBufferMode;
    unsigned mLinkCount;
};

/// The GL input primitive of a geometry shader for an operation type (adjacency variants when asked).
GLenum getGLGeometryInputPrimitiveType(RenderOperation::OperationType operationType, bool requiresAdjacency);
/// The GL output primitive; RenderingAPIException for types other than points, line strip, triangle strip.
GLenum getGLGeometryOutputPrimitiveType(RenderOperation::OperationType operationType);

}

#endif
