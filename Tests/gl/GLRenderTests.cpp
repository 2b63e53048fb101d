// Draw submission on the real driver: render operations from GL buffers (and
// system memory) land where expected, with the state around them.

#include "VeskGLTestFixture.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskHardwareBufferManager.h"
#include "VeskHardwareOcclusionQuery.h"
#include "VeskRenderWindow.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <memory>

using namespace Vesk;
using VeskTest::RGB;

namespace {

// The layout is a contract with Mesh, which declares the position at byte 0 and the colour at byte
// 12 by hand. Moving or adding a field means changing those offsets too.
struct Vertex
{
    float x, y, z;
    uint32 colour;  // bytes R, G, B, A
};

// Red goes in the low byte, so opaque green is 0xFF00FF00 and lies in little-endian memory as the
// bytes 00 FF 00 FF.
uint32 rgba(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
    return uint32(r) | uint32(g) << 8 | uint32(b) << 16 | uint32(a) << 24;
}

/// A mesh in engine buffers with its render operation.
struct Mesh
{
    // The mesh owns its vertex and index data while op holds plain pointers to them, so a Mesh
    // must outlive the draws that use its op.
    std::unique_ptr<VertexData> vertices;
    std::unique_ptr<IndexData> indexes;
    RenderOperation op;

    // An empty idx makes an unindexed draw: no index buffer is created and op.indexData is not
    // set. Otherwise the indexes are 16-bit and the draw starts out covering them all.
    Mesh(const std::vector<Vertex>& verts, const std::vector<uint16>& idx, RenderOperation::OperationType type)
        : vertices(new VertexData()), indexes(new IndexData())
    {
        VertexDeclaration* decl = vertices->vertexDeclaration;
        decl->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        decl->addElement(0, 12, VET_COLOUR_ABGR, VES_DIFFUSE);
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(Vertex), verts.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, verts.size() * sizeof(Vertex), verts.data());
        vertices->vertexBufferBinding->setBinding(0, vb);
        vertices->vertexStart = 0;
        vertices->vertexCount = verts.size();
        op.vertexData = vertices.get();
        op.operationType = type;
        op.useIndexes = !idx.empty();
        if (!idx.empty())
        {
            indexes->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
                HardwareIndexBuffer::IT_16BIT, idx.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
            // Two bytes for each 16-bit index.
            indexes->indexBuffer->writeData(0, idx.size() * 2, idx.data());
            indexes->indexStart = 0;
            indexes->indexCount = idx.size();
            op.indexData = indexes.get();
        }
    }
};

/// An axis-aligned quad in clip space from (x0, y0) to (x1, y1) at depth z.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, uint32 c, float z = 0)
{
    // The corners run counter-clockwise from the lower left. That order can be drawn directly as a
    // fan, or as a list with the indexes 0, 1, 2, 0, 2, 3; a strip needs the last two swapped.
    return {{x0, y0, z, c}, {x1, y0, z, c}, {x1, y1, z, c}, {x0, y1, z, c}};
}

// Fixture for draws given directly in clip space on a 64 x 64 window. Clip x maps to pixel (x + 1)
// * 32, and y is counted from the top, so clip (0.5, 0.5) is found at pixel (48, 16).
class Render : public VeskTest::GLTest
{
protected:
    Render()
        : GLTest("GLRenderTests.log",
                 VeskTest::GLBringUp().window("render", size, size).borderless().withViewport().picturesOfFailures())
    {
    }

    // The probe pixels in the tests are written out for this size and have to change with it.
    static const int size = 64;

    void prepare() override
    {
        drawInClipSpace();
        e.rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH | FBT_STENCIL, ColourValue::Black);
    }

    RGB at(int x, int y) { return pixel(x, y); }
};

// Allows one step of difference per channel for the rounding between the vertex colour and the
// stored pixel.
bool is(const RGB& p, int r, int g, int b) { return std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1; }

}

