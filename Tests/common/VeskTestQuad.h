/*
 * Puts a four-corner fan with position and optional four-float attributes into a hardware vertex
 * buffer and prepares a render operation for it. The constructor builds declaration, data and
 * binding in one go, so the HardwareBufferManager singleton must exist first. The operation
 * borrows the vertex data that the struct owns, so the quad has to outlive any use of it.
 */
#ifndef VESK_TEST_QUAD_H
#define VESK_TEST_QUAD_H

#include "VeskHardwareBufferManager.h"
#include "VeskRenderOperation.h"
#include "VeskVector.h"
#include "VeskVertexIndexData.h"

#include <memory>
#include <utility>
#include <vector>

namespace VeskTest {

using namespace Vesk;

/// A quad over part of clip space, with optional generic attributes per corner.
struct Quad
{
    std::unique_ptr<VertexData> vertices;
    RenderOperation op;

    /// `extra` semantics get 4 floats each, the same at every corner.
    Quad(float x0, float y0, float x1, float y1,
         const std::vector<std::pair<VertexElementSemantic, Vector4>>& extra = {})
        : vertices(new VertexData())
    {
        VertexDeclaration* decl = vertices->vertexDeclaration;
        decl->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        // Starts after the three position floats and ends up as the vertex size: with two extra
        // semantics it is 12 + 16 + 16 = 44 bytes.
        size_t offset = 12;
        for (const auto& e : extra)
        {
            decl->addElement(0, offset, VET_FLOAT4, e.first);
            offset += 16;
        }
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        std::vector<float> data;
        for (const auto& c : corners)
        {
            // Values must be appended in the order the elements were declared, because the offsets
            // above assume it.
            data.insert(data.end(), {c[0], c[1], 0.0f});
            for (const auto& e : extra)
                data.insert(data.end(), {e.second.x, e.second.y, e.second.z, e.second.w});
        }
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            offset, 4, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, data.size() * sizeof(float), data.data());
        vertices->vertexBufferBinding->setBinding(0, vb);
        vertices->vertexStart = 0;
        vertices->vertexCount = 4;
        op.vertexData = vertices.get();
        op.operationType = RenderOperation::OT_TRIANGLE_FAN;
        op.useIndexes = false;
    }
};

}

#endif
