// Short buffer locks through the scratch pool, against the same GL work done
// with raw glBufferSubData in the same run, plus the pool's allocate/free pair.
// Counts heap allocations made while locking (the goal is none).
//
// Usage: BufferLockBench [--quick]   (needs DISPLAY; --quick runs few iterations, for callgrind)

#include "VeskBench.h"

#include "buffers/VeskGLHardwareBufferManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Vesk;
using namespace VeskBench;

namespace {

const size_t BUFFER_SIZE = 65536;

/// Nanoseconds per call of f: the median of 5 rounds of `iterations` calls after one warm-up round.
template <typename F> double nsPerOp(long iterations, F f)
{
    glFinish();
    return medianNs(1, 5, [&] {
               for (long i = 0; i < iterations; ++i)
                   f(i);
               glFinish();
           }) /
           iterations;
}

/// Instructions per call of f over `iterations` calls (0 when not under callgrind).
template <typename F> double instructionsPerOp(const std::string& label, long iterations, F f)
{
    return double(instructions(label, [&] {
               for (long i = 0; i < iterations; ++i)
                   f(i);
               glFinish();
           })) /
           iterations;
}

long iterationsFor(size_t bytes, bool quick)
{
    if (quick)
        return 200;
    long n = static_cast<long>(200000000 / (bytes + 2048));
    return std::max(2000L, std::min(n, 200000L));
}

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "BufferLockBench");
    const bool quick = opt.quick;
    const bool hookWorks = checkAllocHook();

    Engine e("BufferLockBench.log");
    e.bringUp(64, 64);
    Report report("BufferLockBench");

    HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
    HardwareVertexBufferSharedPtr vb = mgr.createVertexBuffer(16, BUFFER_SIZE / 16, HardwareBuffer::HBU_DYNAMIC);
    GLuint rawName = 0;
    glGenBuffersARB(1, &rawName);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, rawName);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, BUFFER_SIZE, 0, GL_DYNAMIC_DRAW_ARB);

    std::vector<unsigned char> source(BUFFER_SIZE), client(BUFFER_SIZE);
    for (size_t i = 0; i < BUFFER_SIZE; ++i)
        source[i] = static_cast<unsigned char>(i * 13);
    vb->writeData(0, BUFFER_SIZE, source.data());
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, rawName);
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, BUFFER_SIZE, source.data());

    const size_t sizes[] = {64, 256, 1024, 4096, 16384, 32764};
    for (int mode = 0; mode < 2; ++mode)
    {
        bool discard = mode == 0;
        for (size_t n : sizes)
        {
            long iters = iterationsFor(n, quick);
            // Offsets vary so that neither path keeps hitting one cache line; never the whole buffer.
            auto offsetOf = [n](long i) { return (static_cast<size_t>(i) * 64) % (BUFFER_SIZE - n) & ~size_t(3); };

            auto viaScratch = [&](long i) {
                size_t off = offsetOf(i);
                unsigned char* p = static_cast<unsigned char*>(
                    vb->lock(off, n, discard ? HardwareBuffer::HBL_DISCARD : HardwareBuffer::HBL_NORMAL));
                if (discard)
                    std::memcpy(p, &source[off], n);
                else
                    p[0] ^= 1, p[n - 1] ^= 1;
                vb->unlock();
            };
            // The least GL program for the same result: write-discard sends the application's data
            // straight from where it is; read-write must read back, edit, send.
            auto viaRaw = [&](long i) {
                size_t off = offsetOf(i);
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, rawName);
                if (discard)
                {
                    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, off, n, &source[off]);
                }
                else
                {
                    glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, off, n, client.data());
                    client[0] ^= 1, client[n - 1] ^= 1;
                    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, off, n, client.data());
                }
            };
            // Raw GL with the same staging copy a lock implies (the caller fills memory, GL copies it).
            auto viaRawStaged = [&](long i) {
                size_t off = offsetOf(i);
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, rawName);
                std::memcpy(client.data(), &source[off], n);
                glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, off, n, client.data());
            };

            const std::string caseName = std::string(discard ? "write-discard " : "read-write ") + std::to_string(n) + " B";
            if (opt.callgrind)
            {
                // Warm-up round, then counted rounds of the same number of locks for each path.
                for (long i = 0; i < iters; ++i)
                    viaScratch(i), viaRaw(i);
                double v = instructionsPerOp(caseName + " vesk", iters, viaScratch);
                double r = instructionsPerOp(caseName + " raw", iters, viaRaw);
                report.add(caseName, "instructions/lock vs raw", v, r);
                if (discard)
                    report.add(caseName, "instructions/lock vs staged", v,
                               instructionsPerOp(caseName + " staged", iters, viaRawStaged));
                continue;
            }

            double scratchNs = nsPerOp(iters, viaScratch);
            double rawNs = nsPerOp(iters, viaRaw);
            report.add(caseName, "ns/lock vs raw", scratchNs, rawNs);
            if (discard)
                report.add(caseName, "ns/lock vs staged", scratchNs, nsPerOp(iters, viaRawStaged));

            if (hookWorks)
            {
                unsigned long allocs = countAllocations([&] {
                    for (long i = 0; i < 1000; ++i)
                        viaScratch(i);
                });
                unsigned long rawAllocs = countAllocations([&] {
                    for (long i = 0; i < 1000; ++i)
                        viaRaw(i);
                });
                // The driver itself allocates inside glBufferSubData; what the engine adds is the difference.
                report.add(caseName, "heap allocations/lock", allocs / 1000.0, rawAllocs / 1000.0);
            }
        }
    }

    // The pool alone: one allocate/free pair on a fresh pool, and with 64 live blocks in front.
    GLHardwareBufferManagerBase* impl = static_cast<GLHardwareBufferManagerBase*>(mgr.getImpl());
    long poolIters = quick ? 1000 : 2000000;
    auto pair = [&](long) { impl->deallocateScratch(impl->allocateScratch(256)); };
    std::vector<void*> live;
    if (opt.callgrind)
    {
        report.add("pool allocate+free, fresh pool", "instructions/pair", instructionsPerOp("pool fresh", poolIters, pair), 0);
        for (int i = 0; i < 64; ++i)
            live.push_back(impl->allocateScratch(128));
        report.add("pool allocate+free, 64 live blocks before the hole", "instructions/pair",
                   instructionsPerOp("pool busy", poolIters, pair), 0);
    }
    else
    {
        report.add("pool allocate+free, fresh pool", "ns/pair", nsPerOp(poolIters, pair), 0);
        for (int i = 0; i < 64; ++i)
            live.push_back(impl->allocateScratch(128));
        report.add("pool allocate+free, 64 live blocks before the hole", "ns/pair", nsPerOp(poolIters, pair), 0);
    }
    for (void* p : live)
        impl->deallocateScratch(p);
    report.print();

    glDeleteBuffersARB(1, &rawName);
    vb.reset();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR)
    {
        std::fprintf(stderr, "GL error 0x%x\n", err);
        return 1;
    }
    return 0;
}
