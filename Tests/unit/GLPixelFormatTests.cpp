// The GL pixel-format tables in both directions, mip counts, power-of-two rounding and
// the float-filtering renderer lists, without a context.

// Before the GL headers, whose X11 macros clash with its names.
#include <gtest/gtest.h>

#include "textures/VeskGLPixelFormat.h"
#include "textures/VeskGLTextureManager.h"

using namespace Vesk;

// Walks the forward mapping by format number, so a format that is renumbered or moved shows up as
// a failing row. Each row drives six lookups: origin format, origin type, internal format with and
// without gamma, and the two closest lookups, whose expected values are derived from the row
// instead of being stored in it.
TEST(GLPixelFormat, ForwardTableEveryRow)
{
    struct Row
    {
        // A plain int, cast to PixelFormat in the loop, so the table can also hold -1 and 1000.
        // Those two rows expect the same zeros as a format without GL equivalent.
        int pf;
        // Zero means the lookup has no answer, and the columns are independent: row 4 has a
        // storage format but no origin format, row 13 the reverse. The compressed rows 17, 19 and
        // 21 name their own format as origin and have no data type.
        GLenum format, type, internal, gamma;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0},
        {1, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE8, GL_LUMINANCE8},
        {2, GL_LUMINANCE, GL_UNSIGNED_SHORT, GL_LUMINANCE16, GL_LUMINANCE16},
        {3, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA8, GL_ALPHA8},
        {4, 0, 0, GL_LUMINANCE4_ALPHA4, GL_LUMINANCE4_ALPHA4},
        {5, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE8_ALPHA8},
        {6, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB5, GL_RGB5},
        {7, GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV, GL_RGB5, GL_RGB5},
        {8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_RGBA4, GL_RGBA4},
        {9, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_RGB5_A1, GL_RGB5_A1},
        {10, GL_BGR, GL_UNSIGNED_BYTE, GL_RGB8, GL_SRGB8_EXT},
        {11, GL_RGB, GL_UNSIGNED_BYTE, GL_RGB8, GL_SRGB8_EXT},
        {12, GL_BGRA, GL_UNSIGNED_BYTE, GL_RGBA8, GL_SRGB8_ALPHA8_EXT},
        {13, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0},
        {14, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, GL_RGBA8, GL_SRGB8_ALPHA8_EXT},
        {15, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB10_A2, GL_RGB10_A2},
        {16, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, GL_RGB10_A2, GL_RGB10_A2},
        {17, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
         GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},
        {18, 0, 0, 0, 0},
        {19, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
         GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT},
        {20, 0, 0, 0, 0},
        {21, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
         GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},
        {22, GL_RGB, GL_HALF_FLOAT_ARB, GL_RGB16F_ARB, GL_RGB16F_ARB},
        {23, GL_RGBA, GL_HALF_FLOAT_ARB, GL_RGBA16F_ARB, GL_RGBA16F_ARB},
        {24, GL_RGB, GL_FLOAT, GL_RGB32F_ARB, GL_RGB32F_ARB},
        {25, GL_RGBA, GL_FLOAT, GL_RGBA32F_ARB, GL_RGBA32F_ARB},
        {26, GL_BGRA, GL_UNSIGNED_BYTE, GL_RGB8, GL_SRGB8_EXT},
        {27, GL_RGBA, GL_UNSIGNED_BYTE, GL_RGB8, GL_SRGB8_EXT},
        {28, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8, 0, 0},
        {29, 0, 0, 0, 0},
        {30, GL_RGBA, GL_UNSIGNED_SHORT, GL_RGBA16, GL_RGBA16},
        {31, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, GL_R3_G3_B2, GL_R3_G3_B2},
        {32, GL_LUMINANCE, GL_HALF_FLOAT_ARB, GL_LUMINANCE16F_ARB, GL_LUMINANCE16F_ARB},
        {33, GL_LUMINANCE, GL_FLOAT, GL_LUMINANCE32F_ARB, GL_LUMINANCE32F_ARB},
        {34, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE16_ALPHA16},
        {35, GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_ARB, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA16F_ARB},
        {36, GL_LUMINANCE_ALPHA, GL_FLOAT, GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA32F_ARB},
        {37, GL_RGB, GL_UNSIGNED_SHORT, GL_RGB16, GL_RGB16},
        {38, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE16_ALPHA16},
        {-1, 0, 0, 0, 0},
        {1000, 0, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        // The checks below sit on the same source lines for all rows, so a failure needs the row's
        // number to be traceable.
        SCOPED_TRACE(r.pf);
        const PixelFormat pf = static_cast<PixelFormat>(r.pf);
        EXPECT_EQ(GLPixelUtil::getGLOriginFormat(pf), r.format);
        EXPECT_EQ(GLPixelUtil::getGLOriginDataType(pf), r.type);
        EXPECT_EQ(GLPixelUtil::getGLInternalFormat(pf, false), r.internal);
        EXPECT_EQ(GLPixelUtil::getGLInternalFormat(pf, true), r.gamma);
        // A zero in the table becomes a default here. Row 13 has no internal format, so the
        // closest lookup must give GL_RGBA8.
        EXPECT_EQ(GLPixelUtil::getClosestGLInternalFormat(pf, false), r.internal ? r.internal : GLenum(GL_RGBA8));
        // With gamma the default is GL_SRGB8_EXT, which has no alpha, unlike the default without
        // gamma.
        EXPECT_EQ(GLPixelUtil::getClosestGLInternalFormat(pf, true), r.gamma ? r.gamma : GLenum(GL_SRGB8_EXT));
    }
}

