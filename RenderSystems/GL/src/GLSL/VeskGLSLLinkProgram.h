#ifndef VESK_GLSL_LINK_PROGRAM_H
#define VESK_GLSL_LINK_PROGRAM_H

#include "VeskGLPrerequisites.h"
#include "VeskGpuProgram.h"
#include "VeskGpuProgramParams.h"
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

/** How one uniform is sent, worked out once after the link from its reference: the call,
    where its values start and end in the stage's float or int array, and the definition
    whose variability (which may still change) decides whether an upload sends it. */
struct GLUniformUpload
{
    /// The GL call: the float array's calls first, then from INT1 on the int array's.
    enum Call : uint8
    {
        FLOAT1, FLOAT2, FLOAT3, FLOAT4,
        MATRIX_2X2, MATRIX_3X3, MATRIX_4X4,
        MATRIX_2X3, MATRIX_2X4, MATRIX_3X2, MATRIX_3X4, MATRIX_4X2, MATRIX_4X3,
        INT1, INT2, INT3, INT4
    };
    const GpuConstantDefinition* definition;
    size_t physicalIndex;
    /// One past the last value the call reads.
    size_t end;
    GLint location;
    GLsizei count;
    Call call;
    bool isInt() const { return call >= INT1; }
};
typedef std::vector<GLUniformUpload> GLUniformUploadList;
/** The upload of a reference, or false for a type nothing is sent for (no known type;
    a non-square matrix when GL 2.1 is missing). */
bool makeGLUniformUpload(const GLUniformReference& ref, bool nonSquareMatrices, GLUniformUpload& upload);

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
    /** Sends the uniforms of one stage whose variability meets the mask. Inline: it runs for
        every stage of every draw. */
    void updateUniforms(const GpuProgramParametersSharedPtr& params, uint16 mask, GpuProgramType sourceType)
    {
        if (!params || static_cast<unsigned>(sourceType) > 2)
            return;
        const StageUploads& stage = mStageUploads[sourceType];
        const FloatConstantList& floats = params->getFloatConstantList();
        const IntConstantList& ints = params->getIntConstantList();
        if (floats.size() >= stage.floatEnd && ints.size() >= stage.intEnd)
            sendUniforms<false>(stage.uploads, mask, floats, ints);
        else
            sendUniforms<true>(stage.uploads, mask, floats, ints);
    }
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
    /** Sends the uploads whose definition's variability meets the mask. `Checked`: the
        parameters may be too short for some (parameters of another program), which are
        skipped rather than read past the end of the arrays. */
    template <bool Checked>
    static void sendUniforms(const GLUniformUploadList& uploads, uint16 mask, const FloatConstantList& floatList,
                             const IntConstantList& intList)
    {
        typedef GLUniformUpload U;
        const GLfloat* floats = floatList.data();
        const GLint* ints = intList.data();
        for (const GLUniformUpload& u : uploads)
        {
            if (!(u.definition->variability & mask))
                continue;
            if (Checked && u.end > (u.isInt() ? intList.size() : floatList.size()))
                continue;
            const GLfloat* f = floats + u.physicalIndex;
            const GLint* i = ints + u.physicalIndex;
            switch (u.call)
            {
            case U::FLOAT1: glUniform1fvARB(u.location, u.count, f); break;
            case U::FLOAT2: glUniform2fvARB(u.location, u.count, f); break;
            case U::FLOAT3: glUniform3fvARB(u.location, u.count, f); break;
            case U::FLOAT4: glUniform4fvARB(u.location, u.count, f); break;
            // Matrices are kept row by row.
            case U::MATRIX_2X2: glUniformMatrix2fvARB(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_3X3: glUniformMatrix3fvARB(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_4X4: glUniformMatrix4fvARB(u.location, u.count, GL_TRUE, f); break;
            // Requires GL 2.1 (non-square matrices); without it they have no upload.
            case U::MATRIX_2X3: glUniformMatrix2x3fv(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_2X4: glUniformMatrix2x4fv(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_3X2: glUniformMatrix3x2fv(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_3X4: glUniformMatrix3x4fv(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_4X2: glUniformMatrix4x2fv(u.location, u.count, GL_TRUE, f); break;
            case U::MATRIX_4X3: glUniformMatrix4x3fv(u.location, u.count, GL_TRUE, f); break;
            case U::INT1: glUniform1ivARB(u.location, u.count, i); break;
            case U::INT2: glUniform2ivARB(u.location, u.count, i); break;
            case U::INT3: glUniform3ivARB(u.location, u.count, i); break;
            case U::INT4: glUniform4ivARB(u.location, u.count, i); break;
            }
        }
    }

    void link();
    void buildGLUniformReferences();
    void extractAttributes();

    GLSLLinkProgramManager& mManager;
    GLUniformReferenceList mUniformReferences;
    /** The uploads of the references by the stage that feeds them (vertex, fragment,
        geometry), so an upload walks only its own and looks nothing up; and how far into
        the float and int arrays they read, so that parameters long enough for all of them
        are not checked upload by upload. */
    struct StageUploads
    {
        GLUniformUploadList uploads;
        size_t floatEnd = 0, intEnd = 0;
    };
    StageUploads mStageUploads[3];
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