TEST_F(Render, ListStripAndFanLandWhereExpected)
{
    // Left half red (indexed list), top right green (strip), bottom right blue (fan).
    Mesh list(quad(-1, -1, 0, 1, rgba(255, 0, 0)), {0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    std::vector<Vertex> s = quad(0, 0, 1, 1, rgba(0, 255, 0));
    // A strip takes its second triangle from vertices 1, 2 and 3, so the upper left corner has to
    // come before the upper right. In the quad's own order the two triangles would overlap and
    // leave part of it empty.
    Mesh strip({s[0], s[1], s[3], s[2]}, {}, RenderOperation::OT_TRIANGLE_STRIP);
    Mesh fan(quad(0, -1, 1, 0, rgba(0, 0, 255)), {}, RenderOperation::OT_TRIANGLE_FAN);

    e.rs->_beginGeometryCount();
    e.rs->_render(list.op);
    e.rs->_render(strip.op);
    e.rs->_render(fan.op);
    EXPECT_TRUE(is(at(8, 32), 255, 0, 0));
    EXPECT_TRUE(is(at(48, 16), 0, 255, 0)) << "top right, counted from the top";
    EXPECT_TRUE(is(at(48, 48), 0, 0, 255));
    // Three quads of two triangles give 6 faces in 3 batches. The vertex count is 4 + 4 + 4 = 12:
    // the indexed list counts its four vertices, not its six indexes.
    EXPECT_EQ(e.rs->_getFaceCount(), 6u);
    EXPECT_EQ(e.rs->_getBatchCount(), 3u);
    EXPECT_EQ(e.rs->_getVertexCount(), 12u);

    // Nothing the draw enabled stays on; the current colour is white again.
    for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY,
                         GL_SECONDARY_COLOR_ARRAY})
        EXPECT_FALSE(glIsEnabled(array)) << std::hex << array;
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);
}

