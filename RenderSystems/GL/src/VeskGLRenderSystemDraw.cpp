/*
 * Turns frames, viewports, clears and render operations into immediate OpenGL calls. _setViewport
 * has to run before _beginFrame, which throws without an active viewport and otherwise turns on
 * the scissor test that confines drawing to the box _setViewport chose. Between _beginFrame and
 * _endFrame, _render points GL at the operation's vertex and index data, draws once per pass
 * iteration and then disables the arrays again, since GL keeps such state from one draw to the
 * next. clearFrameBuffer likewise overrides write masks and scissor state for the clear and then
 * puts them back.
 */
#include "VeskGLRenderSystem.h"

#include "VeskException.h"
#include "VeskGLDefaultHardwareBufferManager.h"
#include "VeskGLGpuProgram.h"
#include "VeskGLSLLinkProgramManager.h"
#include "VeskGLHardwareIndexBuffer.h"
#include "VeskGLHardwareVertexBuffer.h"
#include "VeskRenderTarget.h"
#include "VeskViewport.h"

namespace Vesk {

// Enables the test but sets no box: the box in force is the one last given by _setViewport or
// setScissorTest.
void GLRenderSystem::_beginFrame()
{
    // Checked before GL is touched, so a failed call leaves the scissor test as it was.
    if (!mActiveViewport)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot begin frame - no viewport selected.",
                    "GLRenderSystem::_beginFrame");
    glEnable(GL_SCISSOR_TEST);
}

// Counterpart of _beginFrame. Unbinding also drops the stage's active parameters, so programs and
// parameters both have to be bound again in the next frame.
void GLRenderSystem::_endFrame()
{
    glDisable(GL_SCISSOR_TEST);
    // The next frame starts from the fixed pipeline for vertices and fragments; a geometry
    // program is left to whoever bound it.
    unbindGpuProgram(GPT_VERTEX_PROGRAM);
    unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
}

// Makes vp current and sends its rectangle to GL. vp must not be null, as it is dereferenced even
// when it equals the active viewport.
void GLRenderSystem::_setViewport(Viewport* vp)
{
    // Repeated calls with an unchanged viewport cost nothing; a moved or resized one carries the
    // updated flag and goes through again.
    if (vp != mActiveViewport || vp->_isUpdated())
    {
        RenderTarget* target = vp->getTarget();
        _setRenderTarget(target);
        mActiveViewport = vp;

        // The viewport counts y from the top. In a 600 high window, top 50 and height 200 become y
        // = 600 - 200 - 50 = 350, the distance from the bottom edge up to the rectangle's lower
        // edge.
        GLsizei x = vp->getActualLeft();
        GLsizei y = vp->getActualTop();
        GLsizei w = vp->getActualWidth();
        GLsizei h = vp->getActualHeight();
        // Windows have GL's origin at the bottom left; render textures are stored flipped.
        if (!target->requiresTextureFlipping())
            y = static_cast<GLsizei>(target->getHeight()) - h - y;
        glViewport(x, y, w, h);
        // The scissor box follows the viewport because glViewport alone does not limit what
        // glClear touches.
        glScissor(x, y, w, h);
        // Cleared last, once GL holds the new rectangle; from here the same viewport is skipped
        // until it changes again.
        vp->_clearUpdatedFlag();
    }
}

// Edges are in pixels from the target's top left, with right and bottom exclusive. They are
// unsigned, so right must not be less than left, nor bottom less than top, or the subtraction
// wraps.
void GLRenderSystem::setScissorTest(bool enabled, size_t left, size_t top, size_t right, size_t bottom)
{
    bool flip = mActiveRenderTarget->requiresTextureFlipping();
    GLsizei targetHeight = static_cast<GLsizei>(mActiveRenderTarget->getHeight());
    if (enabled)
    {
        glEnable(GL_SCISSOR_TEST);
        // GL wants the lower edge. With a target height of 600, top 50 and bottom 250 give y = 600
        // - 250 = 350 and a height of 200, matching the flip in _setViewport.
        GLint y = flip ? static_cast<GLint>(top) : targetHeight - static_cast<GLint>(bottom);
        glScissor(static_cast<GLint>(left), y, static_cast<GLsizei>(right - left),
                  static_cast<GLsizei>(bottom - top));
    }
    else
    {
        // GL remembers the box while the test is off. Restoring the viewport's rectangle here
        // means that the next _beginFrame, which only enables the test, does not bring back an old
        // custom box. This branch needs an active viewport.
        glDisable(GL_SCISSOR_TEST);
        Viewport* vp = mActiveViewport;
        GLint y = flip ? vp->getActualTop()
                       : targetHeight - vp->getActualHeight() - vp->getActualTop();
        glScissor(vp->getActualLeft(), y, vp->getActualWidth(), vp->getActualHeight());
    }
}

