#ifndef VESK_GLSL_LINK_PROGRAM_H
#define VESK_GLSL_LINK_PROGRAM_H

#include "core/VeskGLPrerequisites.h"
#include "VeskGpuProgram.h"
#include "VeskGpuProgramParams.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <cstring>
#if defined(__SSE2__)
#   include <emmintrin.h>
#endif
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

/** How one uniform is sent, worked out once after the link from its reference: the entry
    point (the loader's variable, read at each call, so that redirections and tests that
    replace entry points are followed), where its values start and end in the stage's float
    or int array, and the definition whose variability (which may still change) decides
    whether an upload sends it. */
struct GLUniformUpload
{
    /// The three signatures of the uniform calls.
    enum Shape : uint8
    {
        FLOATS,    // glUniform{1,2,3,4}fv
        MATRICES,  // glUniformMatrix*fv, transposed: matrices are kept row by row
        INTS       // glUniform{1,2,3,4}iv, samplers
    };
    const GpuConstantDefinition* definition;
    size_t physicalIndex;
    /// One past the last value the call reads.
    size_t end;
    union
    {
        PFNGLUNIFORM4FVARBPROC* floats;
        PFNGLUNIFORMMATRIX4FVARBPROC* matrices;
        PFNGLUNIFORM4IVARBPROC* ints;
    } entry;
    GLint location;
    GLsizei count;
    /// How many bytes of values the call reads, and where the link program records what it last sent.
    uint32 bytes;
    uint32 recordIndex;
    Shape shape;
    /// bytes / 16 where that is 1 to 4, else 0 (see recordUniformValues).
    uint8 pieces;
    /// Whether the record holds what GL has: an upload of the same values is then left out.
    bool recorded;
    bool isInt() const { return shape == INTS; }
};
typedef std::vector<GLUniformUpload> GLUniformUploadList;

/** Writes `bytes` (a multiple of 4) of `values` into the record `held`, and says whether
    they differ from what it held: one pass, with no branch per word. `pieces`: bytes / 16
    where that is 1 to 4 (a vector of 4, a 2x2 or 4x4 matrix, a short array of them), which
    go without a loop where SSE2 is (every x86-64); 0 otherwise. */
inline bool recordUniformValues(uint32* held, const void* values, uint32 bytes, uint8 pieces)
{
    unsigned char* h = reinterpret_cast<unsigned char*>(held);
    const unsigned char* v = static_cast<const unsigned char*>(values);
#if defined(__SSE2__)
    if (pieces)
    {
        __m128i differ = _mm_setzero_si128();
        const auto piece = [&](uint32 at) {
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + at));
            differ = _mm_or_si128(differ, _mm_xor_si128(now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h + at), now);
        };
        switch (pieces)
        {
        case 4: piece(48); // fall through
        case 3: piece(32); // fall through
        case 2: piece(16); // fall through
        default: piece(0);
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) != 0xFFFF;
    }
#else
    (void)pieces;
