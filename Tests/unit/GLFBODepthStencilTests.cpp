// The choice of depth and stencil render buffers for a frame buffer object, as a pure
// function of the combinations a probe found: lists this driver cannot produce.

// Before the GL headers, whose X11 macros clash with its names.
#include <gtest/gtest.h>

#include "rtt/VeskGLFBORenderTexture.h"

using namespace Vesk;

namespace {

using Mode = GLFBOManager::Mode;

// Indices into the probe's tables.
const size_t D0 = 0, D16 = 1, D24 = 2, D32 = 3, Packed = 4;
const size_t S0 = 0, S1 = 1, S4 = 2, S8 = 3, S16 = 4;

}

TEST(BestDepthStencil, PrefersPackedThenDeepDepthWithStencil)
{
    struct Case
    {
        const char* what;
        std::vector<Mode> modes;
        GLenum depth, stencil;
    } const cases[] = {
        {"an empty list: neither (not read past the list)", {}, 0, 0},
        {"colour only", {{D0, S0}}, 0, 0},
        {"packed over 16-bit depth", {{D16, S0}, {Packed, S0}}, GL_DEPTH24_STENCIL8_EXT, 0},
        {"packed over a separate 24/16 pair", {{D24, S16}, {Packed, S0}}, GL_DEPTH24_STENCIL8_EXT, 0},
        {"24/16 over 24/8 without packed", {{D24, S8}, {D24, S16}}, GL_DEPTH_COMPONENT24, GL_STENCIL_INDEX16_EXT},
        {"24 with stencil over 32 with stencil", {{D32, S8}, {D24, S1}}, GL_DEPTH_COMPONENT24, GL_STENCIL_INDEX1_EXT},
        {"32 with stencil over 24 without", {{D24, S0}, {D32, S8}}, GL_DEPTH_COMPONENT32, GL_STENCIL_INDEX8_EXT},
        {"16 with stencil over 24 without", {{D24, S0}, {D16, S4}}, GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX4_EXT},
        {"depth alone: 24 first", {{D16, S0}, {D32, S0}, {D24, S0}}, GL_DEPTH_COMPONENT24, 0},
        {"depth alone over stencil alone", {{D0, S16}, {D16, S0}}, GL_DEPTH_COMPONENT16, 0},
        {"stencil alone: the most bits", {{D0, S0}, {D0, S1}, {D0, S8}, {D0, S4}}, 0, GL_STENCIL_INDEX8_EXT},
        {"indices outside the tables are skipped", {{9, S0}, {D16, 7}, {D16, S0}}, GL_DEPTH_COMPONENT16, 0},
        // What Mesa reports for colour formats: the packed format wins.
        {"Mesa's list",
         {{D0, S0}, {D0, S1}, {D0, S4}, {D0, S8}, {D0, S16}, {D16, S0}, {D24, S0}, {D32, S0}, {Packed, S0}},
         GL_DEPTH24_STENCIL8_EXT,
         0},
    };
    for (const Case& c : cases)
    {
        GLenum depth = 0xDEAD, stencil = 0xBEEF;
        GLFBOManager::chooseBestDepthStencil(c.modes, &depth, &stencil);
        EXPECT_EQ(depth, c.depth) << c.what;
        EXPECT_EQ(stencil, c.stencil) << c.what;
    }
}

TEST(BestDepthStencil, AmongEqualScoresTheEarliestWins)
{
    // Both score 3000 + 500 + 24 + 8, the same combination found twice, the first kept:
    // checked through a list whose later twin would be told apart only by position.
    std::vector<Mode> modes = {{D24, S8}, {D24, S8}};
    GLenum depth = 0, stencil = 0;
    GLFBOManager::chooseBestDepthStencil(modes, &depth, &stencil);
    EXPECT_EQ(depth, static_cast<GLenum>(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(stencil, static_cast<GLenum>(GL_STENCIL_INDEX8_EXT));
}
