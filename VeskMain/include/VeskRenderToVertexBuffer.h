#ifndef VESK_RENDER_TO_VERTEX_BUFFER_H
#define VESK_RENDER_TO_VERTEX_BUFFER_H

#include "VeskMaterial.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <memory>

namespace Vesk {

class SceneManager;

/// Something that can be drawn: it hands out the operation that draws it.
class _VeskExport Renderable
{
public:
    virtual ~Renderable() {}
    virtual void getRenderOperation(RenderOperation& op) = 0;
};

/** Geometry generated on the GPU: a source renderable is drawn with the first pass of a
    material and the vertices that the vertex (or geometry) stage emits are kept in a
    vertex buffer, laid out as the declaration says. Later updates feed the previous
    output back through the same pass, until a reset starts again from the source.
    Made by the buffer manager (`createRenderToVertexBuffer`), where the device can. */
class _VeskExport RenderToVertexBuffer : public AllocatedObject
{
public:
    RenderToVertexBuffer();
    virtual ~RenderToVertexBuffer();

    RenderToVertexBuffer(const RenderToVertexBuffer&) = delete;
    RenderToVertexBuffer& operator=(const RenderToVertexBuffer&) = delete;

    /// The layout of the captured vertices (buffer source 0), in capture order.
    VertexDeclaration* getVertexDeclaration() { return mVertexData->vertexDeclaration; }

    /// The most vertices one update may write; the output buffers are this large.
    unsigned int getMaxVertexCount() const { return mMaxVertexCount; }
    void setMaxVertexCount(unsigned int maxVertexCount) { mMaxVertexCount = maxVertexCount; }

    /// The primitives written: point, line or triangle lists.
    RenderOperation::OperationType getOperationType() const { return mOperationType; }
    void setOperationType(RenderOperation::OperationType operationType) { mOperationType = operationType; }

    /// Whether every update starts from the source renderable.
    void setResetsEveryUpdate(bool resetsEveryUpdate) { mResetsEveryUpdate = resetsEveryUpdate; }
    bool getResetsEveryUpdate() const { return mResetsEveryUpdate; }
    /// Whether the next update starts from the source renderable.
    bool isResetRequested() const { return mResetRequested; }

    /// What the first update (and every reset) draws; not owned.
    void setSourceRenderable(Renderable* source) { mSourceRenderable = source; }
    Renderable* getSourceRenderable() const { return mSourceRenderable; }

    /// The material whose best technique's first pass transforms the vertices.
    void setRenderToBufferMaterial(const MaterialPtr& material) { mMaterial = material; }
    const MaterialPtr& getRenderToBufferMaterial() const { return mMaterial; }

    /// The operation that draws the captured vertices (no indexes).
    virtual void getRenderOperation(RenderOperation& op) = 0;
    /// Runs the pass once, through the scene manager, and captures what it emits.
    virtual void update(SceneManager* sceneMgr) = 0;
    /// The next update starts from the source renderable again.
    virtual void reset() { mResetRequested = true; }

protected:
    RenderOperation::OperationType mOperationType;
    bool mResetsEveryUpdate;
    bool mResetRequested;
    MaterialPtr mMaterial;
    Renderable* mSourceRenderable;
    VertexData* mVertexData;
    unsigned int mMaxVertexCount;
};

typedef std::shared_ptr<RenderToVertexBuffer> RenderToVertexBufferSharedPtr;

}

#endif
