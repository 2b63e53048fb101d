// Many small draws through the render system, against a raw-GL loop drawing the same
// batches with the same state changes in the same run. Each batch changes the world
// matrix, the blending and the depth function, then draws an indexed quad from GL
// buffers into a 1x1 viewport, so that the per-call CPU cost is what is measured, not
// the rasterizer. Reports frame time (or instructions under callgrind), GL calls per
// frame and heap allocations per _render and per state setter; under callgrind, the
// instructions per draw in total, outside the draw call and in the engine's own modules.
//
// Usage: DrawBench [--quick]   (needs DISPLAY; --quick runs few frames, for callgrind)

#include "VeskBench.h"

#include "core/VeskGLRenderSystem.h"
#include "VeskHardwareBufferManager.h"
#include "VeskMatrix4.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace Vesk;
using namespace VeskBench;

namespace {

const int kMeshes = 16;

struct Vertex
{
    float x, y, z;
    uint32 colour;
};

const Vertex kQuad[4] = {{-1, -1, 0, 0xff0000ffu}, {1, -1, 0, 0xff00ff00u}, {1, 1, 0, 0xffff0000u}, {-1, 1, 0, 0x80ffffffu}};
const uint16 kQuadIndexes[6] = {0, 1, 2, 0, 2, 3};

/// One quad in engine buffers, and the same quad in raw GL buffers.
struct Batch
{
    std::unique_ptr<VertexData> vertices{new VertexData()};
    std::unique_ptr<IndexData> indexes{new IndexData()};
    RenderOperation op;
    GLuint rawVbo = 0, rawIbo = 0;

    Batch()
    {
        vertices->vertexDeclaration->addElement(0, 0, VET_FLOAT3, VES_POSITION);
        vertices->vertexDeclaration->addElement(0, 12, VET_COLOUR_ABGR, VES_DIFFUSE);
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(Vertex), 4, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        vb->writeData(0, sizeof(kQuad), kQuad);
        vertices->vertexBufferBinding->setBinding(0, vb);
        vertices->vertexCount = 4;
        indexes->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::IT_16BIT, 6, HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        indexes->indexBuffer->writeData(0, sizeof(kQuadIndexes), kQuadIndexes);
        indexes->indexCount = 6;
        op.vertexData = vertices.get();
        op.indexData = indexes.get();
        op.useIndexes = true;
        op.operationType = RenderOperation::OT_TRIANGLE_LIST;

        rawVbo = rawBuffer(GL_ARRAY_BUFFER_ARB, sizeof(kQuad), kQuad);
        rawIbo = rawBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(kQuadIndexes), kQuadIndexes);
    }
    ~Batch()
    {
        glDeleteBuffersARB(1, &rawVbo);
        glDeleteBuffersARB(1, &rawIbo);
    }
};

/// The state one draw asks for; the same table drives both paths.
struct DrawState
{
    Matrix4 world;
    GLfloat glModelView[16];  // view * world, column-major, as a raw program would keep it
    bool blend;
    CompareFunction depthFunc;
    GLenum glDepthFunc;
};

class DrawBenchmark
{
public:
    DrawBenchmark(GLRenderSystem* rs, int draws) : mRs(rs), mStates(draws)
    {
        const CompareFunction funcs[3] = {CMPF_LESS_EQUAL, CMPF_LESS, CMPF_ALWAYS_PASS};
        const GLenum glFuncs[3] = {GL_LEQUAL, GL_LESS, GL_ALWAYS};
        for (int i = 0; i < draws; ++i)
        {
            DrawState& s = mStates[i];
            s.world.makeTrans(Vector3(0.001f * (i % 100), 0, -0.0001f * (i % 7)));
            // The view is identity, so view * world is the world matrix; GL wants it column-major.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    s.glModelView[c * 4 + r] = s.world[r][c];
            s.blend = (i / 2) % 2 == 1;
            s.depthFunc = funcs[i % 3];
            s.glDepthFunc = glFuncs[i % 3];
        }
    }

    void engineFrame()
    {
        mRs->_beginFrame();
        for (size_t i = 0; i < mStates.size(); ++i)
        {
            const DrawState& s = mStates[i];
            mRs->_setWorldMatrix(s.world);
            mRs->_setSceneBlending(s.blend ? SBF_SOURCE_ALPHA : SBF_ONE, s.blend ? SBF_ONE_MINUS_SOURCE_ALPHA : SBF_ZERO);
            mRs->_setDepthBufferFunction(s.depthFunc);
            mRs->_render(mBatches[i % kMeshes].op);
        }
        mRs->_endFrame();
        glFinish();
    }

