#include "core/VeskGLRenderSystem.h"

#include "VeskException.h"
#include "buffers/VeskGLDefaultHardwareBufferManager.h"
#include "programs/VeskGLGpuProgram.h"
#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "buffers/VeskGLHardwareIndexBuffer.h"
#include "buffers/VeskGLHardwareVertexBuffer.h"
#include "state/VeskGLStateCache.h"
#include "VeskRenderTarget.h"
#include "VeskViewport.h"

#include <algorithm>

namespace Vesk {

void GLRenderSystem::_beginFrame()
{
    if (!mActiveViewport)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot begin frame - no viewport selected.",
                    "GLRenderSystem::_beginFrame");
    mStateCache->setEnabled(GLStateCache::CAP_SCISSOR_TEST, true);
}

void GLRenderSystem::_endFrame()
{
    mStateCache->setEnabled(GLStateCache::CAP_SCISSOR_TEST, false);
    // The next frame starts from the fixed pipeline for vertices and fragments; a geometry
    // program is left to whoever bound it.
    unbindGpuProgram(GPT_VERTEX_PROGRAM);
    unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
}

void GLRenderSystem::_setViewport(Viewport* vp)
{
    if (vp != mActiveViewport || vp->_isUpdated())
    {
        RenderTarget* target = vp->getTarget();
        _setRenderTarget(target);
        mActiveViewport = vp;

        GLsizei x = vp->getActualLeft();
        GLsizei y = vp->getActualTop();
        GLsizei w = vp->getActualWidth();
        GLsizei h = vp->getActualHeight();
        // Windows have GL's origin at the bottom left; render textures are stored flipped.
        if (!target->requiresTextureFlipping())
            y = static_cast<GLsizei>(target->getHeight()) - h - y;
        mStateCache->viewport(x, y, w, h);
        mStateCache->scissor(x, y, w, h);
        vp->_clearUpdatedFlag();
    }
}

void GLRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom)
{
    bool flip = mActiveRenderTarget->requiresTextureFlipping();
    GLsizei targetHeight = static_cast<GLsizei>(mActiveRenderTarget->getHeight());
    if (enabled)
    {
        mStateCache->setEnabled(GLStateCache::CAP_SCISSOR_TEST, true);
        GLint y = flip ? static_cast<GLint>(top) : targetHeight - static_cast<GLint>(bottom);
        mStateCache->scissor(static_cast<GLint>(left), y, static_cast<GLsizei>(right - left),
                             static_cast<GLsizei>(bottom - top));
    }
    else
    {
        mStateCache->setEnabled(GLStateCache::CAP_SCISSOR_TEST, false);
        Viewport* vp = mActiveViewport;
        GLint y = flip ? vp->getActualTop()
                       : targetHeight - vp->getActualHeight() - vp->getActualTop();
        mStateCache->scissor(vp->getActualLeft(), y, vp->getActualWidth(), vp->getActualHeight());
    }
}

void GLRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                      unsigned short stencil)
{
    GLStateCache& cache = *mStateCache;
    // The clear writes every channel, all depth and all stencil bits, whatever the masks
    // the host set; they are put back afterwards (sent only where they differ).
    GLbitfield flags = 0;
    if (buffers & FBT_COLOUR)
    {
        flags |= GL_COLOR_BUFFER_BIT;
        cache.colorMask(true, true, true, true);
        cache.clearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH)
    {
        flags |= GL_DEPTH_BUFFER_BIT;
        cache.depthMask(true);
        cache.clearDepth(depth);
    }
    if (buffers & FBT_STENCIL)
    {
        flags |= GL_STENCIL_BUFFER_BIT;
        cache.stencilMask(0xFFFFFFFF);
        cache.clearStencil(stencil);
    }

    // The clear covers exactly the viewport, whatever the scissor box was. Both boxes come
    // from the state record (GL is asked only when they are unknown).
    const bool scissorTestEnabled = cache.isEnabled(GLStateCache::CAP_SCISSOR_TEST);
    cache.setEnabled(GLStateCache::CAP_SCISSOR_TEST, true);
    const std::array<GLint, 4> viewport = cache.getViewport();
    const std::array<GLint, 4> scissor = cache.getScissor();
    cache.scissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClear(flags);
    cache.scissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    cache.setEnabled(GLStateCache::CAP_SCISSOR_TEST, scissorTestEnabled);

    if (buffers & FBT_DEPTH)
        cache.depthMask(mDepthWrite);
    if (buffers & FBT_COLOUR)
        cache.colorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_STENCIL)
        cache.stencilMask(mStencilMask);
}

// ---- the draw path: _render and its steps, all inline here ----------------------------

