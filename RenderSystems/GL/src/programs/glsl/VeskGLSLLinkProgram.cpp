/*
 * Turns a combination of vertex, geometry and fragment shaders into a linked GL program object and
 * works out how its uniforms are to be sent. The constructor only attaches the shaders; the first
 * activate() links them, then reads back the active uniforms and attributes. Each usable uniform
 * becomes an upload filed under the stage that feeds it, with its own stretch of mUniformValues,
 * where the last sent values are kept for comparison. Sampler uploads take a detour through
 * msSamplerUniform, so that their units are checked first. Activation has to come before uploads:
 * until the link there are none to walk, and GL sets uniforms on the program in use.
 */
#include "programs/glsl/VeskGLSLLinkProgram.h"

#include "VeskException.h"
#include "VeskStringConverter.h"
#include "core/VeskGLCompilerHints.h"
#include "core/VeskGLErrors.h"
#include "programs/glsl/VeskGLSLGpuProgram.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"
#include "VeskLogManager.h"

#include <algorithm>

namespace Vesk {

// The engine's attribute names and the fixed indices of their semantics; uv6/uv7 share
// 14/15 with tangent/binormal, as the fixed indices do.
const GLSLLinkProgram::CustomAttribute GLSLLinkProgram::msCustomAttributes[16] = {
    {"vertex", GLGpuProgram::getFixedAttributeIndex(VES_POSITION, 0)},
    {"blendWeights", GLGpuProgram::getFixedAttributeIndex(VES_BLEND_WEIGHTS, 0)},
    {"normal", GLGpuProgram::getFixedAttributeIndex(VES_NORMAL, 0)},
    {"colour", GLGpuProgram::getFixedAttributeIndex(VES_DIFFUSE, 0)},
    {"secondary_colour", GLGpuProgram::getFixedAttributeIndex(VES_SPECULAR, 0)},
    {"blendIndices", GLGpuProgram::getFixedAttributeIndex(VES_BLEND_INDICES, 0)},
    {"uv0", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 0)},
    {"uv1", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 1)},
    {"uv2", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 2)},
    {"uv3", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 3)},
    {"uv4", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 4)},
    {"uv5", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 5)},
    {"uv6", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 6)},
    {"uv7", GLGpuProgram::getFixedAttributeIndex(VES_TEXTURE_COORDINATES, 7)},
    {"tangent", GLGpuProgram::getFixedAttributeIndex(VES_TANGENT, 0)},
    {"binormal", GLGpuProgram::getFixedAttributeIndex(VES_BINORMAL, 0)},
};

// A geometry shader receives assembled primitives, so a list and a strip give the same input type:
// OT_LINE_STRIP with adjacency gives GL_LINES_ADJACENCY_EXT, just as OT_LINE_LIST does. Points
// have no adjacency variant and ignore the flag; whatever is neither points nor lines counts as
// triangles.
GLenum getGLGeometryInputPrimitiveType(RenderOperation::OperationType operationType, bool requiresAdjacency)
{
    switch (operationType)
    {
    case RenderOperation::OT_POINT_LIST: return GL_POINTS;
    case RenderOperation::OT_LINE_LIST:
    case RenderOperation::OT_LINE_STRIP: return requiresAdjacency ? GL_LINES_ADJACENCY_EXT : GL_LINES;
    default: return requiresAdjacency ? GL_TRIANGLES_ADJACENCY_EXT : GL_TRIANGLES;
    }
}

// GL takes only these three as geometry shader output, so list types have no mapping:
// OT_TRIANGLE_LIST raises instead of being turned into a strip.
GLenum getGLGeometryOutputPrimitiveType(RenderOperation::OperationType operationType)
{
    switch (operationType)
    {
    case RenderOperation::OT_POINT_LIST: return GL_POINTS;
    case RenderOperation::OT_LINE_STRIP: return GL_LINE_STRIP;
    case RenderOperation::OT_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    default:
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "Geometry shader output operation type can only be point list,line strip or triangle strip",
                    "GLSLLinkProgram::activate");
    }
}

