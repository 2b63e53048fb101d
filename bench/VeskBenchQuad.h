#ifndef VESK_BENCH_QUAD_H
#define VESK_BENCH_QUAD_H

// An indexed quad over clip space in engine buffers: the draw the program benchmarks put
// after each batch so that both paths draw the same.

#include "VeskHardwareBufferManager.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

namespace VeskBench {

struct IndexedQuad
{
    Vesk::VertexData vertices;
    Vesk::IndexData indexes;
    Vesk::RenderOperation op;

    IndexedQuad()
    {
        using namespace Vesk;
        vertices.vertexDeclaration->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        const float corners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        const uint16 idx[6] = {0, 1, 2, 0, 2, 3};
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            12, 4, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, sizeof(corners), corners);
        vertices.vertexBufferBinding->setBinding(0, vb);
        vertices.vertexCount = 4;
        indexes.indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::IT_16BIT, 6, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        indexes.indexBuffer->writeData(0, sizeof(idx), idx);
        indexes.indexCount = 6;
        op.vertexData = &vertices;
        op.indexData = &indexes;
        op.useIndexes = true;
        op.operationType = RenderOperation::OT_TRIANGLE_LIST;
    }
};

}

#endif