#endif
    uint32 differ = 0;
    for (uint32 i = 0; i != bytes; i += 4)
    {
        uint32 was, now;
        std::memcpy(&was, h + i, 4);
        std::memcpy(&now, v + i, 4);
        differ |= was ^ now;
        std::memcpy(h + i, &now, 4);
    }
    return differ != 0;
}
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
        StageUploads& stage = mStageUploads[sourceType];
        const FloatConstantList& floats = params->getFloatConstantList();
        const IntConstantList& ints = params->getIntConstantList();
        if (floats.size() >= stage.floatEnd && ints.size() >= stage.intEnd)
            sendUniforms<false>(stage.uploads, mask, floats, ints);
        else
            sendShortParameters(stage.uploads, mask, floats, ints);
    }
    void updatePassIterationUniforms(const GpuProgramParametersSharedPtr& params);
    /** Forgets what the program's uniforms were last given, so that the next upload sends
        every value (GL's uniforms may have been changed behind the render system). */
    void forgetUniformValues();
    /** Whether GL's uniforms hold what the record says was sent (the first element of each
        recorded uniform, read back with glGetUniform*; non-square matrices are not read).
        For tests and tools: it makes GL calls. */
    bool _checkUniformRecord() const;

    bool isAttributeValid(VertexElementSemantic semantic, uint32 index) const;
    GLuint getAttributeIndex(VertexElementSemantic semantic, uint32 index) const;

    /** Outputs to capture into buffers through transform feedback (GL 3.0), in order.
        Given before the first activation they go into the first link; given later, the
        program links again at its next activation. */
    void setTransformFeedbackVaryings(const StringVector& varyings, GLenum bufferMode);
    const StringVector& getTransformFeedbackVaryings() const { return mTransformFeedbackVaryings; }
    /// The name of an upload's uniform and of the program whose parameters feed it.
    void describeUniform(const GLUniformUpload& upload, String& uniform, String& program) const;
    /** Sends the texture units of a sampler (or sampler array) at a location, or raises
        naming the sampler when one is not a unit the driver has: GL would refuse the call
        and keep the old units. Reached through msSamplerUniform. */
    void _sendSamplerUnits(GLint location, GLsizei count, const GLint* units);
    /** What sampler uploads call in place of glUniform1iv. GL sets the uniforms of the
        program in use, which is the link-program manager's current one: that one is told,
        and checks the units. Through the entry point, so that the loop of every upload is
        the same with samplers as without. */
    static PFNGLUNIFORM1IVARBPROC msSamplerUniform;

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
    /** Sends the uploads whose definition's variability meets the mask, leaving out those
        whose values are what the program already holds: uniforms are state of the program
        object, kept across draws and context switches, and per-material values repeat every
        time their program comes back. Per-object values are not compared. `Checked`: the
        parameters may be too short for some (parameters of another program), which are
        skipped rather than read past the end of the arrays. */
    template <bool Checked>
    void sendUniforms(GLUniformUploadList& uploads, uint16 mask, const FloatConstantList& floatList,
                      const IntConstantList& intList)
    {
        typedef GLUniformUpload U;
        const GLfloat* floats = floatList.data();
        const GLint* ints = intList.data();
        uint32* record = mUniformValues.data();
        for (GLUniformUpload& u : uploads)
        {
            const uint16 variability = u.definition->variability;
            if (!(variability & mask))
                continue;
            if (Checked && u.end > (u.isInt() ? intList.size() : floatList.size()))
                continue;
            // World matrices and the like change with every object: sent without comparing.
            const bool compare = !(variability & GPV_PER_OBJECT);
            if (compare)
            {
                const void* values = u.isInt() ? static_cast<const void*>(ints + u.physicalIndex)
                                               : static_cast<const void*>(floats + u.physicalIndex);
                if (!recordUniformValues(record + u.recordIndex, values, u.bytes, u.pieces) && u.recorded)
                    continue;
            }
            u.recorded = compare;
            if (u.shape == U::FLOATS)
                (*u.entry.floats)(u.location, u.count, floats + u.physicalIndex);
            else if (u.shape == U::MATRICES)
                (*u.entry.matrices)(u.location, u.count, GL_TRUE, floats + u.physicalIndex);
            else
                (*u.entry.ints)(u.location, u.count, ints + u.physicalIndex);
        }
    }

    /// sendUniforms<true>, out of line: parameters shorter than the uploads are rare.
    void sendShortParameters(GLUniformUploadList& uploads, uint16 mask, const FloatConstantList& floats,
                             const IntConstantList& ints);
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
    /// What each upload last sent, as 32-bit values (floats and ints alike).
    std::vector<uint32> mUniformValues;
    GLSLGpuProgram* mVertexProgram;
    GLSLGpuProgram* mGeometryProgram;
    GLSLGpuProgram* mFragmentProgram;
    bool mUniformReferencesBuilt;
    /// The texture units a sampler may name (0 to one less), read with the uniforms.
    GLint mSamplerUnits;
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
