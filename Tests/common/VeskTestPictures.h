#ifndef VESK_TEST_PICTURES_H
#define VESK_TEST_PICTURES_H

// The known picture render-texture tests draw and check: a background with a corner of
// another colour, drawn through the engine's own frame, read back from the texture.
// Include after VeskTestMedia.h and VeskTestSupport.h (GL's headers come last).

#include "VeskTestMedia.h"
#include "VeskTestSupport.h"

#include "VeskColourValue.h"
#include "VeskRenderTarget.h"
#include "VeskViewport.h"

#include <GL/glew.h>

#include <sstream>
#include <vector>

namespace VeskTest {

/// 0xAARRGGBB of a colour with components 0 or 1.
inline Vesk::uint32 argb(const Vesk::ColourValue& c)
{
    auto b = [](float v) { return static_cast<Vesk::uint32>(v * 255.0f + 0.5f); };
    return b(c.a) << 24 | b(c.r) << 16 | b(c.g) << 8 | b(c.b);
}

const Vesk::ColourValue kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kYellow(1, 1, 0, 1),
    kCyan(0, 1, 1, 1), kMagenta(1, 0, 1, 1), kWhite(1, 1, 1, 1);

/** Draws the known picture into a render target: `background` everywhere, `corner` in
    the top-left quarter, through the engine's own frame (viewports cleared in order). */
inline void paint(Vesk::RenderTarget* rt, const Vesk::ColourValue& background, const Vesk::ColourValue& corner)
{
    rt->removeAllViewports();
    rt->addViewport(0)->setBackgroundColour(background);
    rt->addViewport(1, 0, 0, 0.5f, 0.5f)->setBackgroundColour(corner);
    rt->update(false);
}

/// One level of a texture as 0xAARRGGBB words, rows in texture order (row 0 first).
inline std::vector<Vesk::uint32> readLevel(GLenum bindTarget, GLenum imageTarget, GLuint name, size_t w, size_t h,
                                           size_t d)
{
    std::vector<Vesk::uint32> px(w * h * d, 0xDEADBEEF);
    glBindTexture(bindTarget, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(imageTarget, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
    return px;
}

/// Where the picture of `paint` is wrong, as text (empty when right).
inline String checkPicture(const Vesk::uint32* px, size_t w, size_t h, Vesk::uint32 background,
                           Vesk::uint32 corner)
{
    std::ostringstream out;
    const size_t probes[][2] = {{0, 0}, {w / 2 - 1, h / 2 - 1}, {w / 2, 0}, {0, h / 2}, {w - 1, h - 1},
                                {w / 2, h / 2}, {w - 1, 0}, {0, h - 1}};
    for (const auto& p : probes)
    {
        const size_t x = p[0], y = p[1];
        const Vesk::uint32 want = (x < w / 2 && y < h / 2) ? corner : background;
        const Vesk::uint32 got = px[y * w + x];
        if (got != want)
            out << "(" << x << ", " << y << ") is " << std::hex << got << ", not " << want << std::dec << "; ";
    }
    return out.str();
}

/// Writes a picture that failed its check, for looking at.
inline void keep(const String& name, const std::vector<Vesk::uint32>& px, size_t w, size_t h)
{
    std::vector<unsigned char> rgb;
    for (Vesk::uint32 p : px)
        rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                               static_cast<unsigned char>(p)});
    writeFile(artifactPath(name + ".png"), encodePNG(static_cast<int>(w), static_cast<int>(h), 3, rgb.data()));
}

}

#endif