// The reverse direction cannot be a plain inversion, because the forward table stores formats 10,
// 11, 26 and 27 alike as GL_RGB8 and a single one can come back. Several GL values may also share
// an answer: 0x8043 and 0x8045 both give 5. Values outside the list give 12.
TEST(GLPixelFormat, ReverseTableEveryRow)
{
    const std::pair<GLenum, int> rows[] = {
        {0x2A10, 31}, {0x803C, 3},  {0x8040, 1},  {0x8042, 2},  {0x8043, 5},  {0x8045, 5},  {0x8048, 34},
        {0x8050, 6},  {0x8051, 26}, {0x8054, 37}, {0x8056, 8},  {0x8057, 9},  {0x8058, 12}, {0x8059, 15},
        {0x805B, 30}, {0x83F0, 17}, {0x83F1, 17}, {0x83F2, 19}, {0x83F3, 21}, {0x8814, 25}, {0x8815, 24},
        {0x8818, 33}, {0x8819, 36}, {0x881A, 23}, {0x881B, 22}, {0x881E, 32}, {0x881F, 35}, {0x8C41, 26},
        {0x8C43, 12}, {0x8C4C, 17}, {0x8C4D, 17}, {0x8C4E, 19}, {0x8C4F, 21}, {0x8D62, 6},
        // Anything else, unsized formats included.
        {GL_RGBA, 12}, {GL_RGB, 12}, {0, 12}, {0xFFFFFFFF, 12},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GLPixelUtil::getClosestVESKFormat(r.first), r.second) << std::hex << r.first;
}

// The third argument picks the storage for both 5-6-5 orders. Gamma must not change it, and the
// plain and the closest lookup must agree. The forward table above leaves the argument out and
// expects GL_RGB5.
TEST(GLPixelFormat, FiveSixFiveStorageFollowsTheDriver)
{
    // GL_RGB565 keeps green's sixth bit; drivers without it store 5-5-5 (GL_RGB5).
    struct Case
    {
        bool rgb565;
        GLenum internal;
    };
    const Case cases[] = {{true, GL_RGB565}, {false, GL_RGB5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rgb565);
        for (PixelFormat pf : {PF_R5G6B5, PF_B5G6R5})
            for (bool gamma : {false, true})
            {
                EXPECT_EQ(GLPixelUtil::getGLInternalFormat(pf, gamma, c.rgb565), c.internal);
                EXPECT_EQ(GLPixelUtil::getClosestGLInternalFormat(pf, gamma, c.rgb565), c.internal);
            }
        // The flag concerns 5-6-5 alone: a format with an alpha bit keeps GL_RGB5_A1 in both
        // cases.
        EXPECT_EQ(GLPixelUtil::getGLInternalFormat(PF_A1R5G5B5, false, c.rgb565), GLenum(GL_RGB5_A1));
    }
}

// The count is how often the largest side can be halved before it reaches one: 256 gives 8, 4x4x16
// gives 4 from its depth, and 3x5 gives 2 (5, 2, 1). 1x1x1 has nothing to halve and still gives 1.
// A zero width or height gives 0, while a zero depth is ignored, so 8x8x0 gives 3.
TEST(GLPixelFormat, MaxMipmaps)
{
    struct Case
    {
        size_t w, h, d, mips;
    };
    const Case cases[] = {{256, 256, 1, 8}, {256, 16, 1, 8}, {1, 1, 1, 1}, {0, 64, 1, 0}, {64, 0, 1, 0},
                          {4, 4, 16, 4},    {512, 256, 1, 9}, {3, 5, 1, 2}, {1, 1, 2, 1}, {8, 8, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(GLPixelUtil::getMaxMipmaps(c.w, c.h, c.d, PF_A8R8G8B8), c.mips)
            << c.w << "x" << c.h << "x" << c.d;
    // The format plays no part.
    EXPECT_EQ(GLPixelUtil::getMaxMipmaps(64, 64, 1, PF_DXT1), 6u);
}

// Exact powers of two must come back unchanged and 0 must stay 0; 65 goes up to 128 because
// rounding never goes down to the nearer 64.
TEST(GLPixelFormat, PowerOfTwoWithoutARenderSystem)
{
    // Nothing says the driver takes any size, so sizes round up.
    const std::pair<size_t, size_t> cases[] = {{1, 1}, {3, 4}, {64, 64}, {65, 128}, {0, 0}, {300, 512}, {200, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(GLPixelUtil::optionalPO2(c.first), c.second) << c.first;
}

// The answer depends on the renderer and the component type together: the GeForce 6600 string
// passes for 16-bit floats and fails for 32-bit ones, while the 8800 GTX string passes for 32-bit.
TEST(GLTextureManager, FloatFilteringRendererLists)
{
    EXPECT_TRUE(GLTextureManager::rendererFiltersFloat("NVIDIA GeForce 8800 GTX", PCT_FLOAT32));
    EXPECT_TRUE(GLTextureManager::rendererFiltersFloat("GeForce 6600/PCI", PCT_FLOAT16));
    EXPECT_FALSE(GLTextureManager::rendererFiltersFloat("GeForce 6600/PCI", PCT_FLOAT32));
    EXPECT_FALSE(GLTextureManager::rendererFiltersFloat("geforce 8800", PCT_FLOAT16)); // case-sensitive
    EXPECT_FALSE(GLTextureManager::rendererFiltersFloat("llvmpipe (LLVM 15.0.6, 256 bits)", PCT_FLOAT16));
    // A component type that is not a float gives false even for a renderer from the float lists.
    EXPECT_FALSE(GLTextureManager::rendererFiltersFloat("GeForce 8800", PCT_BYTE));
}
