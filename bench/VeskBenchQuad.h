#ifndef VESK_BENCH_QUAD_H
#define VESK_BENCH_QUAD_H

// What the program benchmarks share: an indexed quad over clip space in engine buffers (the
// draw they put after each batch so that both paths draw the same), the picture check and
// the measurement of their two cases.

#include "VeskBench.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskViewport.h"
#include "VeskRenderOperation.h"
#include "VeskVertexIndexData.h"

#include <GL/gl.h>

#include <cstdio>
#include <map>
#include <string>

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

/** The measurement both program benchmarks make, for `first` (the program work alone) and
    "with draws": instructions under callgrind, otherwise wall time and GL calls per frame, and
    the goals on `first` (GL calls and instructions within 1.15 x raw). For `first` also a row
    against a raw loop making exactly the render system's GL calls, which isolates the
    engine's own share. The benchmark gives engineFrame(draw) and rawFrame(draw, sameCalls);
    `onWall(caseName, draw, engineCalls, rawCalls)` adds what one benchmark reports beyond. */
template <typename Bench, typename OnWall>
void measureProgramCases(const Options& opt, bool hookWorks, Report& report, Bench& b, int n, const std::string& first,
                         const std::string& goalLabel, OnWall&& onWall)
{
    const std::string sameCallsCase = first + ", raw with the render system's calls";
    for (bool draw : {false, true})
    {
        const std::string caseName = draw ? "with draws" : first;
        if (opt.callgrind)
        {
            b.engineFrame(draw), b.rawFrame(draw, false);
            const uint64_t vesk = instructions(caseName + " vesk", [&] { b.engineFrame(draw); });
            const uint64_t raw = instructions(caseName + " raw", [&] { b.rawFrame(draw, false); });
            report.add(caseName, "instructions/frame", double(vesk), double(raw));
            report.add(caseName, "instructions/draw", double(vesk) / n, double(raw) / n);
            if (draw)
                continue;
            b.rawFrame(false, true);
            const uint64_t same = instructions(caseName + " raw same calls", [&] { b.rawFrame(false, true); });
            report.add(sameCallsCase, "instructions/draw", double(vesk) / n, double(same) / n);
            report.note(goalNote(goalLabel + ": instructions outside the draw call", double(vesk) / double(raw), 1.15));
            continue;
        }
        const int runs = opt.quick ? 3 : 101;
        auto t = medianPairNs(5, runs, [&] { b.engineFrame(draw); }, [&] { b.rawFrame(draw, false); });
        report.add(caseName, "ms/frame", t.first / 1e6, t.second / 1e6);
        report.add(caseName, "ns/draw", t.first / n, t.second / n);
        const auto vCalls = GLCalls::callsByFunction([&] { b.engineFrame(draw); });
        const auto rCalls = GLCalls::callsByFunction([&] { b.rawFrame(draw, false); });
        report.add(caseName, "GL calls/frame", double(GLCalls::sum(vCalls)), double(GLCalls::sum(rCalls)));
        onWall(caseName, draw, vCalls, rCalls);
        if (draw)
            continue;
        auto same = medianPairNs(5, runs, [&] { b.engineFrame(false); }, [&] { b.rawFrame(false, true); });
        report.add(sameCallsCase, "ns/draw", same.first / n, same.second / n);
        report.note(goalNote(goalLabel + ": GL calls", double(GLCalls::sum(vCalls)) / double(GLCalls::sum(rCalls)), 1.15));
    }
    if (hookWorks && !opt.callgrind)
    {
        b.engineFrame(false);
        report.add(first, "heap allocations/draw", double(b.engineAllocations()) / n, 0);
    }
}

/// The program benchmarks' window: 8 x 8, drawn through its 1 x 1 corner (the driver runs
/// every per-draw path but rasterizes next to nothing), no culling, no depth test, GL calls counted.
inline Vesk::RenderSystem* setUpProgramBench(Engine& e)
{
    e.bringUp(8, 8);
    Vesk::RenderSystem* rs = e.rs;
    rs->_setViewport(e.window->addViewport(0, 0, 0, 1.0f / 8, 1.0f / 8));
    rs->_setCullingMode(Vesk::CULL_NONE);
    rs->_setDepthBufferCheckEnabled(false);
    GLCalls::install();
    return rs;
}

/// Prints the report; the exit code is 1 when GL has an error pending.
inline int printAndCheckGL(Report& report)
{
    report.print();
    const GLenum err = glGetError();
    if (err == GL_NO_ERROR)
        return 0;
    std::fprintf(stderr, "GL error 0x%x\n", err);
    return 1;
}

}

#endif
