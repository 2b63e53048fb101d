/*
 * Sets the starting state for rendering into a vertex buffer; the VertexData is created and
 * deleted with the object.
 */
#include "VeskRenderToVertexBuffer.h"

namespace Vesk {

RenderToVertexBuffer::RenderToVertexBuffer()
    : mOperationType(RenderOperation::OT_TRIANGLE_LIST), mResetsEveryUpdate(false), mResetRequested(true),
      mSourceRenderable(0), mVertexData(new VertexData()), mMaxVertexCount(1000)
{
}

RenderToVertexBuffer::~RenderToVertexBuffer() { delete mVertexData; }

}
