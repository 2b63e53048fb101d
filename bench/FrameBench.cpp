// A realistic frame: 2,000 textured batches of two meshes with four textures and three blend
// modes (opaque with depth writes, alpha blending and additive blending without), each with
// its own world matrix, drawn through the render system as a scene manager would (the pass
// state set when the material changes, then the world matrix and the draw for every batch),
// once in an unsorted order and once sorted by material. The baseline is the least raw GL
// that draws the same picture: it tracks its own state and sends only what changes, with
// the client arrays enabled once a frame. Both pictures are read back and compared byte for
// byte.
//
// Reports per batch: GL calls, and under callgrind the instructions in total, outside the
// draw calls, and in the engine's own modules.
//
// Usage: FrameBench [--quick]   (needs DISPLAY; --quick runs few frames, for callgrind)

#include "VeskBench.h"

#include "core/VeskGLRenderSystem.h"
#include "VeskHardwareBufferManager.h"
#include "VeskMatrix4.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskTextureManager.h"
#include "VeskTextureUnitState.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstring>
#include <memory>
#include <random>
#include <string>

using namespace Vesk;
using namespace VeskBench;

namespace {

const int kBatches = 2000;
const int kTextures = 4;
const int kBlends = 3;
const int kMeshes = 2;
const unsigned kSize = 128;

struct Vertex
{
    // Five floats, 20 bytes a vertex: the position starts at byte 0 and the texture coordinates at
    // byte 12, offsets that the engine's declaration and the raw pointer calls both repeat.
    float x, y, z, u, v;
};

/// A mesh in engine buffers and the same vertices in raw buffer objects.
struct Mesh
{
    std::unique_ptr<VertexData> vertices{new VertexData()};
    std::unique_ptr<IndexData> indexes{new IndexData()};
    RenderOperation op;
    GLuint rawVbo = 0, rawIbo = 0;
    GLsizei indexCount = 0;

    Mesh(const std::vector<Vertex>& verts, const std::vector<uint16>& idx)
    {
        vertices->vertexDeclaration->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        vertices->vertexDeclaration->addElement(0, 12, VET_FLOAT2, VES_TEXTURE_COORDINATES, 0);
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(Vertex), verts.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, verts.size() * sizeof(Vertex), verts.data());
        vertices->vertexBufferBinding->setBinding(0, vb);
        vertices->vertexCount = verts.size();
        indexes->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::IT_16BIT, idx.size(), HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        indexes->indexBuffer->writeData(0, idx.size() * 2, idx.data());
        indexes->indexCount = idx.size();
        indexCount = static_cast<GLsizei>(idx.size());
        // op holds plain pointers to data this mesh owns, so the mesh must outlive the draws that
        // use op. The unique_ptr members also rule out copying a Mesh, which would delete its raw
        // buffers twice.
        op.vertexData = vertices.get();
        op.indexData = indexes.get();
        op.useIndexes = true;
        op.operationType = RenderOperation::OT_TRIANGLE_LIST;

        rawVbo = rawBuffer(GL_ARRAY_BUFFER_ARB, verts.size() * sizeof(Vertex), verts.data());
        rawIbo = rawBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, idx.size() * 2, idx.data());
    }
    ~Mesh()
    {
        glDeleteBuffersARB(1, &rawVbo);
        glDeleteBuffersARB(1, &rawIbo);
    }
};