namespace {

/// The GL primitive of an operation; with a geometry program that reads adjacency, the
/// adjacency form where GL has one (GL 3.2 / GL_EXT_geometry_shader4).
inline GLint glPrimitiveType(RenderOperation::OperationType type, bool adjacency)
{
    switch (type)
    {
    case RenderOperation::OT_POINT_LIST: return GL_POINTS;
    case RenderOperation::OT_LINE_LIST: return adjacency ? GL_LINES_ADJACENCY_EXT : GL_LINES;
    case RenderOperation::OT_LINE_STRIP: return adjacency ? GL_LINE_STRIP_ADJACENCY_EXT : GL_LINE_STRIP;
    case RenderOperation::OT_TRIANGLE_STRIP:
        return adjacency ? GL_TRIANGLE_STRIP_ADJACENCY_EXT : GL_TRIANGLE_STRIP;
    case RenderOperation::OT_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    default: return adjacency ? GL_TRIANGLES_ADJACENCY_EXT : GL_TRIANGLES;
    }
}

}

inline const unsigned char* GLRenderSystem::bindVertexSource(GLStateCache& cache,
                                                             const HardwareVertexBuffer& vertexBuffer, bool vbo)
{
    // With buffer objects, pointers are offsets into the buffer bound to GL_ARRAY_BUFFER.
    if (vbo)
    {
        cache.bindBuffer(GL_ARRAY_BUFFER_ARB, static_cast<const GLHardwareVertexBuffer&>(vertexBuffer).getGLBufferName());
        return 0;
    }
    return static_cast<const unsigned char*>(
        static_cast<const GLDefaultHardwareVertexBuffer&>(vertexBuffer).getDataPointer(0));
}

inline bool GLRenderSystem::geometryProgramReadsAdjacency() const
{
    return mProgramBound[GPT_GEOMETRY_PROGRAM] && mBoundPrograms[GPT_GEOMETRY_PROGRAM] &&
           mBoundPrograms[GPT_GEOMETRY_PROGRAM]->isAdjacencyInfoRequired();
}

inline const void* GLRenderSystem::bindIndexBuffer(GLStateCache& cache, const IndexData& indexData, bool vbo,
                                                   GLenum& indexType)
{
    const HardwareIndexBufferSharedPtr& ib = indexData.indexBuffer;
    const size_t offset = indexData.indexStart * ib->getIndexSize();
    const void* indices;
    if (vbo)
    {
        cache.bindBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB,
                         static_cast<const GLHardwareIndexBuffer*>(ib.get())->getGLBufferName());
        indices = reinterpret_cast<const void*>(offset);
    }
    else
    {
        indices = static_cast<const GLDefaultHardwareIndexBuffer*>(ib.get())->getDataPointer(offset);
    }
    indexType = ib->getType() == HardwareIndexBuffer::IT_16BIT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    return indices;
}

inline void GLRenderSystem::drawPassIterations(const RenderOperation& op, GLint primType, bool indexed,
                                               GLenum indexType, const void* indices)
{
    do
    {
        // Later iterations of a pass may push their depth further.
        if (mDerivedDepthBias && mCurrentPassIterationNum > 0)
            _setDepthBias(mDerivedDepthBiasBase + mDerivedDepthBiasMultiplier * mCurrentPassIterationNum,
                          mDerivedDepthBiasSlopeScale);
        if (indexed)
            glDrawElements(primType, static_cast<GLsizei>(op.indexData->indexCount), indexType, indices);
        else
            glDrawArrays(primType, 0, static_cast<GLsizei>(op.vertexData->vertexCount));
    } while (updatePassIterationRenderState());
}

inline void GLRenderSystem::releaseArraysAfterDraw(GLStateCache& cache, bool multitexturing, bool secondaryColour,
                                                   bool colourArray, bool secondaryColourArray)
{
    // Nothing this draw enabled stays enabled; arrays already off are not touched.
    cache.disableClientArrays();
    if (multitexturing)
        cache.clientActiveTexture(0);
    cache.forgetCurrentColours(colourArray, secondaryColourArray);
    cache.color(1, 1, 1, 1);
    if (secondaryColour)
        cache.secondaryColor(0.0f, 0.0f, 0.0f);
}

