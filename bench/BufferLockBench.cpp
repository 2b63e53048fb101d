// Short buffer locks through the scratch pool, against the same GL work done
// with raw glBufferSubData in the same run, plus the pool's allocate/free pair.
// Counts heap allocations made while locking (the goal is none).
//
// Usage: BufferLockBench [--quick]   (needs DISPLAY; --quick runs few iterations, for callgrind)

#include "VeskGLHardwareBufferManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Every heap allocation of the process while counting is on: operator new in any
// module, and malloc (the host allocator and the driver use it).
namespace {
bool gCounting = false;
unsigned long gAllocations = 0;
}

extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);
// Under AddressSanitizer its runtime owns malloc; the figures come from the release build.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* malloc(size_t n)
{
    if (gCounting)
        ++gAllocations;
    return __libc_malloc(n);
}

void* operator new(size_t n)
{
    if (gCounting)
        ++gAllocations;
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
#endif

using namespace Vesk;
using Clock = std::chrono::steady_clock;

namespace {

const size_t BUFFER_SIZE = 65536;

/// Best (lowest) nanoseconds per call of f over a few rounds of `iterations` calls.
template <typename F> double bestNsPerOp(long iterations, F f)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round)
    {
        glFinish();
        Clock::time_point t0 = Clock::now();
        for (long i = 0; i < iterations; ++i)
            f(i);
        glFinish();
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / iterations;
        best = std::min(best, ns);
    }
    return best;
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
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    // The hook must see both kinds of allocation, or the zero below means nothing.
    gCounting = true;
    {
        std::vector<int> probe(4);
    }
    std::free(std::malloc(16));
    gCounting = false;
    if (gAllocations != 2)
        std::printf("warning: allocation hook inactive (sanitizer build?): allocs/op below are not measured\n");
    if (!std::getenv("DISPLAY"))
    {
        std::fprintf(stderr, "BufferLockBench needs an X display (DISPLAY)\n");
        return 2;
    }

    Root root("BufferLockBench.log");
    root.loadPlugin("RenderSystem_GL");
    RenderSystem* rs = root.getRenderSystemByName("OpenGL Rendering Subsystem");
    if (!rs)
        return 2;
    root.setRenderSystem(rs);
    rs->setConfigOption("Full Screen", "No");
    root.initialise(false);
    root.createRenderWindow("bench", 64, 64, false);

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

    std::printf("%-14s %6s %11s %9s %6s %11s %6s %10s %10s\n", "lock", "bytes", "scratch ns", "raw ns", "ratio",
                "staged ns", "ratio", "allocs/op", "raw allocs");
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

            double scratchNs = bestNsPerOp(iters, viaScratch);
            double rawNs = bestNsPerOp(iters, viaRaw);
            double stagedNs = discard ? bestNsPerOp(iters, viaRawStaged) : rawNs;

            gAllocations = 0;
            gCounting = true;
            for (long i = 0; i < 1000; ++i)
                viaScratch(i);
            gCounting = false;
            double allocsPerOp = gAllocations / 1000.0;
            gAllocations = 0;
            gCounting = true;
            for (long i = 0; i < 1000; ++i)
                viaRaw(i);
            gCounting = false;
            double rawAllocsPerOp = gAllocations / 1000.0;

            std::printf("%-14s %6zu %11.1f %9.1f %6.2f %11.1f %6.2f %10.3f %10.3f\n",
                        discard ? "write-discard" : "read-write", n, scratchNs, rawNs, scratchNs / rawNs, stagedNs,
                        scratchNs / stagedNs, allocsPerOp, rawAllocsPerOp);
        }
    }

    // The pool alone: one allocate/free pair on a fresh pool, and with 64 live blocks in front.
    GLHardwareBufferManagerBase* impl = static_cast<GLHardwareBufferManagerBase*>(mgr.getImpl());
    long poolIters = quick ? 1000 : 2000000;
    double freshNs = bestNsPerOp(poolIters, [&](long) { impl->deallocateScratch(impl->allocateScratch(256)); });
    std::vector<void*> live;
    for (int i = 0; i < 64; ++i)
        live.push_back(impl->allocateScratch(128));
    double busyNs = bestNsPerOp(poolIters, [&](long) { impl->deallocateScratch(impl->allocateScratch(256)); });
    for (void* p : live)
        impl->deallocateScratch(p);
    std::printf("pool allocate+free pair: %.1f ns (fresh pool), %.1f ns (64 live blocks before the hole)\n", freshNs,
                busyNs);

    glDeleteBuffersARB(1, &rawName);
    vb.reset();
    std::printf("GL error: 0x%x\n", glGetError());
    return 0;
}