// Clears the buffers named in the FBT_ bits within the current viewport. glClear obeys the write
// masks and the scissor box, so each is opened or adjusted first and restored afterwards.
void GLRenderSystem::clearFrameBuffer(unsigned int buffers, const ColourValue& colour, Real depth,
                                      unsigned short stencil)
{
    // True when at least one channel is write-protected; the colour mask is then lifted for the
    // clear and put back at the end.
    bool colourMask = !mColourWrite[0] || !mColourWrite[1] || !mColourWrite[2] || !mColourWrite[3];

    GLbitfield flags = 0;
    if (buffers & FBT_COLOUR)
    {
        flags |= GL_COLOR_BUFFER_BIT;
        if (colourMask)
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(colour.r, colour.g, colour.b, colour.a);
    }
    if (buffers & FBT_DEPTH)
    {
        flags |= GL_DEPTH_BUFFER_BIT;
        if (!mDepthWrite)
            glDepthMask(GL_TRUE);
        glClearDepth(depth);
    }
    if (buffers & FBT_STENCIL)
    {
        flags |= GL_STENCIL_BUFFER_BIT;
        // A stencil mask with zero bits would leave those bits of the old stencil values in place.
        glStencilMask(0xFFFFFFFF);
        glClearStencil(stencil);
    }

    // The clear covers exactly the viewport, whatever the scissor box was.
    GLboolean scissorTestEnabled = glIsEnabled(GL_SCISSOR_TEST);
    if (!scissorTestEnabled)
        glEnable(GL_SCISSOR_TEST);

    // Read back from GL rather than from mActiveViewport, so the values are already in GL's
    // bottom-left coordinates and need no flip.
    GLint viewport[4], scissor[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    bool scissorBoxDifference = viewport[0] != scissor[0] || viewport[1] != scissor[1] ||
                                viewport[2] != scissor[2] || viewport[3] != scissor[3];
    if (scissorBoxDifference)
        glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    // One call for all requested buffers, which lets the driver clear depth and stencil together.
    glClear(flags);
    if (scissorBoxDifference)
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);

    if (!scissorTestEnabled)
        glDisable(GL_SCISSOR_TEST);

    // The restores test the same conditions as the overrides above, so a mask that was not touched
    // is not set again.
    if (!mDepthWrite && (buffers & FBT_DEPTH))
        glDepthMask(GL_FALSE);
    if (colourMask && (buffers & FBT_COLOUR))
        glColorMask(mColourWrite[0], mColourWrite[1], mColourWrite[2], mColourWrite[3]);
    if (buffers & FBT_STENCIL)
        glStencilMask(mStencilMask);
}

