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

/// What a quad's vertices hold after the position, in this order: a colour, one pair of
/// texture coordinates, then the generic attributes.
struct QuadLayout
{
    enum Coordinates
    {
        NO_COORDINATES,
        /// (0, 0) at the top-left corner, (1, 1) at the bottom-right, as an image lies.
        IMAGE_COORDINATES,
        /// The corner's own clip-space x and y.
        POSITION_COORDINATES
    };

    QuadLayout() {}  // not an aggregate: a braced list of attributes picks the other constructor

    bool coloured = false;
    /// The diffuse colour (bytes R, G, B, A) of every corner.
    uint32 colour = 0;
    Coordinates coordinates = NO_COORDINATES;
    /// How many texture-coordinate sets (0, 1, ...) read the one pair.
    unsigned short coordinateSets = 1;
    /// `extra` semantics get 4 floats each, the same at every corner.
    std::vector<std::pair<VertexElementSemantic, Vector4>> extra;
    /// The clip-space (or, under a projection, view-space) z of every corner.
    float depth = 0.0f;

    QuadLayout& withColour(uint32 rgba)
    {
        coloured = true;
        colour = rgba;
        return *this;
    }
    QuadLayout& withCoordinates(Coordinates c, unsigned short sets = 1)
    {
        coordinates = c;
        coordinateSets = sets;
        return *this;
    }
    QuadLayout& atDepth(float z)
    {
        depth = z;
        return *this;
    }
};

/// A quad over part of clip space, drawn as a fan from the bottom-left corner anticlockwise.
struct Quad
{
    std::unique_ptr<VertexData> vertices;
    RenderOperation op;

    Quad(float x0, float y0, float x1, float y1,
         const std::vector<std::pair<VertexElementSemantic, Vector4>>& extra = {})
        : Quad(x0, y0, x1, y1, layoutWith(extra))
    {
    }

    Quad(float x0, float y0, float x1, float y1, const QuadLayout& layout) : vertices(new VertexData())
    {
        VertexDeclaration* decl = vertices->vertexDeclaration;
        decl->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        size_t offset = 12;
        if (layout.coloured)
        {
            decl->addElement(0, offset, VET_COLOUR_ABGR, VES_DIFFUSE);
            offset += 4;
        }
        if (layout.coordinates != QuadLayout::NO_COORDINATES)
        {
            for (unsigned short s = 0; s < layout.coordinateSets; ++s)
                decl->addElement(0, offset, VET_FLOAT2, VES_TEXTURE_COORDINATES, s);
            offset += 8;
        }
        for (const auto& e : layout.extra)
        {
            decl->addElement(0, offset, VET_FLOAT4, e.first);
            offset += 16;
        }
        const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        const float image[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        std::vector<unsigned char> data;
        auto put = [&data](const void* bytes, size_t n) {
            const unsigned char* b = static_cast<const unsigned char*>(bytes);
            data.insert(data.end(), b, b + n);
        };
        for (int c = 0; c < 4; ++c)
        {
            const float position[3] = {corners[c][0], corners[c][1], layout.depth};
            put(position, sizeof(position));
            if (layout.coloured)
                put(&layout.colour, 4);
            if (layout.coordinates == QuadLayout::IMAGE_COORDINATES)
                put(image[c], 8);
            else if (layout.coordinates == QuadLayout::POSITION_COORDINATES)
                put(corners[c], 8);
            for (const auto& e : layout.extra)
            {
                const float v[4] = {e.second.x, e.second.y, e.second.z, e.second.w};
                put(v, sizeof(v));
            }
        }
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            offset, 4, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, data.size(), data.data());
        vertices->vertexBufferBinding->setBinding(0, vb);
        vertices->vertexStart = 0;
        vertices->vertexCount = 4;
        op.vertexData = vertices.get();
        op.operationType = RenderOperation::OT_TRIANGLE_FAN;
        op.useIndexes = false;
    }

private:
    static QuadLayout layoutWith(const std::vector<std::pair<VertexElementSemantic, Vector4>>& extra)
    {
        QuadLayout l;
        l.extra = extra;
        return l;
    }
};

}

#endif