// A stage may be null and is then not attached. Nothing is linked here, so attribute bindings,
// geometry settings and feedback outputs can still be given. Zero in mSamplerUnits means that the
// driver's limit has not been read yet.
GLSLLinkProgram::GLSLLinkProgram(GLSLGpuProgram* vertexProgram, GLSLGpuProgram* geometryProgram,
                                 GLSLGpuProgram* fragmentProgram, GLSLLinkProgramManager& manager)
    : mManager(manager), mVertexProgram(vertexProgram), mGeometryProgram(geometryProgram), mFragmentProgram(fragmentProgram),
      mUniformReferencesBuilt(false), mSamplerUnits(0), mGLHandle(0), mLinked(0), mLinkFailed(false),
      mSkeletalAnimationIncluded(false), mTransformFeedbackBufferMode(GL_INTERLEAVED_ATTRIBS), mLinkCount(0)
{
    // GL keeps an error flag until it is read, so one left by earlier calls could be mistaken for
    // a failure to create the program.
    discardGLErrors();
    mGLHandle = glCreateProgramObjectARB();
    logGLSLErrors("Error Creating GLSL Program Object", 0);

    if (mVertexProgram)
    {
        mVertexProgram->getGLSLProgram()->attachToProgramObject(mGLHandle);
        mSkeletalAnimationIncluded = mVertexProgram->isSkeletalAnimationIncluded();
    }
    if (mGeometryProgram)
        mGeometryProgram->getGLSLProgram()->attachToProgramObject(mGLHandle);
    if (mFragmentProgram)
        mFragmentProgram->getGLSLProgram()->attachToProgramObject(mGLHandle);
}

GLSLLinkProgram::~GLSLLinkProgram()
{
    if (mGLHandle)
    {
        // The state cache hears of the handle before it is deleted: GL may give the same name to a
        // later program object, which must not be taken for this one.
        mManager._getStateCache().glslProgramDeleting(mGLHandle);
        glDeleteObjectARB(mGLHandle);
    }
}

void GLSLLinkProgram::setTransformFeedbackVaryings(const StringVector& varyings, GLenum bufferMode)
{
    mTransformFeedbackVaryings = varyings;
    mTransformFeedbackBufferMode = bufferMode;
    // The captured outputs are fixed at link time.
    if (mLinked || mLinkFailed)
    {
        // Back to the state before the first link, with the same program object and its attached
        // shaders. Clearing mLinkFailed also gives a combination that failed another try.
        // mUniformReferencesBuilt must be cleared too, or buildGLUniformReferences() would return
        // early and leave the program without uploads.
        mLinked = 0;
        mLinkFailed = false;
        mUniformReferencesBuilt = false;
        mUniformReferences.clear();
        // The uploads and mUniformValues go together, because each upload's recordIndex points
        // into that vector.
        for (StageUploads& stage : mStageUploads)
            stage = StageUploads();
        mUniformValues.clear();
        mValidAttributes.clear();
    }
}

// With neither flag set the program has yet to be linked; with mLinkFailed set it goes straight to
// _useProgram(0). If link() raises, _useProgram is not reached in that call, and only the next
// activation passes 0.
void GLSLLinkProgram::activate()
{
    if (!mLinked && !mLinkFailed)
        link();
    mManager._useProgram(mLinked ? mGLHandle : 0);
}