// Draws one operation in four steps: point GL at the vertex elements, choose the primitive type,
// locate the indices, then draw once per pass iteration. Everything enabled on the way is tracked
// or known by name so that it can be disabled at the end.
void GLRenderSystem::_render(const RenderOperation& op)
{
    RenderSystem::_render(op);

    // The GLSL shaders bound last are linked and in use before their attributes are asked for.
    if (GLSLLinkProgramManager* glsl = GLSLLinkProgramManager::getSingletonPtr())
        glsl->_prepareForDraw();

    const bool multitexturing = mCurrentCapabilities && mCurrentCapabilities->getNumTextureUnits() > 1;
    // Also decides which buffer classes the static_casts below assume, so the buffers must have
    // been created to match this capability. Without capabilities the draw falls back to client
    // memory and a single texture unit.
    const bool vbo = mCurrentCapabilities && mCurrentCapabilities->hasCapability(CAP_VBO);
    const bool secondaryColour = GLEW_EXT_secondary_color != 0;
    // Generic attributes this draw enables, to disable afterwards (at most one per element).
    GLuint attribsBound[32];
    size_t numAttribsBound = 0;
    // Zero is GL's name for no buffer, so the first real buffer always gets bound.
    GLuint boundArrayBuffer = 0;

    const VertexBufferBinding* binding = op.vertexData->vertexBufferBinding;
    for (const VertexElement& elem : op.vertexData->vertexDeclaration->getElements())
    {
        // An element whose source has no buffer is skipped; its array stays disabled and GL
        // supplies the current value of that attribute instead.
        if (!binding->isBufferBound(elem.getSource()))
            continue;
        const HardwareVertexBufferSharedPtr& vertexBuffer = binding->getBuffer(elem.getSource());
        const GLsizei stride = static_cast<GLsizei>(vertexBuffer->getVertexSize());
        const unsigned char* pBufferData;
        if (vbo)
        {
            // Elements of one buffer share its binding: bind once per buffer, not per element.
            const GLuint name = static_cast<const GLHardwareVertexBuffer*>(vertexBuffer.get())->getGLBufferName();
            if (name != boundArrayBuffer)
            {
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
                boundArrayBuffer = name;
            }
            // With a buffer bound, GL takes the pointer argument as a byte offset into that
            // buffer, not as an address.
            pBufferData = reinterpret_cast<const unsigned char*>(elem.getOffset());
        }
        else
        {
            pBufferData = static_cast<const unsigned char*>(
                static_cast<const GLDefaultHardwareVertexBuffer*>(vertexBuffer.get())->getDataPointer(elem.getOffset()));
        }
        // The start vertex is folded into the pointer: start 100 at 32 bytes per vertex adds 3200
        // bytes. That is why glDrawArrays below begins at 0, and why indices count from
        // vertexStart.
        if (op.vertexData->vertexStart)
            pBufferData += op.vertexData->vertexStart * vertexBuffer->getVertexSize();

        const VertexElementSemantic sem = elem.getSemantic();
        const GLenum glType = GLHardwareBufferManagerBase::getGLType(elem.getType());
        const GLint typeCount = VertexElement::getTypeCount(elem.getType());

        // Attributes the vertex program declares go to generic slots; the rest fall through to the
        // conventional arrays in the switch.
        if (mCurrentVertexProgram && mCurrentVertexProgram->isAttributeValid(sem, elem.getIndex()))
        {
            GLuint attrib = mCurrentVertexProgram->getAttributeIndex(sem, elem.getIndex());
            const VertexElementType t = elem.getType();
            const bool colour = t == VET_COLOUR || t == VET_COLOUR_ARGB || t == VET_COLOUR_ABGR;
            // Colours are read as four normalised components, so an unsigned byte of 255 reaches
            // the shader as 1.0. Other types are passed on unscaled.
            glVertexAttribPointerARB(attrib, colour ? 4 : typeCount, glType, colour ? GL_TRUE : GL_FALSE, stride,
                                     pBufferData);
            glEnableVertexAttribArrayARB(attrib);
            if (numAttribsBound < sizeof(attribsBound) / sizeof(attribsBound[0]))
                attribsBound[numAttribsBound++] = attrib;
            continue;
        }

        switch (sem)
        {
        case VES_POSITION:
            glVertexPointer(typeCount, glType, stride, pBufferData);
            glEnableClientState(GL_VERTEX_ARRAY);
            break;
        case VES_NORMAL:
            glNormalPointer(glType, stride, pBufferData);
            glEnableClientState(GL_NORMAL_ARRAY);
            break;
        case VES_DIFFUSE:
            glColorPointer(4, glType, stride, pBufferData);
            glEnableClientState(GL_COLOR_ARRAY);
            break;
        case VES_SPECULAR:
            if (secondaryColour)
            {
                glSecondaryColorPointerEXT(4, glType, stride, pBufferData);
                glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            }
            break;
        case VES_TEXTURE_COORDINATES:
            if (mCurrentVertexProgram)
            {
                // A vertex program reads set n from unit n.
                glClientActiveTextureARB(GL_TEXTURE0 + elem.getIndex());
                glTexCoordPointer(typeCount, glType, stride, pBufferData);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            else
            {
                // One set may feed several fixed-function units.
                for (size_t i = 0; i < mDisabledTexUnitsFrom && i < static_cast<size_t>(kMaxTextureUnits); ++i)
                {
                    // Units whose chosen set, recorded by _setTextureCoordSet, is a different one
                    // are passed over. If units 0 and 2 both chose set 1, the element for set 1 is
                    // pointed at twice, once for each.
                    if (mTextureCoordIndex[i] != elem.getIndex() || i >= mFixedFunctionTextureUnits)
                        continue;
                    if (multitexturing)
                        glClientActiveTextureARB(static_cast<GLenum>(GL_TEXTURE0 + i));
                    glTexCoordPointer(typeCount, glType, stride, pBufferData);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            }
            break;
        default:
            break;
        }
    }

    if (multitexturing)
        glClientActiveTextureARB(GL_TEXTURE0);

    // Adjacency primitives carry extra neighbour vertices, so they are used only when the bound
    // geometry program asks for them. Points and fans have no such form and keep their plain type.
    const bool useAdjacency =
        mGeometryProgramBound && mCurrentGeometryProgram && mCurrentGeometryProgram->isAdjacencyInfoRequired();
    GLint primType;
    switch (op.operationType)
    {
    case RenderOperation::OT_POINT_LIST: primType = GL_POINTS; break;
    case RenderOperation::OT_LINE_LIST: primType = useAdjacency ? GL_LINES_ADJACENCY_EXT : GL_LINES; break;
    case RenderOperation::OT_LINE_STRIP:
        primType = useAdjacency ? GL_LINE_STRIP_ADJACENCY_EXT : GL_LINE_STRIP;
        break;
    case RenderOperation::OT_TRIANGLE_STRIP:
        primType = useAdjacency ? GL_TRIANGLE_STRIP_ADJACENCY_EXT : GL_TRIANGLE_STRIP;
        break;
    case RenderOperation::OT_TRIANGLE_FAN: primType = GL_TRIANGLE_FAN; break;
    default: primType = useAdjacency ? GL_TRIANGLES_ADJACENCY_EXT : GL_TRIANGLES; break;
    }

    const void* pIndexes = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    const bool indexed = op.useIndexes && op.indexData;
    if (indexed)
    {
        const HardwareIndexBufferSharedPtr& ib = op.indexData->indexBuffer;
        // A byte offset: indexStart 6 with 2-byte indices gives 12.
        const size_t offset = op.indexData->indexStart * ib->getIndexSize();
        if (vbo)
        {
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                            static_cast<const GLHardwareIndexBuffer*>(ib.get())->getGLBufferName());
            pIndexes = reinterpret_cast<const void*>(offset);
        }
        else
        {
            pIndexes = static_cast<const GLDefaultHardwareIndexBuffer*>(ib.get())->getDataPointer(offset);
        }
        indexType = ib->getType() == HardwareIndexBuffer::IT_16BIT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    }

    // The body runs at least once. The first iteration keeps the depth bias already set; later
    // ones compute their own, so base 1 and multiplier 2 give 1 + 2 * 3 = 7 at iteration 3.
    do
    {
        // Later iterations of a pass may push their depth further.
        if (mDerivedDepthBias && mCurrentPassIterationNum > 0)
            _setDepthBias(mDerivedDepthBiasBase + mDerivedDepthBiasMultiplier * mCurrentPassIterationNum,
                          mDerivedDepthBiasSlopeScale);
        if (indexed)
            glDrawElements(primType, static_cast<GLsizei>(op.indexData->indexCount), indexType, pIndexes);
        else
            glDrawArrays(primType, 0, static_cast<GLsizei>(op.vertexData->vertexCount));
    } while (updatePassIterationRenderState());

    // An array left enabled would be read by the next draw through a stale pointer, even if that
    // draw has no such element.
    glDisableClientState(GL_VERTEX_ARRAY);
    if (multitexturing)
    {
        for (ushort i = 0; i < mFixedFunctionTextureUnits; ++i)
        {
            glClientActiveTextureARB(GL_TEXTURE0 + i);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTextureARB(GL_TEXTURE0);
    }
    else
    {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (secondaryColour)
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (size_t i = 0; i < numAttribsBound; ++i)
        glDisableVertexAttribArrayARB(attribsBound[i]);
    // Drawing with a colour array leaves GL's current colour undefined. White primary and black
    // secondary are the neutral values, so a later draw without vertex colours is not tinted.
    glColor4f(1, 1, 1, 1);
    if (secondaryColour)
        glSecondaryColor3fEXT(0.0f, 0.0f, 0.0f);
}

}
