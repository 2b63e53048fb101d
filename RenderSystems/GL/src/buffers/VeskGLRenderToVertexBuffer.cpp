/*
 * Draws a source with rasterisation off and has GL write the processed vertices into a buffer that
 * can itself feed the next draw. update() drives it all: it validates, sets the pass, names the
 * outputs to record, picks and if needed allocates the target, draws inside a CaptureScope, then
 * turns the primitive count into a vertex count and publishes the buffer. The pass must be set
 * before the outputs are named, since they belong to the program it made active. Two buffers
 * alternate, so feeding a result back reads one while writing the other.
 */
#include "buffers/VeskGLRenderToVertexBuffer.h"

#include "VeskException.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "core/VeskGLErrors.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"
#include "VeskSceneManager.h"
#include "VeskStringConverter.h"

#include <vector>

namespace Vesk {

namespace {

const char* const kUnsupportedSemantic = "Unsupported vertex element sematic in render to vertex buffer";
/// The source of the exceptions GL errors raise here.
const char* const kErrorSource = "VeskGLRenderToVertexBuffer";

/** Transform feedback from its begin to its end: recording on, rasterisation discarded and
    the primitives counted. If the draw inside throws, the destructor ends all three, so
    that later draws are neither recorded nor silently thrown away. The discard enum and
    the query target have the same values in NV, EXT and core GL. */
class CaptureScope
{
public:
    CaptureScope(GLRenderToVertexBuffer::CapturePath path, GLenum primitive, GLuint query)
        : mPath(path), mActive(false)
    {
        if (mPath == GLRenderToVertexBuffer::CAPTURE_NV)
            glBeginTransformFeedbackNV(primitive); // Requires GL_NV_transform_feedback.
        else
            glBeginTransformFeedback(primitive); // Requires GL 3.0 or GL_EXT_transform_feedback.
        // Set only once feedback has begun, so that end() undoes exactly what was started.
        mActive = true;
        glEnable(GL_RASTERIZER_DISCARD_NV);
        glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV, query);
    }

    // After a normal draw update() has already called end(), and this second call does nothing; it
    // matters when an exception leaves the scope early.
    ~CaptureScope() { end(); }

    void end()
    {
        if (!mActive)
            return;
        // Cleared first, which makes end() safe to repeat: ending a query or feedback that is not
        // active is a GL error.
        mActive = false;
        glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN_NV);
        glDisable(GL_RASTERIZER_DISCARD_NV);
        if (mPath == GLRenderToVertexBuffer::CAPTURE_NV)
            glEndTransformFeedbackNV();
        else
            glEndTransformFeedback();
    }

    // A copy would end the same query and feedback a second time.
    CaptureScope(const CaptureScope&) = delete;
    CaptureScope& operator=(const CaptureScope&) = delete;

private:
    GLRenderToVertexBuffer::CapturePath mPath;
    bool mActive;
};

}

// Leaves path untouched when it returns false, so the result has to be checked before path is
// used.
bool GLRenderToVertexBuffer::chooseCapturePath(CapturePath& path)
{
    if (GLEW_NV_transform_feedback)
    {
        path = CAPTURE_NV;
        return true;
    }
    // The EXT entry points stand behind the core names where GL 3.0 is missing (chooseGLEntryPoints).
    if (GLEW_VERSION_3_0 || GLEW_EXT_transform_feedback)
    {
        path = CAPTURE_CORE;
        return true;
    }
    return false;
}

// CAPTURE_NV is only a starting value: chooseCapturePath() overwrites it, or the constructor
// throws. A front index of -1 means that no result exists yet.
GLRenderToVertexBuffer::GLRenderToVertexBuffer() : mFrontBufferIndex(-1), mPrimitivesQuery(0), mCapturePath(CAPTURE_NV)
{
    if (!chooseCapturePath(mCapturePath))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "Cannot create RenderToVertexBuffer: the driver has no transform feedback "
                    "(GL 3.0, GL_EXT_transform_feedback or GL_NV_transform_feedback)",
                    "GLRenderToVertexBuffer::GLRenderToVertexBuffer");
    glGenQueries(1, &mPrimitivesQuery); // Requires GL 1.5.
}