/// A blend mode as the host names it and as raw GL sets it.
struct Blend
{
    SceneBlendFactor src, dst;
    bool depthWrite;
    bool glBlend;
    GLenum glSrc, glDst;
};
// Each row states one mode twice, for the engine and for GL. The two halves must agree, or the
// pictures will differ.
const Blend kBlendModes[kBlends] = {
    {SBF_ONE, SBF_ZERO, true, false, GL_ONE, GL_ZERO},
    {SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA, false, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {SBF_ONE, SBF_ONE, false, true, GL_ONE, GL_ONE},
};

struct Material
{
    int texture, blend;
    TextureUnitState unit;
};

struct Batch
{
    int material, mesh;
    // world and glWorld hold the same transform for the two paths. The GL form is made in advance,
    // so a raw frame pays only for loading it.
    Matrix4 world;
    GLfloat glWorld[16];
};

class Frame
{
public:
    Frame(GLRenderSystem* rs) : mRs(rs)
    {
        // Two meshes: a quad and a diamond, both two triangles of one 16-pixel-wide cell.
        mMeshes[0].reset(new Mesh({{-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {1, 1, 0, 1, 1}, {-1, 1, 0, 0, 1}},
                                  {0, 1, 2, 0, 2, 3}));
        mMeshes[1].reset(new Mesh({{0, -1, 0, 0.5f, 0}, {1, 0, 0, 1, 0.5f}, {0, 1, 0, 0.5f, 1}, {-1, 0, 0, 0, 0.5f}},
                                  {0, 1, 2, 0, 2, 3}));
        for (int t = 0; t < kTextures; ++t)
            makeTexture(t);
        for (int t = 0; t < kTextures; ++t)
            for (int b = 0; b < kBlends; ++b)
            {
                // Materials are added texture by texture, so the index is texture * 3 + blend:
                // index 7 is texture 2 with blend 1. Sorting by index therefore also brings equal
                // textures together.
                Material m;
                m.texture = t;
                m.blend = b;
                m.unit.setTexture(mTextures[t]);
                m.unit.setFiltering(FO_POINT, FO_POINT, FO_NONE);
                mMaterials.push_back(m);
            }
        // The fixed seed gives the same batches on each run, so figures from different runs can be
        // compared.
        std::mt19937 rng(7);
        mBatches.resize(kBatches);
        for (int i = 0; i < kBatches; ++i)
        {
            Batch& b = mBatches[i];
            b.material = static_cast<int>(rng() % mMaterials.size());
            b.mesh = static_cast<int>(rng() % kMeshes);
            // A cell of a 16 x 16 grid, slightly off its centre, a little smaller than a cell.
            const float cx = -1 + (2.0f * (rng() % 16) + 1) / 16, cy = -1 + (2.0f * (rng() % 16) + 1) / 16;
            // The meshes span -1 to 1, so this scale makes them 2 * 0.9 / 16 = 0.1125 wide in a
            // cell of 2 / 16 = 0.125. z lies between -0.5 and 0.499, inside the -1 to 1 that GL
            // keeps when view and projection are identity.
            const float s = 0.9f / 16, z = (rng() % 1000) / 1000.0f - 0.5f;
            b.world = Matrix4(s, 0, 0, cx, 0, s, 0, cy, 0, 0, 1, z, 0, 0, 0, 1);
            GLRenderSystem::makeGLMatrix(b.glWorld, b.world);
        }
        // Copied before the sort, so that both orders hold the same batches.
        mUnsorted = mBatches;
        // 12 materials and 2 meshes make at most 24 runs of equal state, where the random order
        // changes state at nearly each batch. The stable sort keeps the original order within a
        // run, which matters because blended batches can overlap.
        std::stable_sort(mBatches.begin(), mBatches.end(), [](const Batch& a, const Batch& b) {
            return a.material != b.material ? a.material < b.material : a.mesh < b.mesh;
        });
        mSorted = mBatches;
    }
    ~Frame()
    {
        for (GLuint t : mRawTextures)
            glDeleteTextures(1, &t);
        // The materials go first, since their texture units were given these textures; then the
        // manager drops each texture by name. This needs a live GL context and TextureManager, so
        // a Frame must be destroyed before the engine.
        mMaterials.clear();
        for (TexturePtr& t : mTextures)
            TextureManager::getSingleton().remove(t->getName());
    }

    const std::vector<Batch>& order(bool sorted) const { return sorted ? mSorted : mUnsorted; }

    void engineFrame(const std::vector<Batch>& batches)
    {
        // The calls go through the base class, as in code that knows only the general interface.
        RenderSystem* rs = mRs;
        rs->_beginFrame();
        rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH, ColourValue(0.1f, 0.2f, 0.3f, 1));
        // -1 matches no material, so the first batch sets the whole pass state.
        int material = -1;
        for (const Batch& b : batches)
        {
            if (b.material != material)
            {
                // A new pass: its state, as a scene manager sets it.
                Material& m = mMaterials[static_cast<size_t>(b.material)];
                const Blend& blend = kBlendModes[m.blend];
                rs->_setSceneBlending(blend.src, blend.dst);
                rs->_setDepthBufferWriteEnabled(blend.depthWrite);
                rs->_setTextureUnitSettings(0, m.unit);
                rs->_disableTextureUnitsFrom(1);
                material = b.material;
            }
            rs->_setWorldMatrix(b.world);
            rs->_render(mMeshes[b.mesh]->op);
        }
        rs->_endFrame();
        // Waits until GL is done, so that a measurement includes this frame's work and the next
        // one does not inherit it.
        glFinish();
    }

    /// The least raw GL for the same picture: the state set once a frame, then per batch only
    /// what differs from the previous batch, the matrix and the draw. The render system's
    /// record is forgotten afterwards, as the render system's documentation asks of code that
    /// calls GL itself.
    void rawFrame(const std::vector<Batch>& batches)
    {
        // Projection, viewport and culling are not set in this method: it draws with what the
        // render system left in GL, so main runs an engine frame before it.
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        // glClear obeys the depth and colour masks, and the previous frame may have ended on a
        // blended batch with depth writes off. Without this line the old depth values would
        // survive the clear.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glMatrixMode(GL_MODELVIEW);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // -1 is no valid index, so the first batch sends its texture, blend mode and mesh.
        int texture = -1, blend = -1, mesh = -1;
        // depthWrite starts out equal to the mask set for the clear. Whether blending is on at
        // this point is not tracked, so first forces an explicit enable or disable.
        bool blending = false, depthWrite = true, first = true;
        for (const Batch& b : batches)
        {
            const Material& m = mMaterials[static_cast<size_t>(b.material)];
            if (m.texture != texture)
            {
                glBindTexture(GL_TEXTURE_2D, mRawTextures[m.texture]);
                texture = m.texture;
            }
            if (m.blend != blend)
            {
                // From alpha to additive blending, blending stays on and depth writes stay off, so
                // only glBlendFunc is sent. From either to opaque, glDisable and glDepthMask are
                // sent but no factors, which have no effect while blending is off.
                const Blend& bl = kBlendModes[m.blend];
                if (first || bl.glBlend != blending)
                    bl.glBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                if (bl.glBlend)
                    glBlendFunc(bl.glSrc, bl.glDst);
                if (first || bl.depthWrite != depthWrite)
                    glDepthMask(bl.depthWrite ? GL_TRUE : GL_FALSE);
                blending = bl.glBlend;
                depthWrite = bl.depthWrite;
                blend = m.blend;
                first = false;
            }
            if (b.mesh != mesh)
            {
                const Mesh& me = *mMeshes[b.mesh];
                // The pointer calls take their data from the buffer bound at that moment, so the
                // bind must come first; 0 and 12 are byte offsets into it.
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, me.rawVbo);
                glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
                glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(12));
                glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, me.rawIbo);
                mesh = b.mesh;
            }
            // Replaces the whole modelview matrix. That is right only because main sets an
            // identity view, which makes view * world the world matrix itself.
            glLoadMatrixf(b.glWorld);
            glDrawElements(GL_TRIANGLES, mMeshes[b.mesh]->indexCount, GL_UNSIGNED_SHORT, 0);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glFinish();
        mRs->forgetGLState();
    }

    // Reads the window back as 128 * 128 * 4 = 65536 bytes. It must be called right after the
    // frame it is to capture, before anything else is drawn.
    std::vector<unsigned char> picture()
    {
        std::vector<unsigned char> p(kSize * kSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        // Puts back GL's default alignment, so that later pixel reads find the usual setting.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return p;
    }

private:
    void makeTexture(int t)
    {
        // Each texture its own pattern with alpha, so that blending shows.
        std::vector<uint32> texels(8 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const uint32 r = (t & 1) ? 255 : 40 * x, g = (t & 2) ? 255 : 30 * y, b = 60 * t;
                // Alpha is 90 where x + y + t is a multiple of 3 and 200 elsewhere: in texture 0,
                // texel (0, 0) gets 90 and (1, 0) gets 200. Both lie below 255, so alpha blending
                // always lets some of the background through.
                const uint32 a = ((x + y + t) % 3) ? 200 : 90;
                texels[static_cast<size_t>(y * 8 + x)] = r | g << 8 | b << 16 | a << 24;
            }
        TexturePtr tex = TextureManager::getSingleton().createManual(
            "frame" + std::to_string(t), ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 8, 0,
            PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
        // The engine texture and the raw one below are filled from the same texels, so the
        // comparison tests the drawing and not the source data.
        tex->getBuffer(0, 0)->blitFromMemory(PixelBox(8, 8, 1, PF_BYTE_RGBA, texels.data()));
        mTextures[t] = tex;
        GLuint raw = 0;
        glGenTextures(1, &raw);
        glBindTexture(GL_TEXTURE_2D, raw);
        // Point sampling, to match the FO_POINT filtering of the materials. GL's default minifying
        // filter uses mipmaps, and this texture has level 0 alone, as the maximum level below
        // states.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        mRawTextures[t] = raw;
        // The raw texture was bound without the render system knowing, so its record of the bound
        // texture no longer holds.
        mRs->forgetGLState();
    }

    GLRenderSystem* mRs;
    std::unique_ptr<Mesh> mMeshes[kMeshes];
    TexturePtr mTextures[kTextures];
    GLuint mRawTextures[kTextures] = {};
    std::vector<Material> mMaterials;
    // The constructor fills and sorts mBatches as a working list; the frames are drawn from the
    // two copies.
    std::vector<Batch> mBatches, mUnsorted, mSorted;
};

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "FrameBench");
    Engine e("FrameBench.log");
    // The window gets the size that picture() reads back.
    e.bringUp(kSize, kSize);
    GLRenderSystem* rs = static_cast<GLRenderSystem*>(e.rs);
    Viewport* vp = e.window->addViewport();
    rs->_setViewport(vp);
    rs->_setViewMatrix(Matrix4::IDENTITY);
    rs->_setProjectionMatrix(Matrix4::IDENTITY);
    rs->_setCullingMode(CULL_NONE);
    rs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    GLCalls::install();

    Report report("FrameBench");
    // Declared after the engine and so destroyed before it, while the managers and GL context that
    // the destructor uses still exist.
    Frame frame(rs);
    bool same = true;
    for (bool sorted : {false, true})
    {
        const std::vector<Batch>& batches = frame.order(sorted);
        const std::string caseName = sorted ? "sorted by material" : "unsorted";
        // A double, so that the divisions per batch keep their fractions.
        const double n = kBatches;

        // The same picture, byte for byte.
        frame.engineFrame(batches);
        // Each order is compared only with its own raw picture: blending depends on the drawing
        // order, so the sorted and unsorted pictures may differ from each other.
        std::vector<unsigned char> enginePicture = frame.picture();
        frame.rawFrame(batches);
        std::vector<unsigned char> rawPicture = frame.picture();
        if (enginePicture != rawPicture)
        {
            size_t differ = 0;
            for (size_t i = 0; i < enginePicture.size(); ++i)
                differ += enginePicture[i] != rawPicture[i];
            std::fprintf(stderr, "FrameBench: %s pictures differ in %zu bytes\n", caseName.c_str(), differ);
            same = false;
        }

        // The raw frame before this ended in forgetGLState, so the count includes the state the
        // render system has to send again, spread over 2,000 batches.
        const std::map<std::string, unsigned long> vPer =
            GLCalls::callsByFunction([&] { frame.engineFrame(batches); });
        const std::map<std::string, unsigned long> rPer = GLCalls::callsByFunction([&] { frame.rawFrame(batches); });
        const unsigned long vCalls = GLCalls::sum(vPer), rCalls = GLCalls::sum(rPer);
        report.add(caseName, "GL calls/batch", vCalls / n, rCalls / n);
        if (!opt.callgrind)
            report.note(GLCalls::differences("GL calls per frame of " + std::to_string(kBatches) + " batches (" +
                                                 caseName + "), render system vs raw GL, where they differ:",
                                             vPer, rPer));

        if (opt.callgrind)
        {
            // One uncounted frame of each path, so that first-use work stays out of the counts.
            frame.engineFrame(batches), frame.rawFrame(batches);
            CostSplit v = instructionSplit(caseName + " vesk", [&] { frame.engineFrame(batches); });
            CostSplit r = instructionSplit(caseName + " raw", [&] { frame.rawFrame(batches); });
            report.add(caseName, "instructions/batch", v.total / n, r.total / n);
            report.add(caseName, "instructions outside the draw calls/batch", v.outsideDraws() / n,
                       r.outsideDraws() / n);
            report.add(caseName, "engine's own instructions/batch (RenderSystem_GL, VeskMain)", v.engine / n, 0);
            // 1.2 million instructions against 1.0 million raw would give 1.20, which meets the
            // goal of 1.3.
            const double outside = double(v.outsideDraws()) / double(r.outsideDraws());
            char goal[200];
            std::snprintf(goal, sizeof(goal), "%s: instructions outside the draw calls %.2f x raw (goal: within 1.3 x): %s.",
                          caseName.c_str(), outside, outside <= 1.3 ? "met" : "not met");
            report.note(goal);
            if (sorted)
            {
                // 5,500 calls against 5,000 would give 1.10 and meet the goal. Only the sorted
                // order is judged on calls.
                const double calls = double(vCalls) / double(rCalls);
                std::snprintf(goal, sizeof(goal), "%s: GL calls per batch %.2f x raw (goal: within 1.2 x): %s.",
                              caseName.c_str(), calls, calls <= 1.2 ? "met" : "not met");
                report.note(goal);
            }
            // Times taken under callgrind would measure its simulation, so no ms or ns figures are
            // reported there.
            continue;
        }
        const int runs = opt.quick ? 3 : 41;
        // t holds nanoseconds per frame, engine first and raw second. 4,000,000 ns would show as 4
        // ms/frame and, over 2,000 batches, as 2,000 ns/batch.
        auto t = medianPairNs(3, runs, [&] { frame.engineFrame(batches); }, [&] { frame.rawFrame(batches); });
        report.add(caseName, "ms/frame", t.first / 1e6, t.second / 1e6);
        report.add(caseName, "ns/batch", t.first / n, t.second / n);
    }
    report.note(std::string("Pictures of the render system and of raw GL: ") +
                (same ? "identical, byte for byte, in both orders." : "DIFFERENT (see stderr)."));
    report.print();
    // GL holds an error until it is read, so this one check can still catch an error raised in an
    // earlier frame.
    GLenum err = glGetError();
    if (err != GL_NO_ERROR)
    {
        std::fprintf(stderr, "GL error 0x%x\n", err);
        return 1;
    }
    // Differing pictures make the run fail; a missed goal is only noted in the report and leaves
    // the exit code alone.
    return same ? 0 : 1;
}