TEST_F(Render, VertexAndIndexStartsOffsetTheDraw)
{
    // Two quads in one buffer; the draw starts at the second.
    std::vector<Vertex> v = quad(-1, -1, 0, 0, rgba(255, 0, 0));
    std::vector<Vertex> w = quad(0, 0, 1, 1, rgba(0, 255, 0));
    v.insert(v.end(), w.begin(), w.end());
    // The three leading 9s point past the eight vertices and must be skipped by indexStart. The
    // rest are relative to vertexStart: index 0 with a start of 4 reaches vertex 4, the first
    // corner of the green quad.
    Mesh m(v, {9, 9, 9, 0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    m.vertices->vertexStart = 4;
    m.vertices->vertexCount = 4;
    m.indexes->indexStart = 3;
    m.indexes->indexCount = 6;
    e.rs->_render(m.op);
    EXPECT_TRUE(is(at(48, 16), 0, 255, 0));
    EXPECT_TRUE(is(at(16, 48), 0, 0, 0)) << "the first quad is not drawn";
}

TEST_F(Render, ClipPlanesCutTheGeometryAndASeventhRaises)
{
    Mesh m(quad(-1, -1, 1, 1, rgba(255, 255, 255)), {0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    e.rs->addClipPlane(Plane(Vector3(1, 0, 0), 0));  // keeps x >= 0
    e.rs->_render(m.op);
    EXPECT_TRUE(is(at(48, 32), 255, 255, 255));
    EXPECT_TRUE(is(at(16, 32), 0, 0, 0));

    // Each of the seven planes keeps y >= -2, which holds for the whole quad, so the count is the
    // only thing wrong with them. Setting them is accepted; the exception comes from the draw.
    PlaneList seven(7, Plane(Vector3(0, 1, 0), 2));
    e.rs->setClipPlanes(seven);
    EXPECT_THROW(e.rs->_render(m.op), RenderingAPIException);
    e.rs->resetClipPlanes();
    // The plane's enable is read after one more draw, which must also succeed again now that the
    // list is empty.
    e.rs->_render(m.op);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

// Three parts run on one window, and each puts its state back before the next, since a depth or
// stencil test left on would reject the later quads.
TEST_F(Render, DepthStencilAndBlendingChangeThePixels)
{
    e.rs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    // With the default depth range, z = -0.5 is stored as 0.25 and z = 0.5 as 0.75. The near quad
    // has to be drawn first: in the other order both would pass and the depth test would prove
    // nothing.
    Mesh nearRed(quad(-1, -1, 1, 1, rgba(255, 0, 0), -0.5f), {0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    Mesh farGreen(quad(-1, -1, 1, 1, rgba(0, 255, 0), 0.5f), {0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    e.rs->_render(nearRed.op);
    e.rs->_render(farGreen.op);
    EXPECT_TRUE(is(at(32, 32), 255, 0, 0)) << "the far quad fails the depth test";
    e.rs->_setDepthBufferCheckEnabled(false);

    // Stencil: mark the left half, then draw blue only where marked.
    e.rs->clearFrameBuffer(FBT_COLOUR | FBT_STENCIL, ColourValue::Black);
    e.rs->setStencilCheckEnabled(true);
    // Every fragment passes and writes the reference 1. Colour writes are off meanwhile, so the
    // marking quad leaves no white behind.
    e.rs->setStencilBufferParams(CMPF_ALWAYS_PASS, 1, 0xFF, SOP_KEEP, SOP_KEEP, SOP_REPLACE);
    e.rs->_setColourBufferWriteEnabled(false, false, false, false);
    Mesh left(quad(-1, -1, 0, 1, rgba(255, 255, 255)), {}, RenderOperation::OT_TRIANGLE_FAN);
    e.rs->_render(left.op);
    e.rs->_setColourBufferWriteEnabled(true, true, true, true);
    // Passes only where the stencil holds 1. The right half still has the 0 from the clear, so it
    // stays black.
    e.rs->setStencilBufferParams(CMPF_EQUAL, 1, 0xFF);
    Mesh blue(quad(-1, -1, 1, 1, rgba(0, 0, 255)), {}, RenderOperation::OT_TRIANGLE_FAN);
    e.rs->_render(blue.op);
    EXPECT_TRUE(is(at(16, 32), 0, 0, 255));
    EXPECT_TRUE(is(at(48, 32), 0, 0, 0));
    e.rs->setStencilCheckEnabled(false);

    // Blending: half-transparent green over red.
    e.rs->clearFrameBuffer(FBT_COLOUR, ColourValue::Red);
    e.rs->_setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
    // Alpha 128 of 255 is about 0.502, so green ends near 128 and the red behind it keeps the
    // other 0.498, near 127.
    Mesh halfGreen(quad(-1, -1, 1, 1, rgba(0, 255, 0, 128)), {}, RenderOperation::OT_TRIANGLE_FAN);
    e.rs->_render(halfGreen.op);
    RGB p = at(32, 32);
    EXPECT_NEAR(p.r, 127, 2);
    EXPECT_NEAR(p.g, 128, 2);
    // One and zero make a draw replace the pixel again.
    e.rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
}

TEST_F(Render, DerivedDepthBiasFromTheSecondIterationOn)
{
    Mesh m(quad(-1, -1, 1, 1, rgba(9, 9, 9)), {}, RenderOperation::OT_TRIANGLE_FAN);
    e.rs->setDeriveDepthBias(true, 1.0f, 2.0f, 0.5f);
    e.rs->setCurrentPassIterationCount(1);
    e.rs->_render(m.op);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL)) << "a single iteration gets no derived bias";

    e.rs->setCurrentPassIterationCount(3);
    // Restarts the counts, so the 3 batches below come from this draw alone.
    e.rs->_beginGeometryCount();
    e.rs->_render(m.op);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat units, factor;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    // GL still holds the last iteration's bias: base 1 plus 2 for each iteration before it, so 1 +
    // 2 * 2 = 5 for the third. Both values are negated, which pulls the surface towards the
    // viewer.
    EXPECT_FLOAT_EQ(units, -(1.0f + 2.0f * 2));
    EXPECT_FLOAT_EQ(factor, -0.5f);
    EXPECT_EQ(e.rs->_getBatchCount(), 3u) << "one batch per iteration";
    e.rs->setDeriveDepthBias(false);
    e.rs->setCurrentPassIterationCount(1);
}

TEST_F(Render, SystemMemoryBuffersDrawTheSame)
{
    // Bring up again with capabilities that deny buffer objects: the system-memory manager serves.
    RenderSystemCapabilities custom = *e.rs->getCapabilities();
    custom.unsetCapability(CAP_VBO);
    e.rs->shutdown();
    e.rs->useCustomRenderSystemCapabilities(&custom);
    bringUp();
    // Stops here if buffer objects are still on, since the rest would then only repeat the
    // ordinary path.
    ASSERT_FALSE(e.rs->getCapabilities()->hasCapability(CAP_VBO));

    Mesh list(quad(-1, -1, 0, 1, rgba(255, 0, 0)), {0, 1, 2, 0, 2, 3}, RenderOperation::OT_TRIANGLE_LIST);
    Mesh fan(quad(0, -1, 1, 1, rgba(0, 0, 255)), {}, RenderOperation::OT_TRIANGLE_FAN);
    e.rs->_render(list.op);
    e.rs->_render(fan.op);
    EXPECT_TRUE(is(at(16, 32), 255, 0, 0));
    EXPECT_TRUE(is(at(48, 32), 0, 0, 255));
    // Starts at -1, so the 0 expected below has to come from GL.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0) << "client memory, no buffer object";
}

TEST_F(Render, OcclusionQueryCountsTheDrawnPixels)
{
    // A quad over the left quarter of the 64 x 64 window: 16 x 64 pixels.
    Mesh m(quad(-1, -1, -0.5f, 1, rgba(255, 255, 255)), {}, RenderOperation::OT_TRIANGLE_FAN);
    HardwareOcclusionQuery* q = e.rs->createHardwareOcclusionQuery();
    q->beginOcclusionQuery();
    e.rs->_render(m.op);
    q->endOcclusionQuery();
    unsigned int fragments = 0;
    ASSERT_TRUE(q->pullOcclusionQuery(&fragments));
    // The query counts fragments that pass the depth and stencil tests. The fan's two triangles
    // share a diagonal, but GL gives each pixel on a shared edge to one triangle only, so the
    // count is exactly 1024.
    EXPECT_EQ(fragments, 16u * 64u);
    e.rs->destroyHardwareOcclusionQuery(q);
}