// Attribute bindings, geometry parameters and feedback varyings take effect only at the next link,
// so they all come before glLinkProgramARB. Uniform and attribute locations exist only after a
// successful one, so they are read last.
void GLSLLinkProgram::link()
{
    ++mLinkCount;
    // Reported once: a combination that cannot link is not tried again every frame.
    mLinkFailed = true;

    if (mVertexProgram)
    {
        // Every name, whatever the source says: names the shader lacks are ignored by GL,
        // and what became active is read back after the link.
        for (const CustomAttribute& a : msCustomAttributes)
            glBindAttribLocationARB(mGLHandle, a.attrib, a.name);
    }

    if (mGeometryProgram)
    {
        GLSLProgram* geometry = mGeometryProgram->getGLSLProgram();
        const bool adjacency = mGeometryProgram->isAdjacencyInfoRequired();
        if (GLEW_EXT_geometry_shader4)
        {
            // Requires GL_EXT_geometry_shader4.
            const GLenum in = getGLGeometryInputPrimitiveType(geometry->getInputOperationType(), adjacency);
            // Raises for an unsupported output type before any parameter is set. mLinkFailed is
            // already true by then, so this counts as a failed link as well.
            const GLenum out = getGLGeometryOutputPrimitiveType(geometry->getOutputOperationType());
            glProgramParameteriEXT(mGLHandle, GL_GEOMETRY_INPUT_TYPE_EXT, in);
            glProgramParameteriEXT(mGLHandle, GL_GEOMETRY_OUTPUT_TYPE_EXT, out);
            glProgramParameteriEXT(mGLHandle, GL_GEOMETRY_VERTICES_OUT_EXT, geometry->getMaxOutputVertices());
        }
        else
        {
            // Requires GL 3.2: the same settings as layout qualifiers in the shader's source.
            geometry->applyGeometryLayout(adjacency);
        }
    }

    if (!mTransformFeedbackVaryings.empty())
    {
        // Requires GL 3.0.
        std::vector<const GLchar*> names;
        // The pointers borrow the characters of the strings in mTransformFeedbackVaryings, so that
        // list must stay unchanged until the call below.
        names.reserve(mTransformFeedbackVaryings.size());
        for (const String& v : mTransformFeedbackVaryings)
            names.push_back(v.c_str());
        glTransformFeedbackVaryings(mGLHandle, static_cast<GLsizei>(names.size()), names.data(),
                                    mTransformFeedbackBufferMode);
    }

    glLinkProgramARB(mGLHandle);
    glGetObjectParameterivARB(mGLHandle, GL_OBJECT_LINK_STATUS_ARB, &mLinked);
    if (!mLinked)
    {
        // Which shaders would not go together, before the driver's account of why.
        String names;
        // Missing stages are left out of the message: a vertex program "a" and a fragment program
        // "b" give "a, b".
        const GLSLGpuProgram* stages[] = {mVertexProgram, mGeometryProgram, mFragmentProgram};
        for (const GLSLGpuProgram* p : stages)
            if (p)
                names += (names.empty() ? "" : ", ") + p->getName();
        raiseGLSLFailure("GLSLLinkProgram::Activate", "Error linking GLSL Program Object : " + names + ": ",
                         mGLHandle);
    }
    // Leaves mLinkFailed true, which keeps activate() from linking again.
    if (!mLinked)
        return;
    mLinkFailed = false;
    logObjectInfo("GLSL link result : ", mGLHandle);
    buildGLUniformReferences();
    // A link sets every uniform anew.
    forgetUniformValues();
    extractAttributes();
}

// Decides upload by upload: with 10 floats given, an upload that ends at 8 is sent and one that
// ends at 12 is skipped.
void GLSLLinkProgram::sendShortParameters(GLUniformUploadList& uploads, uint16 mask, const FloatConstantList& floats,
                                          const IntConstantList& ints)
{
    sendUniforms<true>(uploads, mask, floats, ints);
}

namespace {

// Has the signature of glUniform1iv, which carries no program, so the link program is looked up
// through the manager. Without a manager or a current link program the units go to GL as they are.
void GLAPIENTRY sendSamplerUnits(GLint location, GLsizei count, const GLint* units)
{
    GLSLLinkProgramManager* manager = GLSLLinkProgramManager::getSingletonPtr();
    if (GLSLLinkProgram* link = manager ? manager->getCurrentLinkProgram() : 0)
        link->_sendSamplerUnits(location, count, units);
    else
        glUniform1ivARB(location, count, units);
}

}

// A variable rather than a plain function, so that uploads can hold its address just as they hold
// those of the loader's entry points. buildGLUniformReferences() also recognises samplers by that
// address.
PFNGLUNIFORM1IVARBPROC GLSLLinkProgram::msSamplerUniform = &sendSamplerUnits;

// Every unit is checked before the single GL call, so one bad element of a sampler array means
// that none of the array is sent.
VESK_GL_RARE void GLSLLinkProgram::_sendSamplerUnits(GLint location, GLsizei count, const GLint* units)
{
    for (GLsizei k = 0; k < count; ++k)
    {
        // With 16 units, 0 to 15 pass and 16 or -1 is refused.
        if (units[k] >= 0 && units[k] < mSamplerUnits)
            continue;
        String uniform, program;
        // The call brings only a location, so the upload behind it has to be searched for in all
        // stages.
        for (StageUploads& stage : mStageUploads)
            for (GLUniformUpload& u : stage.uploads)
                if (u.location == location && u.isInt())
                {
                    // The record took the refused units: the next upload sends whatever it is given.
                    u.recorded = false;
                    describeUniform(u, uniform, program);
                }
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Cannot set the sampler " + uniform + " of GLSL program " + program + " to texture unit " +
                        StringConverter::toString(units[k]) + ": the driver has " +
                        StringConverter::toString(mSamplerUnits) + " texture units for shaders",
                    "GLSLLinkProgram::updateUniforms");
    }
    glUniform1ivARB(location, count, units);
}