GLRenderToVertexBuffer::~GLRenderToVertexBuffer()
{
    glDeleteQueries(1, &mPrimitivesQuery);
    mVertexBuffers[0].reset();
    mVertexBuffers[1].reset();
}

// Serves two readers: whoever draws the result, and update() itself when it feeds the last result
// back in. The vertex data is the same object each time; update() changes its count and its
// binding 0.
void GLRenderToVertexBuffer::getRenderOperation(RenderOperation& op)
{
    op.operationType = mOperationType;
    op.useIndexes = false;
    op.indexData = 0;
    op.vertexData = mVertexData;
}

GLint GLRenderToVertexBuffer::getGLSemanticType(VertexElementSemantic semantic)
{
    switch (semantic)
    {
    case VES_POSITION: return GL_POSITION;
    case VES_DIFFUSE: return GL_PRIMARY_COLOR;
    case VES_SPECULAR: return GL_SECONDARY_COLOR_NV;
    case VES_TEXTURE_COORDINATES: return GL_TEXTURE_COORD_NV;
    default:
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, kUnsupportedSemantic,
                    "VeskGLRenderToVertexBuffer::getGLSemanticType");
    }
}

// The index counts for texture coordinates alone. Two diffuse elements with different indexes
// would both map to gl_FrontColor.
String GLRenderToVertexBuffer::getSemanticVaryingName(VertexElementSemantic semantic, unsigned short index)
{
    switch (semantic)
    {
    case VES_POSITION: return "gl_Position";
    case VES_DIFFUSE: return "gl_FrontColor";
    case VES_SPECULAR: return "gl_FrontSecondaryColor";
    case VES_TEXTURE_COORDINATES: return "gl_TexCoord[" + StringConverter::toString(static_cast<unsigned int>(index)) + "]";
    default:
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, kUnsupportedSemantic,
                    "VeskGLRenderToVertexBuffer::getSemanticVaryingName");
    }
}

// Transform feedback records separate primitives, so strips and fans have no match here and raise.
// update() calls this before it touches any state.
GLenum GLRenderToVertexBuffer::getR2VBPrimitiveType(RenderOperation::OperationType operationType)
{
    switch (operationType)
    {
    case RenderOperation::OT_POINT_LIST: return GL_POINTS;
    case RenderOperation::OT_LINE_LIST: return GL_LINES;
    case RenderOperation::OT_TRIANGLE_LIST: return GL_TRIANGLES;
    default:
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "GL RenderToVertexBuffercan only output point lists, line lists, or triangle lists",
                    "VeskGLRenderToVertexBuffer::getR2VBPrimitiveType");
    }
}

// The default stands for triangle lists. A strip would get 3 as well, but update() has refused it
// through getR2VBPrimitiveType() before it asks for this count.
unsigned int GLRenderToVertexBuffer::getVertexCountPerPrimitive(RenderOperation::OperationType operationType)
{
    switch (operationType)
    {
    case RenderOperation::OT_POINT_LIST: return 1;
    case RenderOperation::OT_LINE_LIST: return 2;
    default: return 3;
    }
}

void GLRenderToVertexBuffer::reallocateBuffer(size_t index)
{
    // Drops this object's reference before the new buffer is created, so the old one need not stay
    // alive beside it unless something else, such as the output binding, still holds it.
    mVertexBuffers[index].reset();
    mVertexBuffers[index] = HardwareBufferManager::getSingleton().createVertexBuffer(
        mVertexData->vertexDeclaration->getVertexSize(0), mMaxVertexCount, HardwareBuffer::HBU_STATIC_WRITE_ONLY,
        false);
}

void GLRenderToVertexBuffer::bindAttributesOutputNV()
{
    // Three integers per element: attribute, component count, index; interleaved in order.
    std::vector<GLint> attribs;
    // A float3 position followed by a float2 texture coordinate 1 gives GL_POSITION, 3, 0,
    // GL_TEXTURE_COORD_NV, 2, 1. The count passed to GL is 2, the number of elements, not 6.
    const VertexDeclaration::VertexElementList& elements = mVertexData->vertexDeclaration->getElements();
    for (const VertexElement& e : elements)
    {
        attribs.push_back(getGLSemanticType(e.getSemantic()));
        attribs.push_back(VertexElement::getTypeCount(e.getType()));
        attribs.push_back(e.getIndex());
    }
    // Requires GL_NV_transform_feedback.
    glTransformFeedbackAttribsNV(static_cast<GLsizei>(elements.size()), attribs.data(), GL_INTERLEAVED_ATTRIBS_NV);
}

