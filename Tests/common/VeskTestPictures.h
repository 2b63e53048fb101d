#ifndef VESK_TEST_PICTURES_H
#define VESK_TEST_PICTURES_H

// The known picture render-texture tests draw and check: a background with a corner of
// another colour, drawn through the engine's own frame, read back from the texture.
// Include after VeskTestMedia.h and VeskTestSupport.h (GL's headers come last).

#include "VeskTestMedia.h"
#include "VeskTestSupport.h"

#include "VeskGLTestFixture.h"

#include "VeskColourValue.h"
#include "VeskRenderTarget.h"
#include "VeskViewport.h"

#include <sstream>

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

}

#endif