// Finds the name by the address of the definition, since an upload keeps a pointer into a stage
// program's constant map and no name. If no map holds that address, both strings are left as they
// were.
void GLSLLinkProgram::describeUniform(const GLUniformUpload& upload, String& uniform, String& program) const
{
    const GLSLGpuProgram* stages[] = {mVertexProgram, mGeometryProgram, mFragmentProgram};
    for (const GLSLGpuProgram* stage : stages)
    {
        if (!stage)
            continue;
        for (const auto& kv : stage->getGLSLProgram()->getConstantDefinitions().map)
            if (&kv.second == upload.definition)
            {
                uniform = kv.first;
                program = stage->getName();
                return;
            }
    }
}

// Clears only the flags and leaves the old words in place. sendUniforms skips an upload only if
// its values are unchanged and the flag is set, so equal values are sent again too.
void GLSLLinkProgram::forgetUniformValues()
{
    for (StageUploads& stage : mStageUploads)
        for (GLUniformUpload& u : stage.uploads)
            u.recorded = false;
}

void GLSLLinkProgram::buildGLUniformReferences()
{
    // A second run would append every upload again and grow the record with it.
    if (mUniformReferencesBuilt)
        return;
    // A missing stage passes a null map. The uploads keep pointers to definitions inside these
    // maps, so the maps must stay in place as long as the uploads are used.
    const GpuConstantDefinitionMap* vertexMap =
        mVertexProgram ? &mVertexProgram->getGLSLProgram()->getConstantDefinitions().map : 0;
    const GpuConstantDefinitionMap* geometryMap =
        mGeometryProgram ? &mGeometryProgram->getGLSLProgram()->getConstantDefinitions().map : 0;
    const GpuConstantDefinitionMap* fragmentMap =
        mFragmentProgram ? &mFragmentProgram->getGLSLProgram()->getConstantDefinitions().map : 0;
    GLSLLinkProgramManager::extractUniforms(mGLHandle, vertexMap, geometryMap, fragmentMap, mUniformReferences);
    // Requires GL 2.1 for the non-square matrices; the driver does not change under a linked program.
    const bool nonSquareMatrices = GLEW_VERSION_2_1 != 0;
    // One object serves all turns of the loop: makeGLUniformUpload fills every field when it
    // returns true, and push_back stores a copy.
    GLUniformUpload upload;
    for (const GLUniformReference& ref : mUniformReferences)
    {
        // The stage indexes mStageUploads, which has three entries; the unsigned cast turns a
        // negative value into a large one, so one comparison covers both ends.
        if (static_cast<unsigned>(ref.sourceType) > 2 || !makeGLUniformUpload(ref, nonSquareMatrices, upload))
            continue;
        if (upload.entry.ints == &msSamplerUniform && !mSamplerUnits)
        {
            // Requires GL 2.0 or GL_ARB_vertex_shader for the units of all stages together;
            // with fragment shaders alone, the fragment stage's are all there are.
            glGetIntegerv(GLEW_VERSION_2_0 || GLEW_ARB_vertex_shader ? GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB
                                                                     : GL_MAX_TEXTURE_IMAGE_UNITS_ARB,
                          &mSamplerUnits);
        }
        StageUploads& stage = mStageUploads[ref.sourceType];
        // The stretches are packed in order: a 4-word vector followed by a 16-word matrix get
        // indices 0 and 4, and the record grows to 20 words.
        upload.recordIndex = static_cast<uint32>(mUniformValues.size());
        mUniformValues.resize(mUniformValues.size() + (upload.end - upload.physicalIndex));
        stage.uploads.push_back(upload);
        // Keeps the furthest end of the stage's uploads. updateUniforms compares it with the array
        // sizes to choose the unchecked path, so a value too small would let uploads read past the
        // parameters.
        size_t& end = upload.isInt() ? stage.intEnd : stage.floatEnd;
        end = std::max(end, upload.end);
    }
    mUniformReferencesBuilt = true;
}

