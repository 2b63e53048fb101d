#ifndef VESK_BENCH_QUAD_H
#define VESK_BENCH_QUAD_H

// An indexed quad over clip space in engine buffers: the draw the program benchmarks put
// after each batch so that both paths draw the same.

#include "VeskHardwareBufferManager.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <GL/gl.h>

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

/// Draws a frame of each path into the cleared target and compares the pixel at the
/// origin, so a benchmark only counts paths that draw the same picture.
template <typename EngineFrame, typename RawFrame>
bool sameFirstPixel(EngineFrame engineFrame, RawFrame rawFrame)
{
    unsigned char a[4], b[4];
    glClear(GL_COLOR_BUFFER_BIT);
    engineFrame();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a);
    glClear(GL_COLOR_BUFFER_BIT);
    rawFrame();
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, b);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}

#endif