    /// The least a hand-written GL 1.5 program does for the same picture: client state
    /// and matrix mode set once a frame, then per draw the state that changes, the
    /// buffers and the draw. It changes GL behind the render system, so the render
    /// system's record is forgotten afterwards (as its documentation asks).
    void rawFrame()
    {
        glMatrixMode(GL_MODELVIEW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        for (size_t i = 0; i < mStates.size(); ++i)
        {
            const DrawState& s = mStates[i];
            const Batch& b = mBatches[i % kMeshes];
            glLoadMatrixf(s.glModelView);
            if (s.blend)
            {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            else
            {
                glDisable(GL_BLEND);
            }
            glDepthFunc(s.glDepthFunc);
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.rawVbo);
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(0));
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(12));
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.rawIbo);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(0));
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glFinish();
        mRs->forgetGLState();
    }

    /// Heap allocations of one steady-state engine frame, split by call: {_render, setters}.
    std::pair<unsigned long, unsigned long> engineAllocations()
    {
        unsigned long render = 0, setters = 0;
        mRs->_beginFrame();
        for (size_t i = 0; i < mStates.size(); ++i)
        {
            const DrawState& s = mStates[i];
            setters += countAllocations([&] {
                mRs->_setWorldMatrix(s.world);
                mRs->_setSceneBlending(s.blend ? SBF_SOURCE_ALPHA : SBF_ONE,
                                       s.blend ? SBF_ONE_MINUS_SOURCE_ALPHA : SBF_ZERO);
                mRs->_setDepthBufferFunction(s.depthFunc);
            });
            render += countAllocations([&] { mRs->_render(mBatches[i % kMeshes].op); });
        }
        mRs->_endFrame();
        glFinish();
        return {render, setters};
    }

private:
    GLRenderSystem* mRs;
    Batch mBatches[kMeshes];
    std::vector<DrawState> mStates;
};

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "DrawBench");
    bool hookWorks = checkAllocHook();

    Engine e("DrawBench.log");
    e.bringUp(8, 8);
    // One pixel of the window: the driver still runs every per-draw path, but rasterizes nothing to speak of.
    Viewport* vp = e.window->addViewport(0, 0, 0, 1.0f / 8, 1.0f / 8);
    GLRenderSystem* rs = static_cast<GLRenderSystem*>(e.rs);
    rs->_setViewport(vp);
    rs->_setViewMatrix(Matrix4::IDENTITY);
    rs->_setProjectionMatrix(Matrix4::IDENTITY);
    rs->_setCullingMode(CULL_NONE);
    rs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    GLCalls::install();

    Report report("DrawBench");
    const int sizes[2] = {1000, 10000};
    for (int n : sizes)
    {
        DrawBenchmark b(rs, n);
        const std::string caseName = "N=" + std::to_string(n);
        if (opt.callgrind)
        {
            // Warm both paths up (first-use work in the driver), then count one frame each.
            b.engineFrame(), b.rawFrame();
            CostSplit vesk = instructionSplit(caseName + " vesk", [&] { b.engineFrame(); });
            CostSplit raw = instructionSplit(caseName + " raw", [&] { b.rawFrame(); });
            report.add(caseName, "instructions/frame", double(vesk.total), double(raw.total));
            report.add(caseName, "instructions/draw", double(vesk.total) / n, double(raw.total) / n);
            report.add(caseName, "instructions outside the draw call/draw", double(vesk.outsideDraws()) / n,
                       double(raw.outsideDraws()) / n);
            report.add(caseName, "engine's own instructions/draw (RenderSystem_GL, VeskMain)",
                       double(vesk.engine) / n, 0);
            const unsigned long vCalls = countGLCalls([&] { b.engineFrame(); });
            const unsigned long rCalls = countGLCalls([&] { b.rawFrame(); });
            report.add(caseName, "GL calls/draw", double(vCalls) / n, double(rCalls) / n);
            char goal[200];
            std::snprintf(goal, sizeof(goal), "%s: the engine's own code costs %.0f instructions per draw (goal: at most 600): %s.",
                          caseName.c_str(), double(vesk.engine) / n, vesk.engine <= 600.0 * n ? "met" : "not met");
            report.note(goal);
            continue;
        }

        int runs = opt.quick ? 3 : (n >= 10000 ? 31 : 101);
        auto t = medianPairNs(5, runs, [&] { b.engineFrame(); }, [&] { b.rawFrame(); });
        report.add(caseName, "ms/frame", t.first / 1e6, t.second / 1e6);
        report.add(caseName, "ns/draw", t.first / n, t.second / n);

        const std::map<std::string, unsigned long> vPer = GLCalls::callsByFunction([&] { b.engineFrame(); });
        const std::map<std::string, unsigned long> rPer = GLCalls::callsByFunction([&] { b.rawFrame(); });
        const unsigned long vCalls = GLCalls::sum(vPer), rCalls = GLCalls::sum(rPer);
        report.add(caseName, "GL calls/frame", double(vCalls), double(rCalls));
        report.add(caseName, "GL calls/draw", double(vCalls) / n, double(rCalls) / n);

        if (n == sizes[0])
            report.note(GLCalls::differences("GL calls per frame of " + std::to_string(n) +
                                                 " draws, render system vs raw loop, where they differ:",
                                             vPer, rPer));

        if (hookWorks)
        {
            b.engineFrame();  // steady state: whatever a first frame sets up is done
            std::pair<unsigned long, unsigned long> a = b.engineAllocations();
            unsigned long rawAllocs = countAllocations([&] { b.rawFrame(); });
            // Raw column: the raw loop's allocations per draw, all of them the driver's own.
            report.add(caseName, "heap allocations per _render (raw: per draw)", double(a.first) / n, double(rawAllocs) / n);
            report.add(caseName, "heap allocations per state setter", double(a.second) / (3.0 * n), 0);
            report.add(caseName, "heap allocations/frame", double(a.first + a.second), double(rawAllocs));
        }
    }
    report.print();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR)
    {
        std::fprintf(stderr, "GL error 0x%x\n", err);
        return 1;
    }
    return 0;
}