void GLSLLinkProgram::extractAttributes()
{
    mValidAttributes.clear();
    // GL answers -1 for a name that is not active, which matches no fixed index. The set holds
    // indices, not names, so uv6 and tangent both end up as 14.
    for (const CustomAttribute& a : msCustomAttributes)
    {
        // Valid only where the name became active at its own index (uv6 and tangent share one).
        if (glGetAttribLocationARB(mGLHandle, a.name) == static_cast<GLint>(a.attrib))
            mValidAttributes.insert(a.attrib);
    }
}

// Answers by fixed index: an active tangent also makes texture coordinate 6 valid. Before a link
// the set is empty and the answer is false, upon which GLSLGpuProgram asks its base class.
bool GLSLLinkProgram::isAttributeValid(VertexElementSemantic semantic, uint32 index) const
{
    return mValidAttributes.count(GLGpuProgram::getFixedAttributeIndex(semantic, index)) != 0;
}

// Needs no lookup, because link() bound the names to these same indices. It does not tell whether
// the attribute is active; isAttributeValid does.
GLuint GLSLLinkProgram::getAttributeIndex(VertexElementSemantic semantic, uint32 index) const
{
    return GLGpuProgram::getFixedAttributeIndex(semantic, index);
}

bool GLSLLinkProgram::_checkUniformRecord() const
{
    if (!mLinked)
        return true;
    for (const StageUploads& stage : mStageUploads)
        for (const GLUniformUpload& u : stage.uploads)
        {
            // Per-object uniforms are sent without being marked as recorded, so they are passed
            // over here, as are uploads whose flag was cleared.
            if (!u.recorded)
                continue;
            const uint32* held = mUniformValues.data() + u.recordIndex;
            const size_t n = u.definition->elementSize;
            // GL gives back one element, and a matrix column by column; the record holds rows.
            uint32 got[16] = {};
            // The buffer holds one 4x4 matrix; a larger element cannot be read into it and counts
            // as a mismatch.
            if (n > 16)
                return false;
            // Both kinds are read as raw 32-bit words and compared bit by bit, so 0.0 and -0.0
            // count as different.
            if (u.isInt())
                glGetUniformivARB(mGLHandle, u.location, reinterpret_cast<GLint*>(got));
            else
                glGetUniformfvARB(mGLHandle, u.location, reinterpret_cast<GLfloat*>(got));
            size_t side = 0;
            if (u.shape == GLUniformUpload::MATRICES)
            {
                switch (u.definition->constType)
                {
                case GCT_MATRIX_2X2: side = 2; break;
                case GCT_MATRIX_3X3: side = 3; break;
                case GCT_MATRIX_4X4: side = 4; break;
                // This continue belongs to the loop over the uploads: a non-square matrix is
                // passed over, not compared.
                default: continue;
                }
            }
            for (size_t k = 0; k < n; ++k)
            {
                // Swaps row and column. In a 4x4 matrix, k = 6 is row 1, column 2 of the record,
                // which GL returns at 2 * 4 + 1 = 9.
                const size_t from = side ? (k % side) * side + k / side : k;
                if (got[from] != held[k])
                    return false;
            }
        }
    return true;
}