void GLRenderSystem::_render(const RenderOperation& op)
{
    RenderSystem::_render(op);
    GLStateCache& cache = *mStateCache;

    // The GLSL shaders bound last are linked and in use before their attributes are asked for.
    if (mGLSLLinkProgramManager)
        mGLSLLinkProgramManager->_prepareForDraw();

    const bool multitexturing = mCurrentCapabilities && mCurrentCapabilities->getNumTextureUnits() > 1;
    const bool vbo = mCurrentCapabilities && mCurrentCapabilities->hasCapability(CAP_VBO);
    const bool secondaryColour = GLEW_EXT_secondary_color != 0;

    // A draw that reads colours from an array leaves that current colour undefined.
    bool colourArray = false, secondaryColourArray = false;
    // The arrays this draw reads, each pointed at its data, then enabled together. The loop
    // stays in the draw itself: the path every draw takes through it is one stretch of code.
    uint64 arrays = 0;
    const VertexBufferBinding* binding = op.vertexData->vertexBufferBinding;
    const size_t vertexStart = op.vertexData->vertexStart;
    // Elements of one source usually follow each other: look its buffer up once.
    unsigned short lastSource = 0xFFFF;
    const HardwareVertexBuffer* vertexBuffer = 0;
    GLsizei stride = 0;
    const unsigned char* base = 0;
    for (const VertexElement& elem : op.vertexData->vertexDeclaration->getElements())
    {
        if (elem.getSource() != lastSource)
        {
            lastSource = elem.getSource();
            vertexBuffer = binding->findBuffer(lastSource);
            if (!vertexBuffer)
                continue;
            stride = static_cast<GLsizei>(vertexBuffer->getVertexSize());
            base = bindVertexSource(cache, *vertexBuffer, vbo) + vertexStart * static_cast<size_t>(stride);
        }
        if (!vertexBuffer)
            continue;
        const void* pointer = base + elem.getOffset();

        const VertexElementSemantic sem = elem.getSemantic();
        const VertexElementType type = elem.getType();
        const GLenum glType = GLHardwareBufferManagerBase::getGLType(type);
        const GLint typeCount = VertexElement::getTypeCount(type);

        // Generic attributes go to the vertex program's indices. The slot is read where it is
        // asked, not held across the loop: the record's calls in it need the registers.
        if (mBoundPrograms[GPT_VERTEX_PROGRAM] && mBoundPrograms[GPT_VERTEX_PROGRAM]->isAttributeValid(sem, elem.getIndex()))
        {
            const unsigned array =
                GLStateCache::ARRAY_ATTRIB0 + mBoundPrograms[GPT_VERTEX_PROGRAM]->getAttributeIndex(sem, elem.getIndex());
            const bool colour = type == VET_COLOUR || type == VET_COLOUR_ARGB || type == VET_COLOUR_ABGR;
            cache.arrayPointer(array, colour ? 4 : typeCount, glType, colour, stride, pointer);
            if (array < GLStateCache::ARRAY_COUNT)
                arrays |= uint64(1) << array;
            continue;
        }

        switch (sem)
        {
        case VES_POSITION:
            cache.arrayPointer(GLStateCache::ARRAY_VERTEX, typeCount, glType, false, stride, pointer);
            arrays |= uint64(1) << GLStateCache::ARRAY_VERTEX;
            break;
        case VES_NORMAL:
            cache.arrayPointer(GLStateCache::ARRAY_NORMAL, 3, glType, false, stride, pointer);
            arrays |= uint64(1) << GLStateCache::ARRAY_NORMAL;
            break;
        case VES_DIFFUSE:
            cache.arrayPointer(GLStateCache::ARRAY_COLOR, 4, glType, false, stride, pointer);
            arrays |= uint64(1) << GLStateCache::ARRAY_COLOR;
            colourArray = true;
            break;
        case VES_SPECULAR:
            if (secondaryColour)
            {
                cache.arrayPointer(GLStateCache::ARRAY_SECONDARY_COLOR, 4, glType, false, stride, pointer);
                arrays |= uint64(1) << GLStateCache::ARRAY_SECONDARY_COLOR;
                secondaryColourArray = true;
            }
            break;
        case VES_TEXTURE_COORDINATES:
            if (mBoundPrograms[GPT_VERTEX_PROGRAM])
            {
                // A vertex program reads set n from unit n.
                const size_t set = elem.getIndex();
                if (set >= static_cast<size_t>(kMaxTextureUnits))
                    break;
                const unsigned array = static_cast<unsigned>(GLStateCache::ARRAY_TEXCOORD0 + set);
                cache.arrayPointer(array, typeCount, glType, false, stride, pointer);
                arrays |= uint64(1) << array;
            }
            else
            {
                // One set may feed several fixed-function units. Without multitexturing only
                // unit 0 exists, and the client unit is never switched.
                for (size_t i = 0; i < mDisabledTexUnitsFrom && i < static_cast<size_t>(kMaxTextureUnits); ++i)
                {
                    if (mTextureCoordIndex[i] != elem.getIndex() || i >= mFixedFunctionTextureUnits)
                        continue;
                    if (!multitexturing && i > 0)
                        break;
                    const unsigned array = static_cast<unsigned>(GLStateCache::ARRAY_TEXCOORD0 + i);
                    cache.arrayPointer(array, typeCount, glType, false, stride, pointer);
                    arrays |= uint64(1) << array;
                }
            }
            break;
        default:
            break;
        }
    }
    cache.enableClientArrays(arrays);
    // The client unit goes back to 0 after the draw (it does not take part in it).

    const GLint primType = glPrimitiveType(op.operationType, geometryProgramReadsAdjacency());
    const bool indexed = op.useIndexes && op.indexData;
    GLenum indexType = GL_UNSIGNED_SHORT;
    const void* indices = indexed ? bindIndexBuffer(cache, *op.indexData, vbo, indexType) : 0;
    drawPassIterations(op, primType, indexed, indexType, indices);
    releaseArraysAfterDraw(cache, multitexturing, secondaryColour, colourArray, secondaryColourArray);
}

}
