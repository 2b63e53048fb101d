// Texture upload through the engine's pixel buffers against raw glTexSubImage2D of the
// same bytes, and the engine's pixel conversion against memcpy, in one run.
// Needs an X display (DISPLAY); run from the directory holding RenderSystem_GL.
// Wall time only: the 16 MiB copies would take minutes under callgrind.

#include "VeskBench.h"

#include "textures/VeskGLPixelFormat.h"
#include "core/VeskGLRenderSystem.h"
#include "textures/VeskGLTexture.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskTextureManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Vesk;

namespace {

/// Best of `rounds` timings of `reps` runs of f, in seconds per run.
double best(int rounds, int reps, const std::function<void()>& f)
{
    double bestTime = 1e30;
    for (int r = 0; r < rounds; ++r)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i)
            f();
        auto t1 = std::chrono::steady_clock::now();
        bestTime = std::min(bestTime, std::chrono::duration<double>(t1 - t0).count() / reps);
    }
    return bestTime;
}

VeskBench::Report gReport("TextureUploadBench");

/// Time per run (ratio: engine time / baseline time) and throughput of the texture bytes.
void report(const char* what, double engine, double raw, double bytes, const char* rawName)
{
    gReport.add(what, std::string("ms (baseline: ") + rawName + ")", engine * 1e3, raw * 1e3);
    gReport.add(what, "MB/s", bytes / engine / 1e6, bytes / raw / 1e6);
}

}

int main(int argc, char** argv)
{
    VeskBench::Options opt = VeskBench::init(argc, argv, "TextureUploadBench");
    const size_t size = 2048;
    VeskBench::Engine engine("TextureUploadBench.log");
    engine.bringUp(64, 64);
    GLRenderSystem* rs = static_cast<GLRenderSystem*>(engine.rs);
    const int rounds = opt.quick ? 2 : 5;

    std::vector<unsigned char> pixels(size * size * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 2654435761u >> 13);

    TextureManager& tm = TextureManager::getSingleton();
    const int mips = static_cast<int>(GLPixelUtil::getMaxMipmaps(size, size, 1, PF_A8R8G8B8));
    TexturePtr tex = tm.createManual("bench", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, TEX_TYPE_2D,
                                     size, size, 1, mips, PF_A8R8G8B8, TU_DYNAMIC_WRITE_ONLY);
    GLuint raw = 0;
    glGenTextures(1, &raw);
    glBindTexture(GL_TEXTURE_2D, raw);
    {
        size_t w = size;
        for (int level = 0; level <= mips; ++level, w = std::max<size_t>(1, w / 2))
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(w), 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, 0);
    }
    // Raw GL bound its own texture: the render system's record of the binding is stale.
    rs->forgetGLState();

    // Top level: the direct path (a GL format, no scaling) against the same call made by hand.
    HardwarePixelBufferSharedPtr top = tex->getBuffer(0, 0);
    PixelBox box(size, size, 1, PF_A8R8G8B8, pixels.data());
    const double bytes = static_cast<double>(size * size * 4);
    double e = best(rounds, 10, [&] {
        top->blitFromMemory(box);
        glFinish();
    });
    double r = best(rounds, 10, [&] {
        glBindTexture(GL_TEXTURE_2D, raw);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(size), static_cast<GLsizei>(size), GL_BGRA,
                        GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        // The binding changed behind the render system.
        rs->forgetGLState();
    });
    report("2048x2048 RGBA8 upload", e, r, bytes, "glTexSubImage2D");

    // The whole mip chain, level by level.
    double chainBytes = 0;
    for (size_t w = size;; w /= 2)
    {
        chainBytes += static_cast<double>(w * w * 4);
        if (w == 1)
            break;
    }
    e = best(rounds, 5, [&] {
        size_t w = size;
        for (int level = 0; level <= mips; ++level, w = std::max<size_t>(1, w / 2))
            tex->getBuffer(0, static_cast<size_t>(level))->blitFromMemory(PixelBox(w, w, 1, PF_A8R8G8B8, pixels.data()));
        glFinish();
    });
    r = best(rounds, 5, [&] {
        glBindTexture(GL_TEXTURE_2D, raw);
        size_t w = size;
        for (int level = 0; level <= mips; ++level, w = std::max<size_t>(1, w / 2))
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(w), GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
        rs->forgetGLState();
    });
    report("2048x2048 RGBA8 mip chain upload", e, r, chainBytes, "glTexSubImage2D");

    // Conversion in memory: bytes R, G, B to A8R8G8B8 words, against copying the output's bytes.
    std::vector<unsigned char> rgb(size * size * 3), out(size * size * 4);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 40503u >> 7);
    PixelBox src(size, size, 1, PF_BYTE_RGB, rgb.data()), dst(size, size, 1, PF_A8R8G8B8, out.data());
    e = best(rounds, 5, [&] { PixelUtil::bulkPixelConversion(src, dst); });
    r = best(rounds, 5, [&] { std::memcpy(out.data(), pixels.data(), out.size()); });
    report("RGB8 -> BGRA8 conversion (out)", e, r, static_cast<double>(out.size()), "memcpy");

    glDeleteTextures(1, &raw);
    tex.reset();
    tm.removeAll();
    gReport.print();
    return 0;
}