// The switch sets at most one of three pointers, and that one decides the shape. If all stay null
// the function returns false and leaves the upload untouched.
bool makeGLUniformUpload(const GLUniformReference& ref, bool nonSquareMatrices, GLUniformUpload& upload)
{
    typedef GLUniformUpload U;
    const GpuConstantDefinition& def = *ref.definition;
    // The loader's variables, not their values: entry points may be pointed elsewhere later.
    PFNGLUNIFORM4FVARBPROC* floats = 0;
    // The calls of one group differ in name but share a signature, so a pointer typed for the
    // 4-component call can hold the others of its group.
    PFNGLUNIFORMMATRIX4FVARBPROC* matrices = 0;
    PFNGLUNIFORM4IVARBPROC* ints = 0;
    switch (def.constType)
    {
    case GCT_FLOAT1: floats = &glUniform1fvARB; break;
    case GCT_FLOAT2: floats = &glUniform2fvARB; break;
    case GCT_FLOAT3: floats = &glUniform3fvARB; break;
    case GCT_FLOAT4: floats = &glUniform4fvARB; break;
    case GCT_MATRIX_2X2: matrices = &glUniformMatrix2fvARB; break;
    case GCT_MATRIX_3X3: matrices = &glUniformMatrix3fvARB; break;
    case GCT_MATRIX_4X4: matrices = &glUniformMatrix4fvARB; break;
    // Requires GL 2.1 (non-square matrices); without it they have no upload.
    case GCT_MATRIX_2X3: matrices = nonSquareMatrices ? &glUniformMatrix2x3fv : 0; break;
    case GCT_MATRIX_2X4: matrices = nonSquareMatrices ? &glUniformMatrix2x4fv : 0; break;
    case GCT_MATRIX_3X2: matrices = nonSquareMatrices ? &glUniformMatrix3x2fv : 0; break;
    case GCT_MATRIX_3X4: matrices = nonSquareMatrices ? &glUniformMatrix3x4fv : 0; break;
    case GCT_MATRIX_4X2: matrices = nonSquareMatrices ? &glUniformMatrix4x2fv : 0; break;
    case GCT_MATRIX_4X3: matrices = nonSquareMatrices ? &glUniformMatrix4x3fv : 0; break;
    // A sampler array takes one unit per element; the units are checked before they go.
    case GCT_SAMPLER1D:
    case GCT_SAMPLER2D:
    case GCT_SAMPLER3D:
    case GCT_SAMPLERCUBE:
    case GCT_SAMPLER1DSHADOW:
    case GCT_SAMPLER2DSHADOW: ints = &GLSLLinkProgram::msSamplerUniform; break;
    case GCT_INT1: ints = &glUniform1ivARB; break;
    case GCT_INT2: ints = &glUniform2ivARB; break;
    case GCT_INT3: ints = &glUniform3ivARB; break;
    case GCT_INT4: ints = &glUniform4ivARB; break;
    default: break;
    }
    if (floats)
    {
        upload.shape = U::FLOATS;
        upload.entry.floats = floats;
    }
    else if (matrices)
    {
        upload.shape = U::MATRICES;
        upload.entry.matrices = matrices;
    }
    else if (ints)
    {
        upload.shape = U::INTS;
        upload.entry.ints = ints;
    }
    else
        return false;
    upload.definition = ref.definition;
    upload.physicalIndex = def.physicalIndex;
    // Counted in array values, not bytes: two 4x4 matrices at index 32 end at 32 + 16 * 2 = 64,
    // with a count of 2.
    upload.end = def.physicalIndex + def.elementSize * def.arraySize;
    upload.location = ref.location;
    upload.count = static_cast<GLsizei>(def.arraySize);
    static_assert(sizeof(GLfloat) == sizeof(uint32) && sizeof(GLint) == sizeof(uint32),
                  "uniform values are recorded as 32-bit words");
    upload.bytes = static_cast<uint32>((upload.end - upload.physicalIndex) * sizeof(uint32));
    // A 4-float vector has 16 bytes and gives 1, a 4x4 matrix has 64 and gives 4. Twelve bytes, or
    // two 4x4 matrices with 128, give 0 and take the word-by-word loop.
    upload.pieces = upload.bytes % 16 == 0 && upload.bytes <= 64 ? static_cast<uint8>(upload.bytes / 16) : 0;
    // The real position is set by buildGLUniformReferences() when it makes room in the record.
    upload.recordIndex = 0;
    upload.recorded = false;
    return true;
}

// Sends the pass number straight to GL, past the uploads and their record. The call acts on the
// program in use, so this link program has to be current.
void GLSLLinkProgram::updatePassIterationUniforms(const GpuProgramParametersSharedPtr& params)
{
    if (!params || !params->hasPassIterationNumber())
        return;
    const size_t index = params->getPassIterationNumberIndex();
    // Keeps getFloatPointer(index) below from being asked for a value beyond the end of the float
    // list.
    if (index >= params->getFloatConstantList().size())
        return;
    // Only the first reference that matches is sent; the return below ends the search.
    for (const GLUniformReference& ref : mUniformReferences)
    {
        // The iteration is a float constant: an int definition at the same index is another array.
        if (ref.definition->physicalIndex == index && ref.definition->isFloat())
        {
            glUniform1fvARB(ref.location, 1, params->getFloatPointer(index));
            // The next upload of the uniform must not take GL to hold what it last sent.
            for (StageUploads& stage : mStageUploads)
                for (GLUniformUpload& u : stage.uploads)
                    if (u.location == ref.location)
                        u.recorded = false;
            return;
        }
    }
}

}