void GLRenderToVertexBuffer::bindVerticesOutput(Pass* pass)
{
    GpuProgram* program = 0;
    if (pass->hasVertexProgram())
        program = pass->getVertexProgram().get();
    else if (pass->hasGeometryProgram())
        program = pass->getGeometryProgram().get();

    // Only the program's language decides the branch. bindVaryingsOutput() ignores its argument
    // and works on the active link program, which covers all the GLSL stages together.
    if (program && program->getLanguage() == "glsl")
        bindVaryingsOutput(program);
    else if (mCapturePath == CAPTURE_NV)
        bindAttributesOutputNV();
    else
        // Core transform feedback records named shader outputs only.
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    String("Render to vertex buffer through GL 3.0 transform feedback needs a GLSL vertex or "
                           "geometry program; this pass has ") +
                        (program ? "an assembly program (" + program->getSyntaxCode() + ")" : "no program") +
                        ", whose outputs only GL_NV_transform_feedback can record",
                    "VeskGLRenderToVertexBuffer::bindVerticesOutput");

    raiseGLErrors("GLRenderToVertexBuffer::bindVerticesOutput", kErrorSource);
}

void GLRenderToVertexBuffer::bindVaryingsOutput(GpuProgram*)
{
    const VertexDeclaration::VertexElementList& elements = mVertexData->vertexDeclaration->getElements();
    StringVector names;
    for (const VertexElement& e : elements)
        names.push_back(getSemanticVaryingName(e.getSemantic(), e.getIndex()));

    // The pass set up the stages; their link program is the one that runs.
    GLSLLinkProgramManager* links = GLSLLinkProgramManager::getSingletonPtr();
    GLSLLinkProgram* linkProgram = links ? links->getActiveLinkProgram() : 0;
    if (!linkProgram || !linkProgram->isLinked())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "No linked GLSL program to record the outputs of",
                    "VeskGLRenderToVertexBuffer::bindVerticesOutput");
    // Still used after the relink further down, so this relies on activate() linking the same
    // program object again and not replacing it.
    const GLhandleARB handle = linkProgram->getGLHandle();

    if (mCapturePath == CAPTURE_NV)
    {
        // Requires GL_NV_transform_feedback: outputs by their location in the linked program.
        std::vector<GLint> locations;
        for (const String& name : names)
        {
            const GLint location = glGetVaryingLocationNV(handle, name.c_str());
            // A negative location means the linked program has no such active output, for instance
            // because the shader never writes it.
            if (location < 0)
                VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                            "GLSL link program does not output " + name + " so it cannot fill the requested vertex buffer",
                            "VeskGLRenderToVertexBuffer::bindVerticesOutput");
            locations.push_back(location);
        }
        glTransformFeedbackVaryingsNV(handle, static_cast<GLsizei>(locations.size()), locations.data(),
                                      GL_INTERLEAVED_ATTRIBS_NV);
        // The NV call takes effect on the program as linked, so neither the relink nor the layout
        // check below applies to this path.
        return;
    }

    // Requires GL 3.0 or GL_EXT_transform_feedback: the outputs are named before linking, so
    // the program links again when they change (once; later updates find them in place).
    if (linkProgram->getTransformFeedbackVaryings() != names)
    {
        // Has to be a copy, because the next line replaces the list it is taken from.
        const StringVector previous = linkProgram->getTransformFeedbackVaryings();
        linkProgram->setTransformFeedbackVaryings(names, GL_INTERLEAVED_ATTRIBS);
        try
        {
            // A program that cannot link with the new names shows up here as an exception. The
            // commonest cause is a name the shaders do not output.
            linkProgram->activate();
        }
        catch (const Exception& e)
        {
            // The program goes back to what it recorded before, so that it still draws.
            linkProgram->setTransformFeedbackVaryings(previous, GL_INTERLEAVED_ATTRIBS);
            try
            {
                // A second failure is swallowed so that the first exception, still held in e, is
                // the one reported.
                linkProgram->activate();
            }
            catch (const Exception&)
            {
            }
            String missing;
            // Looks for the requested names in the link error's text. The first one found, in
            // declaration order, is reported as missing; if none appears, the whole text is passed
            // on instead.
            for (const String& name : names)
                if (e.getDescription().find(name) != String::npos)
                {
                    missing = name;
                    break;
                }
            if (!missing.empty())
                VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                            "GLSL link program does not output " + missing +
                                " so it cannot fill the requested vertex buffer",
                            "VeskGLRenderToVertexBuffer::bindVerticesOutput");
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                        "GLSL link program cannot record its outputs into the requested vertex buffer: " +
                            e.getDescription(),
                        "VeskGLRenderToVertexBuffer::bindVerticesOutput");
        }
    }

    // GL records each output whole, as floats: the declaration must say the same, or the
    // vertices would not be where it says.
    size_t i = 0;
    // Index i addresses both GL's list and names. They line up because names was filled by walking
    // the same elements in the same order.
    for (const VertexElement& e : elements)
    {
        GLchar name[128] = {0};
        GLsizei length = 0, size = 0;
        GLenum type = 0;
        // Only size and type are used afterwards; the messages take their name from names[i].
        glGetTransformFeedbackVarying(handle, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        unsigned int components = 0;
        switch (type)
        {
        case GL_FLOAT: components = 1; break;
        case GL_FLOAT_VEC2: components = 2; break;
        case GL_FLOAT_VEC3: components = 3; break;
        case GL_FLOAT_VEC4: components = 4; break;
        // Any other type leaves components at 0, which matches no float element's count, so it is
        // refused below.
        default: break;
        }
        const VertexElementType et = e.getType();
        const bool floats = et == VET_FLOAT1 || et == VET_FLOAT2 || et == VET_FLOAT3 || et == VET_FLOAT4;
        const unsigned int declared = VertexElement::getTypeCount(et);
        // gl_TexCoord[0] is one vec4, so 4 * 1 = 4: a VET_FLOAT4 element passes, while VET_FLOAT2
        // raises with 4 floats against 2. A packed colour fails on floats whatever its count.
        if (!floats || components * static_cast<unsigned int>(size) != declared)
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                        "GLSL link program records " + names[i] + " as " +
                            StringConverter::toString(components * static_cast<unsigned int>(size)) +
                            " floats, but the vertex declaration has " +
                            StringConverter::toString(declared) + (floats ? " floats" : " packed components") +
                            " there",
                        "VeskGLRenderToVertexBuffer::bindVerticesOutput");
        ++i;
    }
}

void GLRenderToVertexBuffer::update(SceneManager* sceneMgr)
{
    // Refused before any state changes: nothing to draw with, or nothing to draw.
    if (!mMaterial)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "No material to render with", "GLRenderToVertexBuffer::update");
    if (!sceneMgr)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No scene manager to set the pass", "GLRenderToVertexBuffer::update");
    const GLenum primitive = getR2VBPrimitiveType(mOperationType);
    if (mVertexData->vertexDeclaration->getElementCount() == 0)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "The output vertex declaration has no elements",
                    "GLRenderToVertexBuffer::update");

    // Reports errors left over from earlier GL calls, so that the raising check at the end is not
    // set off by them.
    logGLErrors("start of GLRenderToVertexBuffer::update");

    // With 32-byte vertices and a maximum of 1000, this is 32000 bytes. A changed declaration or
    // maximum shows up as a different size.
    const size_t bufSize = mVertexData->vertexDeclaration->getVertexSize(0) * mMaxVertexCount;
    // On the first update buffer 0 is null, which forces a start from the source. A size change
    // does the same, since the old result no longer has the expected size.
    if (!mVertexBuffers[0] || mVertexBuffers[0]->getSizeInBytes() != bufSize)
        mResetRequested = true;

    const bool fromSource = mResetRequested || mResetsEveryUpdate;
    if (fromSource && !mSourceRenderable)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "No source renderable to start from",
                    "GLRenderToVertexBuffer::update");

    Technique* technique = mMaterial->getBestTechnique(0, 0);
    if (!technique || technique->getNumPasses() == 0)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Material " + mMaterial->getName() + " has no supported technique with a pass",
                    "GLRenderToVertexBuffer::update");
    Pass* pass = technique->getPass(0);
    // Comes before bindVerticesOutput(), which looks up the link program that this call made
    // active.
    sceneMgr->_setPass(pass, false, true);
    logGLErrors("");

    bindVerticesOutput(pass);

    RenderOperation renderOp;
    size_t targetBufferIndex;
    if (fromSource)
    {
        mSourceRenderable->getRenderOperation(renderOp);
        targetBufferIndex = 0;
    }
    else
    {
        getRenderOperation(renderOp);
        // Front 0 writes buffer 1, front 1 writes buffer 0. A front of -1 cannot get here: buffer
        // 0 is then either null or the target of a failed update, and both leave a reset pending.
        targetBufferIndex = 1 - mFrontBufferIndex;
    }

    // Buffer 1 is first allocated here, on the first update that feeds a result back.
    if (!mVertexBuffers[targetBufferIndex] || mVertexBuffers[targetBufferIndex]->getSizeInBytes() != bufSize)
        reallocateBuffer(targetBufferIndex);

    // The cast holds only while the buffer manager hands out GLHardwareVertexBuffer objects.
    const GLuint bufferName =
        static_cast<GLHardwareVertexBuffer*>(mVertexBuffers[targetBufferIndex].get())->getGLBufferName();
    if (mCapturePath == CAPTURE_NV)
        glBindBufferOffsetNV(GL_TRANSFORM_FEEDBACK_BUFFER_NV, 0, bufferName, 0); // Requires GL_NV_transform_feedback.
    else
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, bufferName); // Requires GL 3.0 or GL_EXT_transform_feedback.

    {
        // The target must be bound before this begins feedback. Binding point 0 is enough, as the
        // outputs are interleaved in one buffer.
        CaptureScope capture(mCapturePath, primitive, mPrimitivesQuery);

        RenderSystem* targetRenderSystem = Root::getSingleton().getRenderSystem();
        // With identity matrices the recorded positions stay in the source's own space. A camera
        // transform would otherwise be baked in, and applied again on each update that feeds the
        // result back.
        targetRenderSystem->_setWorldMatrix(Matrix4::IDENTITY);
        targetRenderSystem->_setViewMatrix(Matrix4::IDENTITY);
        targetRenderSystem->_setProjectionMatrix(Matrix4::IDENTITY);
        if (pass->hasVertexProgram())
            targetRenderSystem->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, pass->getVertexProgramParameters(), 0xFFFF);
        if (pass->hasGeometryProgram())
            targetRenderSystem->bindGpuProgramParameters(GPT_GEOMETRY_PROGRAM, pass->getGeometryProgramParameters(),
                                                         0xFFFF);
        targetRenderSystem->_render(renderOp);

        capture.end();
    }

    GLuint primitivesWritten = 0;
    // Waits until the GPU has finished the count, so each update synchronises with the driver.
    glGetQueryObjectuiv(mPrimitivesQuery, GL_QUERY_RESULT, &primitivesWritten);
    // 120 triangles written give 360 vertices. The query counts only primitives that fitted in the
    // buffer, so the result stays within its capacity.
    mVertexData->vertexCount = primitivesWritten * getVertexCountPerPrimitive(mOperationType);

    // Throws before the binding, the front index and the reset request change, so a failed update
    // does not publish its target as the new front buffer.
    raiseGLErrors("GLRenderToVertexBuffer::update", kErrorSource);

    // The output names the written buffer whenever it is another object than the one bound:
    // another index, or the same index reallocated after a size change.
    VertexBufferBinding* binding = mVertexData->vertexBufferBinding;
    if (static_cast<int>(targetBufferIndex) != mFrontBufferIndex || !binding->isBufferBound(0) ||
        binding->getBuffer(0) != mVertexBuffers[targetBufferIndex])
    {
        binding->unsetAllBindings();
        binding->setBinding(0, mVertexBuffers[targetBufferIndex]);
        mFrontBufferIndex = static_cast<int>(targetBufferIndex);
    }

    // Reached only on success; a requested reset survives an update that threw.
    mResetRequested = false;
}

}
