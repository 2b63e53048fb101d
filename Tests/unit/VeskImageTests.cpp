// Pixel formats and conversion, images and their codecs, data streams, resource groups
// and resource states of the host, without GL.

#include "VeskTestMedia.h"
#include "VeskTestSupport.h"

#include "VeskException.h"
#include "VeskImage.h"
#include "VeskResource.h"
#include "VeskResourceGroupManager.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Vesk;
using namespace VeskTest;

namespace {

// Turns a test's bytes into the shared stream that Image::load takes. The const_cast only meets
// the constructor's parameter type; the tests never write through the stream.
DataStreamPtr memStream(const Bytes& b, const String& name = "mem")
{
    // The stream copies, so the test's bytes may go.
    MemoryDataStream src(const_cast<unsigned char*>(b.data()), b.size());
    DataStreamPtr s(new MemoryDataStream(src));
    (void)name;
    return s;
}

// Reads four bytes as a little-endian word, whatever the alignment of p: 33 22 11 FF gives
// 0xFF112233. The top byte is cast before the shift because it would otherwise be promoted to int,
// where 0xFF << 24 does not fit.
uint32 word(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32>(p[3]) << 24; }

}

TEST(PixelUtil, FormatPropertiesTable)
{
    // One format with all its expected properties. The bits are in the order red, green, blue,
    // alpha; luminance and depth are listed in the red place, as in the rows for PF_L8 and
    // PF_DEPTH.
    struct Row
    {
        PixelFormat f;
        size_t bytes;
        size_t components;
        PixelComponentType type;
        unsigned flags;
        int bits[4];
    };
    const unsigned NE = PFF_NATIVEENDIAN, AL = PFF_HASALPHA, LU = PFF_LUMINANCE, FL = PFF_FLOAT;
    // Bytes and components are independent: PF_X8B8G8R8 takes 4 bytes for 3 components, since the
    // X byte is padding. Compressed formats have 0 bytes per element because their size is only
    // defined per block.
    const Row rows[] = {
        {PF_L8, 1, 1, PCT_BYTE, NE | LU, {8, 0, 0, 0}},
        {PF_L16, 2, 1, PCT_SHORT, NE | LU, {16, 0, 0, 0}},
        {PF_A8, 1, 1, PCT_BYTE, NE | AL, {0, 0, 0, 8}},
        {PF_A4L4, 1, 2, PCT_BYTE, NE | AL | LU, {4, 0, 0, 4}},
        {PF_BYTE_LA, 2, 2, PCT_BYTE, NE | AL | LU, {8, 0, 0, 8}},
        {PF_R5G6B5, 2, 3, PCT_BYTE, NE, {5, 6, 5, 0}},
        {PF_A4R4G4B4, 2, 4, PCT_BYTE, NE | AL, {4, 4, 4, 4}},
        {PF_A1R5G5B5, 2, 4, PCT_BYTE, NE | AL, {5, 5, 5, 1}},
        {PF_R8G8B8, 3, 3, PCT_BYTE, NE, {8, 8, 8, 0}},
        {PF_A8R8G8B8, 4, 4, PCT_BYTE, NE | AL, {8, 8, 8, 8}},
        {PF_X8B8G8R8, 4, 3, PCT_BYTE, NE, {8, 8, 8, 0}},
        {PF_A2B10G10R10, 4, 4, PCT_BYTE, NE | AL, {10, 10, 10, 2}},
        {PF_R3G3B2, 1, 3, PCT_BYTE, NE, {3, 3, 2, 0}},
        {PF_DXT1, 0, 4, PCT_BYTE, PFF_COMPRESSED | AL, {0, 0, 0, 0}},
        {PF_DXT5, 0, 4, PCT_BYTE, PFF_COMPRESSED | AL, {0, 0, 0, 0}},
        {PF_FLOAT16_RGB, 6, 3, PCT_FLOAT16, FL, {16, 16, 16, 0}},
        {PF_FLOAT16_RGBA, 8, 4, PCT_FLOAT16, FL | AL, {16, 16, 16, 16}},
        {PF_FLOAT32_RGBA, 16, 4, PCT_FLOAT32, FL | AL, {32, 32, 32, 32}},
        {PF_FLOAT32_GR, 8, 2, PCT_FLOAT32, FL, {32, 32, 0, 0}},
        {PF_SHORT_RGBA, 8, 4, PCT_SHORT, AL, {16, 16, 16, 16}},
        {PF_SHORT_GR, 4, 2, PCT_SHORT, 0, {16, 16, 0, 0}},
        {PF_DEPTH, 4, 1, PCT_FLOAT32, PFF_DEPTH | FL, {32, 0, 0, 0}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(PixelUtil::getFormatName(r.f));
        EXPECT_EQ(PixelUtil::getNumElemBytes(r.f), r.bytes);
        EXPECT_EQ(PixelUtil::getComponentCount(r.f), r.components);
        EXPECT_EQ(PixelUtil::getComponentType(r.f), r.type);
        // The flags are compared as a whole, so an extra flag fails just like a missing one. The
        // predicates below are then checked against the same flags, which keeps the two ways of
        // asking in agreement.
        EXPECT_EQ(PixelUtil::getFlags(r.f), r.flags);
        EXPECT_EQ(PixelUtil::isCompressed(r.f), (r.flags & PFF_COMPRESSED) != 0);
        EXPECT_EQ(PixelUtil::isFloatingPoint(r.f), (r.flags & FL) != 0);
        EXPECT_EQ(PixelUtil::isLuminance(r.f), (r.flags & LU) != 0);
        EXPECT_EQ(PixelUtil::isDepth(r.f), (r.flags & PFF_DEPTH) != 0);
        EXPECT_EQ(PixelUtil::isNativeEndian(r.f), (r.flags & NE) != 0);
        int bits[4];
        PixelUtil::getBitDepths(r.f, bits);
        // Built-in arrays would be compared by address; as vectors their contents are compared,
        // and gtest prints both on failure.
        EXPECT_EQ(std::vector<int>(bits, bits + 4), std::vector<int>(r.bits, r.bits + 4));
        // The way back from the name also proves that names are unique within the table: if two
        // formats shared one, the lookup would be wrong for one of them.
        EXPECT_EQ(PixelUtil::getFormatFromName(PixelUtil::getFormatName(r.f)), r.f);
    }
    // Blocks of 4 x 4, rounded up: 8 bytes each for DXT1, 16 for the others.
    EXPECT_EQ(PixelUtil::getMemorySize(5, 3, 1, PF_DXT1), 2u * 1u * 8u);
    // 8 x 8 is 2 x 2 = 4 blocks of 16 bytes, times 2 slices, 128 bytes in all. Blocks span width
    // and height only; depth counts single slices.
    EXPECT_EQ(PixelUtil::getMemorySize(8, 8, 2, PF_DXT5), 4u * 16u * 2u);
    // Uncompressed sizes are pixels times element size, 27 * 6 = 162 bytes, with no padding of the
    // 18-byte rows.
    EXPECT_EQ(PixelUtil::getMemorySize(3, 3, 3, PF_FLOAT16_RGB), 27u * 6u);
}

TEST(PixelUtil, HalfFloatsRoundToNearestAndRoundTrip)
{
    // A half has 1 sign bit, 5 exponent bits with a bias of 15 and 10 mantissa bits, so 1.0 is 15
    // << 10 = 0x3C00, and -2.0 is the sign plus 16 << 10.
    EXPECT_EQ(floatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(floatToHalf(-2.0f), 0xC000);
    // The largest finite half, (2 - 2^-10) * 2^15.
    EXPECT_EQ(floatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(floatToHalf(70000.0f), 0x7C00); // overflow to infinity
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -24)), 0x0001); // smallest denormal
    // A quarter of the smallest denormal, so the nearest half is zero.
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -26)), 0x0000);
    EXPECT_EQ(floatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C00); // tie to even
    // Steps above 1.0 are 2^-10, so this value lies midway between 0x3C01 and 0x3C02 and goes up
    // to the even one, while the tie before it went down. A conversion that rounds ties always up
    // or always down fails one of the two.
    EXPECT_EQ(floatToHalf(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3C02);
    // Goes through all 65536 patterns, including both zeros, the denormals and both infinities.
    // The counter must be wider than 16 bits, or it would wrap and never reach the limit.
    for (uint32 h = 0; h < 0x10000; ++h)
    {
        // All exponent bits set and a mantissa that is not zero make a NaN; a zero mantissa is
        // infinity, which is still tested.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF))
            continue; // NaNs keep no single pattern
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<uint16>(h))), h) << std::hex << h;
    }
}

TEST(PixelUtil, PackedLayoutsLieInMemoryAsNamed)
{
    // 16 bytes is room for one pixel of the widest format in these tests, four 32-bit floats.
    unsigned char px[16];
    // Red takes the top five bits of the word: 31 << 11 = 0xF800. The check puts the word together
    // from the low byte up.
    PixelUtil::packColour(1.0f, 0.0f, 0.0f, 1.0f, PF_R5G6B5, px);
    EXPECT_EQ(px[0] | px[1] << 8, 0xF800);
    // Bytes R, G, B in memory convert to the word 0xFFRRGGBB.
    unsigned char rgb[3] = {0x11, 0x22, 0x33};
    PixelUtil::bulkPixelConversion(rgb, PF_BYTE_RGB, px, PF_A8R8G8B8, 1);
    EXPECT_EQ(word(px), 0xFF112233u);
    // The names list channels from the highest bits down, so here blue is on top and the alpha
    // missing in the source is filled with 0xFF at the bottom.
    PixelUtil::bulkPixelConversion(rgb, PF_BYTE_RGB, px, PF_B8G8R8A8, 1);
    EXPECT_EQ(word(px), 0x332211FFu);
    // The 24-bit name follows the same rule, blue in the lowest bits, hence blue first in memory.
    PixelUtil::bulkPixelConversion(rgb, PF_BYTE_RGB, px, PF_R8G8B8, 1);
    EXPECT_EQ(std::vector<int>(px, px + 3), (std::vector<int>{0x33, 0x22, 0x11}));
    // A luminance source fills all three colours; a luminance destination takes red.
    unsigned char l = 0x80;
    // The unused X byte is written as 0, unlike a real alpha channel, which would become 255.
    PixelUtil::bulkPixelConversion(&l, PF_L8, px, PF_X8R8G8B8, 1);
    EXPECT_EQ(word(px), 0x00808080u);
    // Widening from 8 to 16 bits repeats the byte, 0x11 * 257 = 0x1111, so that 0xFF reaches
    // 0xFFFF exactly.
    PixelUtil::bulkPixelConversion(rgb, PF_BYTE_RGB, px, PF_L16, 1);
    EXPECT_EQ(px[0] | px[1] << 8, 0x1111);
    // 10-bit channels keep their full range.
    uint32 w = 0xC0000000u | (0x3FFu << 20);
    // The word has alpha 3 of 3 in the top two bits and red 1023 of 1023 below it, so both must
    // read as exactly 1.0. The copy avoids writing a uint32 through a byte array's address.
    std::memcpy(px, &w, 4);
    float r, g, b, a;
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_A2R10G10B10, px);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
}

TEST(PixelUtil, BulkConversionRoundTripsWithinEachFormatsPrecision)
{
    // A fixed seed gives the same pixels on each run, so a reported pixel index can be looked into
    // again.
    std::mt19937 rng(7);
    // 257 is prime, so a conversion that handles pixels in batches of 2 to 256 always has a
    // remainder to deal with as well.
    const size_t n = 257;
    std::vector<unsigned char> src(n * 4), back(n * 4);
    for (auto& c : src)
        c = static_cast<unsigned char>(rng());
    // The bits are those that survive in the intermediate format, in the order red, green, blue,
    // alpha; 0 means that the channel is not stored at all.
    struct Row
    {
        PixelFormat f;
        int bits[4];
        bool luminance;
    };
    const Row rows[] = {
        {PF_R8G8B8, {8, 8, 8, 0}, false},        {PF_B8G8R8, {8, 8, 8, 0}, false},
        {PF_A8B8G8R8, {8, 8, 8, 8}, false},      {PF_B8G8R8A8, {8, 8, 8, 8}, false},
        {PF_R8G8B8A8, {8, 8, 8, 8}, false},      {PF_X8R8G8B8, {8, 8, 8, 0}, false},
        {PF_A2R10G10B10, {10, 10, 10, 2}, false}, {PF_A2B10G10R10, {10, 10, 10, 2}, false},
        {PF_R5G6B5, {5, 6, 5, 0}, false},        {PF_B5G6R5, {5, 6, 5, 0}, false},
        {PF_A4R4G4B4, {4, 4, 4, 4}, false},      {PF_A1R5G5B5, {5, 5, 5, 1}, false},
        {PF_R3G3B2, {3, 3, 2, 0}, false},        {PF_SHORT_RGBA, {16, 16, 16, 16}, false},
        {PF_SHORT_RGB, {16, 16, 16, 0}, false},  {PF_FLOAT16_RGBA, {16, 16, 16, 16}, false},
        {PF_FLOAT16_RGB, {16, 16, 16, 0}, false}, {PF_FLOAT32_RGBA, {32, 32, 32, 32}, false},
        {PF_FLOAT32_RGB, {32, 32, 32, 0}, false}, {PF_FLOAT32_GR, {32, 32, 0, 0}, false},
        {PF_FLOAT16_GR, {16, 16, 0, 0}, false},  {PF_SHORT_GR, {16, 16, 0, 0}, false},
        {PF_FLOAT32_R, {32, 0, 0, 0}, false},    {PF_FLOAT16_R, {16, 0, 0, 0}, false},
        {PF_L8, {8, 0, 0, 0}, true},             {PF_L16, {16, 0, 0, 0}, true},
        {PF_BYTE_LA, {8, 0, 0, 8}, true},        {PF_A4L4, {4, 0, 0, 4}, true},
        {PF_A8, {0, 0, 0, 8}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(PixelUtil::getFormatName(row.f));
        std::vector<unsigned char> mid(n * PixelUtil::getNumElemBytes(row.f));
        // Converts to the format under test and back, so every error seen is the sum of both
        // directions.
        PixelUtil::bulkPixelConversion(src.data(), PF_A8R8G8B8, mid.data(), row.f, n);
        PixelUtil::bulkPixelConversion(mid.data(), row.f, back.data(), PF_A8R8G8B8, n);
        for (size_t i = 0; i < n; ++i)
        {
            // Memory order of A8R8G8B8 is B, G, R, A.
            const int in[4] = {src[i * 4 + 2], src[i * 4 + 1], src[i * 4 + 0], src[i * 4 + 3]};
            const int out[4] = {back[i * 4 + 2], back[i * 4 + 1], back[i * 4 + 0], back[i * 4 + 3]};
            for (int c = 0; c < 4; ++c)
            {
                int bits = row.bits[c];
                int expected = in[c];
                // A luminance format keeps only red, and the way back spreads it over all three
                // colours. Green and blue are therefore compared with the red that went in, at the
                // precision of the stored luminance.
                if (row.luminance && (c == 1 || c == 2))
                {
                    bits = row.bits[0];
                    expected = in[0];
                }
                // A channel that was not stored comes back as its default: 0 for a colour, 255 for
                // alpha, whatever the source held.
                if (bits == 0)
                {
                    ASSERT_EQ(out[c], c == 3 ? 255 : 0) << "pixel " << i << " channel " << c;
                    continue;
                }
                // Half a step of the narrower representation, in 8-bit units.
                const double step = bits >= 8 ? 0.0 : 255.0 / ((1 << bits) - 1);
                // The extra 0.5 allows for rounding back to 8 bits. With 5 bits a step is 255 / 31
                // = 8.23, so a difference of up to 4 passes; with 8 bits or more the limit is 0.5,
                // which for integers means an exact match.
                ASSERT_LE(std::abs(out[c] - expected), step / 2 + 0.5) << "pixel " << i << " channel " << c;
            }
        }
    }
}

TEST(PixelUtil, ConversionHonoursBoxesAndPitches)
{
    // A 2 x 2 box at (1, 1) of a 4-wide pitched source into a packed destination.
    std::vector<uint32> src(4 * 3);
    // Each pixel holds its own index, y * 4 + x, in the blue byte, so the destination shows which
    // source pixel was read.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = 0xFF000000u | static_cast<uint32>(i);
    PixelBox s(Box(0, 0, 0, 4, 3, 1), PF_A8R8G8B8, src.data());
    // The far edges of a Box are exclusive: 1 to 3 in x and y is 2 x 2 pixels. The sub-box points
    // into the same memory and must keep the row pitch of 4, or its second row would start at
    // index 7 instead of 9.
    PixelBox sub = s.getSubVolume(Box(1, 1, 0, 3, 3, 1));
    unsigned char dst[2 * 2 * 3];
    PixelBox d(2, 2, 1, PF_R8G8B8, dst);
    PixelUtil::bulkPixelConversion(sub, d);
    EXPECT_EQ(dst[0], 5);  // (1, 1): index 5, blue byte first
    EXPECT_EQ(dst[3], 6);
    EXPECT_EQ(dst[6], 9);  // (1, 2)
    EXPECT_EQ(dst[9], 10);
    // The right edge 5 lies beyond the width of 4, so the box is refused and not clipped.
    EXPECT_THROW(s.getSubVolume(Box(3, 0, 0, 5, 1, 1)), InvalidParametersException);
    unsigned char wrong[3];
    // The sizes, 4 x 3 and 1 x 1, must agree before a byte is written: the destination holds a
    // single pixel.
    EXPECT_THROW(PixelUtil::bulkPixelConversion(s, PixelBox(1, 1, 1, PF_R8G8B8, wrong)), InvalidParametersException);
    unsigned char dxt[8] = {0};
    // Both boxes are 4 x 4, so it is the pair of formats that is refused; block data is not
    // decoded and encoded again.
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(4, 4, 1, PF_DXT1, dxt), PixelBox(4, 4, 1, PF_DXT3, dxt)),
                 UnimplementedException);
}

TEST(Image, ScaleFiltersAndConverts)
{
    // Black and white: linear filtering averages at the shared centre, nearest does not.
    unsigned char src[4] = {0, 255, 0, 255};
    PixelBox s(4, 1, 1, PF_L8, src);
    unsigned char half[2];
    // Each target pixel's centre falls midway between a black and a white source pixel, (0 + 255)
    // / 2 = 127.5, so either way of rounding is accepted.
    Image::scale(s, PixelBox(2, 1, 1, PF_L8, half), Image::FILTER_BILINEAR);
    EXPECT_NEAR(half[0], 128, 1);
    EXPECT_NEAR(half[1], 128, 1);
    // Nearest has to choose one of the two equally close pixels and takes the left one, source
    // pixels 0 and 2, both black.
    Image::scale(s, PixelBox(2, 1, 1, PF_L8, half), Image::FILTER_NEAREST);
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[1], 0);
    uint32 wide[8];
    // Enlarges and changes the format in one call. The first target centre lies left of the first
    // source centre, so it is held at the edge pixel: black, with alpha filled in.
    Image::scale(s, PixelBox(8, 1, 1, PF_A8R8G8B8, wide), Image::FILTER_BILINEAR);
    EXPECT_EQ(wide[0], 0xFF000000u);
    // Pixel 2 has its centre at 2.5 / 2 = 1.25 in the source, between black and white, so blue and
    // green are compared on a real grey.
    EXPECT_EQ(wide[2] & 0xFF, wide[2] >> 8 & 0xFF); // grey stays grey
    unsigned char dxt[8] = {0};
    EXPECT_THROW(Image::scale(PixelBox(4, 4, 1, PF_DXT1, dxt), PixelBox(2, 2, 1, PF_DXT1, dxt)), UnimplementedException);
}

TEST(Image, LevelsAndFacesAreFaceMajor)
{
    // The zero-filled bytes only supply storage of the right size; this test is about addresses
    // and extents. The first argument counts mipmaps besides the base level, so 2 means three
    // levels.
    Bytes data(Image::calculateSize(2, 6, 4, 4, 1, PF_A8R8G8B8));
    Image img;
    // Faces come before mipmaps here, the other way round from calculateSize.
    img.loadDynamicImage(data.data(), 4, 4, 1, PF_A8R8G8B8, 6, 2);
    EXPECT_TRUE(img.hasFlag(IF_CUBEMAP));
    EXPECT_EQ(img.getNumFaces(), 6u);
    // One face holds its levels of 4 x 4, 2 x 2 and 1 x 1 one after the other: 21 pixels, 84
    // bytes.
    const size_t face = (16 + 4 + 1) * 4;
    // Face 0, level 1 starts right after the 16 base pixels of 4 bytes.
    EXPECT_EQ(static_cast<unsigned char*>(img.getPixelBox(0, 1).data) - img.getData(), 64);
    // Two whole faces come first, then levels 0 and 1 of face 2: 168 + 64 + 16 = 248. With all
    // faces of one level stored together the offset would be different.
    EXPECT_EQ(static_cast<unsigned char*>(img.getPixelBox(2, 2).data) - img.getData(),
              static_cast<long>(2 * face + 80));
    EXPECT_EQ(img.getPixelBox(5, 2).getWidth(), 1u);
    // Valid faces are 0 to 5 and valid levels 0 to 2, so these are the first values past each end.
    EXPECT_THROW(img.getPixelBox(6, 0), InvalidParametersException);
    EXPECT_THROW(img.getPixelBox(0, 3), InvalidParametersException);
}

TEST(ImageCodecs, DecodeWhatWasEncoded)
{
    // The odd width matters: an RGB row is 15 bytes, which BMP pads to 16, so a decoder that
    // forgets the padding shifts the later rows.
    const int w = 5, h = 3;
    Bytes rgba(w * h * 4), rgb(w * h * 3), grey(w * h);
    // The factors make neighbouring bytes differ, so swapped channels or rows in the wrong order
    // cannot go unnoticed.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<unsigned char>(i * 7 + 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 11 + 1);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<unsigned char>(i * 13);
    // The pixels pointer refers to the three buffers above, which must stay unchanged while the
    // cases are in use.
    struct Case
    {
        const char* type;
        Bytes file;
        PixelFormat format;
        const Bytes* pixels;
    };
    // The upper-case entry shows that the type is matched without regard to case.
    const Case cases[] = {
        {"png", encodePNG(w, h, 4, rgba.data()), PF_BYTE_RGBA, &rgba},
        {"PNG", encodePNG(w, h, 3, rgb.data()), PF_BYTE_RGB, &rgb},
        {"png", encodePNG(w, h, 1, grey.data()), PF_L8, &grey},
        {"tga", encodeTGA(w, h, 4, rgba.data()), PF_BYTE_RGBA, &rgba},
        {"tga", encodeTGA(w, h, 3, rgb.data()), PF_BYTE_RGB, &rgb},
        {"bmp", encodeBMP(w, h, 3, rgb.data()), PF_BYTE_RGB, &rgb},
        {"", encodePNG(w, h, 4, rgba.data()), PF_BYTE_RGBA, &rgba}, // told by its magic number
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(String(c.type) + " " + PixelUtil::getFormatName(c.format));
        Image img;
        img.load(memStream(c.file), c.type);
        ASSERT_EQ(img.getWidth(), size_t(w));
        ASSERT_EQ(img.getHeight(), size_t(h));
        ASSERT_EQ(img.getFormat(), c.format);
        // Compares the whole image, so rows must come out top first and channels in the order R,
        // G, B, whatever order the file stores them in.
        ASSERT_EQ(Bytes(img.getData(), img.getData() + img.getSize()), *c.pixels);
    }
    // JPEG is lossy: a flat colour comes back close.
    Bytes flat(16 * 16 * 3);
    for (size_t i = 0; i < flat.size(); i += 3)
    {
        flat[i] = 200;
        flat[i + 1] = 40;
        flat[i + 2] = 90;
    }
    Image jpg;
    // Encoded at quality 95 from a single colour, so there are no edges to blur and only small
    // rounding errors remain, covered by the tolerance of 4.
    jpg.load(memStream(encodeJPG(16, 16, 3, flat.data(), 95)), "jpeg");
    ASSERT_EQ(jpg.getFormat(), PF_BYTE_RGB);
    EXPECT_NEAR(jpg.getData()[0], 200, 4);
    EXPECT_NEAR(jpg.getData()[1], 40, 4);
    EXPECT_NEAR(jpg.getData()[2], 90, 4);
}

TEST(ImageCodecs, BadInputRaisesAndLeavesTheImage)
{
    Image img;
    Bytes grey(4, 9);
    // Starts from a valid image, so that the end of the test can show that failed loads did not
    // replace it.
    img.loadDynamicImage(grey.data(), 2, 2, 1, PF_L8);
    Bytes png = encodePNG(2, 2, 1, grey.data());
    try
    {
        // The bytes are a good PNG, yet the load must fail: a type that is given but unknown is
        // not overruled by the content.
        img.load(memStream(png), "xyz");
        FAIL() << "unknown type accepted";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_NE(e.getDescription().find("image type 'xyz' is unknown"), String::npos) << e.getDescription();
    }
    Bytes garbage(100, 0x5A);
    EXPECT_THROW(img.load(memStream(garbage), "png"), InvalidParametersException);
    // Without a type the codec is looked up by magic number, and these bytes match none.
    EXPECT_THROW(img.load(memStream(garbage), ""), InvalidParametersException);
    Bytes cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    EXPECT_THROW(img.load(memStream(cut), "png"), InvalidParametersException);
    // After four failed loads the image still has its first format and size, so a decoder must
    // finish before the image is changed.
    EXPECT_EQ(img.getFormat(), PF_L8);
    EXPECT_EQ(img.getWidth(), 2u);
}

namespace {

// Test bytes that depend on position. 31 is odd, so 256 bytes in a row are all different, and data
// read from a wrong offset shows up unless it is off by a multiple of 256.
Bytes ramp(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 31 + seed);
    return b;
}

}

TEST(DDSCodec, ReadsEveryKindOfSurface)
{
    // The expected mips count excludes the base level, while mipCount in the description includes
    // it, as the DDS header does.
    struct Case
    {
        const char* what;
        DDSDesc desc;
        PixelFormat format;
        size_t faces, mips, depth;
    };
    // Fills a description from one row. The last four values are the bit masks of red, green, blue
    // and alpha; they stay 0 where the four-character or numeric code names the format.
    auto d = [](uint32 w, uint32 h, uint32 depth, uint32 mips, bool cube, bool volume, uint32 cc, uint32 bits,
                uint32 flags, uint32 r, uint32 g, uint32 b, uint32 a) {
        DDSDesc x;
        x.width = w;
        x.height = h;
        x.depth = depth;
        x.mipCount = mips;
        x.cube = cube;
        x.volume = volume;
        x.fourCC = cc;
        x.bitCount = bits;
        x.pfFlags = flags;
        x.masks[0] = r;
        x.masks[1] = g;
        x.masks[2] = b;
        x.masks[3] = a;
        return x;
    };
    // 8 x 8 with a count of 4 means 8, 4, 2 and 1, so three mipmaps are expected; a count of 0
    // means just the base level.
    const Case cases[] = {
        {"DXT1 2D with mips", d(8, 8, 1, 4, false, false, fourCC("DXT1"), 0, 0, 0, 0, 0, 0), PF_DXT1, 1, 3, 1},
        {"DXT3 2D", d(16, 4, 1, 0, false, false, fourCC("DXT3"), 0, 0, 0, 0, 0, 0), PF_DXT3, 1, 0, 1},
        {"DXT5 cube with mips", d(8, 8, 1, 2, true, false, fourCC("DXT5"), 0, 0, 0, 0, 0, 0), PF_DXT5, 6, 1, 1},
        {"A8R8G8B8 volume with mips", d(4, 4, 4, 3, false, true, 0, 32, 0x41, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
         PF_A8R8G8B8, 1, 2, 4},
        {"X8R8G8B8", d(4, 2, 1, 0, false, false, 0, 32, 0x40, 0xFF0000, 0xFF00, 0xFF, 0), PF_X8R8G8B8, 1, 0, 1},
        {"R8G8B8", d(3, 3, 1, 0, false, false, 0, 24, 0x40, 0xFF0000, 0xFF00, 0xFF, 0), PF_R8G8B8, 1, 0, 1},
        {"R5G6B5", d(4, 4, 1, 0, false, false, 0, 16, 0x40, 0xF800, 0x7E0, 0x1F, 0), PF_R5G6B5, 1, 0, 1},
        {"L8", d(4, 4, 1, 0, false, false, 0, 8, 0x20000, 0xFF, 0, 0, 0), PF_L8, 1, 0, 1},
        {"A8L8", d(4, 4, 1, 0, false, false, 0, 16, 0x20001, 0xFF, 0, 0, 0xFF00), PF_BYTE_LA, 1, 0, 1},
        {"A16B16G16R16F cube", d(2, 2, 1, 0, true, false, 113, 0, 0, 0, 0, 0, 0), PF_FLOAT16_RGBA, 6, 0, 1},
        {"A32B32G32R32F", d(2, 2, 1, 2, false, false, 116, 0, 0, 0, 0, 0, 0), PF_FLOAT32_RGBA, 1, 1, 1},
        {"R32F", d(2, 2, 1, 0, false, false, 114, 0, 0, 0, 0, 0, 0), PF_FLOAT32_R, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // For the first case that is 4 + 1 + 1 + 1 blocks of 8 bytes, 56 in all, as levels smaller
        // than a block still take a whole one.
        const size_t size =
            Image::calculateSize(c.mips, c.faces, c.desc.width, c.desc.height, c.depth, c.format);
        Bytes payload = ramp(size, 5);
        Image img;
        img.load(memStream(encodeDDS(c.desc, payload)), "dds");
        EXPECT_EQ(img.getFormat(), c.format);
        EXPECT_EQ(img.getNumFaces(), c.faces);
        EXPECT_EQ(img.getNumMipmaps(), c.mips);
        EXPECT_EQ(img.getDepth(), c.depth);
        EXPECT_EQ(img.hasFlag(IF_3D_TEXTURE), c.depth > 1);
        EXPECT_EQ(img.hasFlag(IF_COMPRESSED), PixelUtil::isCompressed(c.format));
        // The payload must arrive byte for byte: the codec picks a pixel format that describes the
        // data as it lies and does not rearrange it.
        ASSERT_EQ(Bytes(img.getData(), img.getData() + img.getSize()), payload);
        // The last level of the last face ends the file.
        PixelBox last = img.getPixelBox(c.faces - 1, c.mips);
        // Offset plus size of the last level equals the whole payload, so the level layout leaves
        // no gap and does not run over the end.
        EXPECT_EQ(static_cast<unsigned char*>(last.data) - img.getData() + static_cast<long>(last.getConsecutiveSize()),
                  static_cast<long>(size));
    }
}

TEST(DDSCodec, TruncatedAndGarbageFilesRaiseClearly)
{
    DDSDesc desc;
    desc.width = desc.height = 8;
    desc.mipCount = 4;
    desc.fourCC = fourCC("DXT1");
    // A complete file of 128 header bytes and 56 bytes of blocks, the base for both the cuts and
    // the damaged headers below.
    const Bytes good = encodeDDS(desc, ramp(Image::calculateSize(3, 1, 8, 8, 1, PF_DXT1), 1));
    // The lengths run from 0 to 182 in steps of 7, so cuts fall inside the magic number, the
    // header and the pixel data. An empty file must report truncation too.
    for (size_t len = 0; len < good.size(); len += 7)
    {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(len));
        Image img;
        try
        {
            img.load(memStream(cut), "dds");
            // FAIL leaves the test at once, so the first length that is wrongly accepted ends the
            // loop.
            FAIL() << "accepted " << len << " bytes";
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_EQ(e.getSource(), "DDSCodec::decode");
            EXPECT_NE(e.getDescription().find("truncated"), String::npos) << e.getDescription();
        }
    }
    // One fault: a 32-bit value written over the header at a byte offset counted from the start of
    // the file, and the text that must name it.
    struct Bad
    {
        const char* what;
        size_t offset;
        uint32 value;
        const char* text;
    };
    const Bad bads[] = {
        {"magic", 0, 0x12345678, "is not a DDS file"},
        {"header size", 4, 100, "bad header size"},
        {"huge width", 16, 0x40000000, "outside the decode limits"},
        {"zero height", 12, 0, "bad size"},
        {"unknown code", 84, fourCC("ZZZZ"), "not supported"},
        {"absurd mip count", 28, 1000, "bad mipmap count"},
    };
    for (const Bad& b : bads)
    {
        SCOPED_TRACE(b.what);
        // Damages a new copy of the good file each time, so only one field is wrong and the
        // message must be about that field.
        Bytes f = good;
        // Header fields are little-endian, so the lowest byte goes first: 100 is written as 64 00
        // 00 00.
        for (int i = 0; i < 4; ++i)
            f[b.offset + i] = static_cast<unsigned char>(b.value >> (8 * i));
        try
        {
            Image img;
            img.load(memStream(f), "dds");
            FAIL() << "accepted";
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_NE(e.getDescription().find(b.text), String::npos) << e.getDescription();
        }
    }
}

TEST(DDSCodec, DX10HeadersLegacyCodesAndRedOnlyLayouts)
{
    struct Case
    {
        const char* what;
        DDSDesc desc;
        PixelFormat format;
        size_t faces, depth;
    };
    // Describes a file with the extended header. As the rows below use them, dimension 2 is 1D, 3
    // is 2D and 4 is a volume, and misc 4 marks a cube.
    auto dx10 = [](uint32 dxgi, uint32 dimension = 3, uint32 misc = 0, uint32 w = 4, uint32 h = 4, uint32 depth = 1) {
        DDSDesc x;
        x.width = w;
        x.height = h;
        x.depth = depth;
        x.volume = dimension == 4;
        x.fourCC = fourCC("DX10");
        x.dxgiFormat = dxgi;
        x.dimension = dimension;
        x.miscFlag = misc;
        return x;
    };
    // Older files put a plain format number where others have four characters, so it goes into the
    // same field.
    auto code = [](uint32 c) {
        DDSDesc x;
        x.width = x.height = 4;
        x.fourCC = c;
        return x;
    };
    // Here the code stays at its default and the layout has to be recognised from the bit count,
    // flags and masks.
    auto masks = [](uint32 bits, uint32 flags, uint32 r, uint32 g, uint32 b, uint32 a) {
        DDSDesc x;
        x.width = x.height = 4;
        x.bitCount = bits;
        x.pfFlags = flags;
        x.masks[0] = r;
        x.masks[1] = g;
        x.masks[2] = b;
        x.masks[3] = a;
        return x;
    };
    // DXGI lists channels from the lowest bits up and the host from the highest down, so R8G8B8A8
    // is PF_A8B8G8R8 with the same bytes. The SRGB variants expect the same formats as the plain
    // ones, so the difference is not kept in the format.
    const Case cases[] = {
        {"DXGI R32G32B32A32_FLOAT", dx10(2), PF_FLOAT32_RGBA, 1, 1},
        {"DXGI R32G32B32_FLOAT", dx10(6), PF_FLOAT32_RGB, 1, 1},
        {"DXGI R16G16B16A16_FLOAT", dx10(10), PF_FLOAT16_RGBA, 1, 1},
        {"DXGI R16G16B16A16_UNORM", dx10(11), PF_SHORT_RGBA, 1, 1},
        {"DXGI R32G32_FLOAT", dx10(16), PF_FLOAT32_GR, 1, 1},
        {"DXGI R10G10B10A2_UNORM", dx10(24), PF_A2B10G10R10, 1, 1},
        {"DXGI R8G8B8A8_UNORM", dx10(28), PF_A8B8G8R8, 1, 1},
        {"DXGI R8G8B8A8_UNORM_SRGB", dx10(29), PF_A8B8G8R8, 1, 1},
        {"DXGI R16G16_FLOAT", dx10(34), PF_FLOAT16_GR, 1, 1},
        {"DXGI R16G16_UNORM", dx10(35), PF_SHORT_GR, 1, 1},
        {"DXGI R32_FLOAT", dx10(41), PF_FLOAT32_R, 1, 1},
        {"DXGI R16_FLOAT", dx10(54), PF_FLOAT16_R, 1, 1},
        {"DXGI R16_UNORM", dx10(56), PF_L16, 1, 1},
        {"DXGI R8_UNORM", dx10(61), PF_L8, 1, 1},
        {"DXGI A8_UNORM", dx10(65), PF_A8, 1, 1},
        {"DXGI BC1_UNORM", dx10(71), PF_DXT1, 1, 1},
        {"DXGI BC1_UNORM_SRGB", dx10(72), PF_DXT1, 1, 1},
        {"DXGI BC2_UNORM", dx10(74), PF_DXT3, 1, 1},
        {"DXGI BC3_UNORM_SRGB", dx10(78), PF_DXT5, 1, 1},
        {"DXGI B5G6R5_UNORM", dx10(85), PF_R5G6B5, 1, 1},
        {"DXGI B5G5R5A1_UNORM", dx10(86), PF_A1R5G5B5, 1, 1},
        {"DXGI B8G8R8A8_UNORM", dx10(87), PF_A8R8G8B8, 1, 1},
        {"DXGI B8G8R8X8_UNORM_SRGB", dx10(93), PF_X8R8G8B8, 1, 1},
        {"DXGI B4G4R4A4_UNORM", dx10(115), PF_A4R4G4B4, 1, 1},
        {"DX10 cube", dx10(28, 3, 4), PF_A8B8G8R8, 6, 1},
        {"DX10 volume", dx10(87, 4, 0, 4, 4, 2), PF_A8R8G8B8, 1, 2},
        {"DX10 1D", dx10(28, 2, 0, 8, 1), PF_A8B8G8R8, 1, 1},
        {"D3DFMT_R8G8B8", code(20), PF_R8G8B8, 1, 1},
        {"D3DFMT_A8R8G8B8", code(21), PF_A8R8G8B8, 1, 1},
        {"D3DFMT_X8R8G8B8", code(22), PF_X8R8G8B8, 1, 1},
        {"D3DFMT_R5G6B5", code(23), PF_R5G6B5, 1, 1},
        {"D3DFMT_A1R5G5B5", code(25), PF_A1R5G5B5, 1, 1},
        {"D3DFMT_A4R4G4B4", code(26), PF_A4R4G4B4, 1, 1},
        {"D3DFMT_R3G3B2", code(27), PF_R3G3B2, 1, 1},
        {"D3DFMT_A8", code(28), PF_A8, 1, 1},
        {"D3DFMT_A2B10G10R10", code(31), PF_A2B10G10R10, 1, 1},
        {"D3DFMT_A8B8G8R8", code(32), PF_A8B8G8R8, 1, 1},
        {"D3DFMT_X8B8G8R8", code(33), PF_X8B8G8R8, 1, 1},
        {"D3DFMT_G16R16", code(34), PF_SHORT_GR, 1, 1},
        {"D3DFMT_A2R10G10B10", code(35), PF_A2R10G10B10, 1, 1},
        {"D3DFMT_L8", code(50), PF_L8, 1, 1},
        {"D3DFMT_A8L8", code(51), PF_BYTE_LA, 1, 1},
        {"D3DFMT_A4L4", code(52), PF_A4L4, 1, 1},
        {"D3DFMT_L16", code(81), PF_L16, 1, 1},
        {"R8 in RGB masks", masks(8, 0x40, 0xFF, 0, 0, 0), PF_L8, 1, 1},
        {"R16 in RGB masks", masks(16, 0x40, 0xFFFF, 0, 0, 0), PF_L16, 1, 1},
        {"G16R16 in RGB masks", masks(32, 0x40, 0xFFFF, 0xFFFF0000, 0, 0), PF_SHORT_GR, 1, 1},
        {"A16L16 in luminance masks", masks(32, 0x20001, 0xFFFF, 0, 0, 0xFFFF0000), PF_SHORT_LA, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t size =
            Image::calculateSize(0, c.faces, c.desc.width, c.desc.height, c.depth, c.format);
        Bytes payload = ramp(size, 3);
        Image img;
        // No type is given, so the codec must be found by the magic number for all of these
        // headers, while the tests above ask for "dds".
        img.load(memStream(encodeDDS(c.desc, payload)), "");
        EXPECT_EQ(img.getFormat(), c.format) << PixelUtil::getFormatName(img.getFormat());
        EXPECT_EQ(img.getNumFaces(), c.faces);
        EXPECT_EQ(img.getDepth(), c.depth);
        EXPECT_EQ(img.getWidth(), c.desc.width);
        EXPECT_EQ(img.getHeight(), c.desc.height);
        // With the payload unchanged, a wrong mapping can only show in the format, which is
        // printed by name above.
        ASSERT_EQ(Bytes(img.getData(), img.getData() + img.getSize()), payload);
    }
}

TEST(DDSCodec, DX10FilesTheHostCannotHoldNameTheirDXGIFormat)
{
    struct Case
    {
        const char* what;
        uint32 dxgi, dimension, arraySize;
        const char* text;
    };
    // The array and dimension rows use format 28, which loads in the test before, so only the
    // array size or the dimension can be the reason for refusal.
    const Case cases[] = {
        {"BC7", 98, 3, 1, "has DXGI format 98, which is not supported"},
        {"BC4", 80, 3, 1, "has DXGI format 80, which is not supported"},
        {"R11G11B10_FLOAT", 26, 3, 1, "has DXGI format 26, which is not supported"},
        {"typeless", 27, 3, 1, "has DXGI format 27, which is not supported"},
        {"texture array", 28, 3, 4, "texture array of 4 elements"},
        {"buffer dimension", 28, 1, 1, "bad resource dimension 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DDSDesc d;
        d.width = d.height = 4;
        d.fourCC = fourCC("DX10");
        d.dxgiFormat = c.dxgi;
        d.dimension = c.dimension;
        d.arraySize = c.arraySize;
        try
        {
            Image img;
            // Room for 16 pixels of 4 bytes in each array element, so that no case can fail for
            // want of data.
            img.load(memStream(encodeDDS(d, Bytes(4 * 4 * 4 * c.arraySize, 0))), "dds");
            FAIL() << "accepted";
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_EQ(e.getSource(), "DDSCodec::decode");
            EXPECT_NE(e.getDescription().find(c.text), String::npos) << e.getDescription();
        }
    }
    // The DX10 header itself cut short.
    DDSDesc d;
    d.width = d.height = 4;
    d.fourCC = fourCC("DX10");
    d.dxgiFormat = 28;
    Bytes f = encodeDDS(d, Bytes());
    // The first 128 bytes are the magic number and the plain header; 10 more end the file in the
    // middle of the 20-byte DX10 header.
    f.resize(128 + 10);
    EXPECT_THROW(Image().load(memStream(f), "dds"), InvalidParametersException);
}

TEST(PixelUtil, NaNAndInfinityConvertToTheEndsOfTheRange)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Each row: one channel value as float, what 8-bit and 16-bit storage make of it.
    struct Row
    {
        float v;
        unsigned byte, word;
    };
    // NaN becomes 0 with either sign, and values out of range stop at the nearer end. 0.5 is 127.5
    // of 255 and 32767.5 of 65535, both rounded up. The cases need care in the converter, since
    // casting a NaN or a too large float to an integer is undefined in C++.
    const Row rows[] = {{nan, 0, 0}, {-nan, 0, 0}, {inf, 255, 65535}, {-inf, 0, 0},
                        {1e30f, 255, 65535}, {-1e30f, 0, 0}, {0.5f, 128, 32768}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.v);
        const float src[4] = {r.v, r.v, r.v, r.v};
        unsigned char argb[4];
        PixelUtil::bulkPixelConversion(const_cast<float*>(src), PF_FLOAT32_RGBA, argb, PF_A8R8G8B8, 1);
        for (unsigned char c : argb)
            EXPECT_EQ(c, r.byte);
        uint16 rgba16[4];
        PixelUtil::bulkPixelConversion(const_cast<float*>(src), PF_FLOAT32_RGBA, rgba16, PF_SHORT_RGBA, 1);
        for (uint16 c : rgba16)
            EXPECT_EQ(c, r.word);
        unsigned char packed[2];
        PixelUtil::packColour(r.v, r.v, r.v, r.v, PF_A4R4G4B4, packed);
        // The 4-bit channels follow from the 8-bit result: 0.5 * 15 = 7.5 rounds to 8, so four
        // equal channels give 0x8888, and the ends give 0xFFFF and 0.
        EXPECT_EQ(packed[0] | packed[1] << 8, r.byte ? (r.byte == 255 ? 0xFFFF : 0x8888) : 0);
    }
    // Half floats carry them too: a float16 image with NaN and infinity converts cleanly.
    const uint16 halves[4] = {0x7E00, 0x7C00, 0xFC00, 0x3C00};
    // The four halves are NaN, infinity, minus infinity and 1.0. PF_A8B8G8R8 has red in the first
    // byte, so the output is in the order of the input.
    unsigned char out[4];
    PixelUtil::bulkPixelConversion(const_cast<uint16*>(halves), PF_FLOAT16_RGBA, out, PF_A8B8G8R8, 1);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 255, 0, 255}));
}

TEST(DataStreams, MemoryAndFileReadSeekAndEnd)
{
    Bytes b = ramp(10, 0);
    MemoryDataStream m(b.data(), b.size());
    unsigned char buf[16];
    EXPECT_EQ(m.read(buf, 4), 4u);
    // 4 bytes read plus 2 skipped puts the position at 6. The next read asks for 16 but gets the 4
    // that are left, and its return value is the only sign of that.
    m.skip(2);
    EXPECT_EQ(m.tell(), 6u);
    EXPECT_EQ(m.read(buf, 16), 4u);
    EXPECT_EQ(buf[0], b[6]);
    EXPECT_TRUE(m.eof());
    // A position past the end is held at the size, 10, and raises nothing.
    m.seek(100);
    EXPECT_EQ(m.tell(), 10u);

    String dir = makeTempDir("streams");
    writeFile(dir + "/f.bin", b);
    FileStreamDataStream f(dir + "/f.bin");
    EXPECT_EQ(f.size(), 10u);
    // Two bytes remain from position 8, so the file stream gives a short read just as the memory
    // stream does.
    f.seek(8);
    EXPECT_EQ(f.read(buf, 16), 2u);
    EXPECT_EQ(buf[1], b[9]);
    EXPECT_THROW(FileStreamDataStream(dir + "/missing.bin"), FileNotFoundException);
}

TEST(ResourceGroups, NamesStayInsideTheirLocations)
{
    ResourceGroupManager rgm;
    String root = makeTempDir("groups");
    // The second folder lies next to the location and holds a real file, so an escaping name would
    // find something to open if it were let through.
    String inside = root + "/media", outside = root + "/secret";
    makeDir(inside);
    makeDir(outside);
    makeDir(inside + "/sub");
    writeFile(inside + "/a.txt", Bytes{'a'});
    writeFile(inside + "/sub/b.txt", Bytes{'b'});
    writeFile(outside + "/key.txt", Bytes{'k'});
    // The result is kept because the system may refuse to make links on Windows; elsewhere the
    // link must exist. The check that needs it comes last.
    const bool linked = makeSymlink(outside + "/key.txt", inside + "/link.txt");
#if !defined(_WIN32)
    ASSERT_TRUE(linked);
#endif
    rgm.addResourceLocation(inside, "FileSystem", "Media");

    EXPECT_EQ(rgm.openResource("a.txt", "Media")->getAsString(), "a");
    EXPECT_EQ(rgm.openResource("sub/b.txt", "Media")->getAsString(), "b");
    // Found through the other groups unless told not to look there.
    EXPECT_EQ(rgm.openResource("a.txt", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME)->getAsString(), "a");
    // The default group has no location of its own here, so with the search through other groups
    // switched off the name cannot be found.
    EXPECT_THROW(rgm.openResource("a.txt", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, false),
                 FileNotFoundException);

    // Ways out of the folder: a parent step at the start, one behind a folder that exists,
    // backslashes, an absolute path and a drive letter. The empty name is refused in the same way.
    const char* escapes[] = {"../secret/key.txt", "sub/../../secret/key.txt", "..\\secret\\key.txt",
                             "/etc/passwd", "", "C:/x.txt"};
    for (const char* name : escapes)
    {
        SCOPED_TRACE(name);
        try
        {
            rgm.openResource(name, "Media");
            FAIL() << "opened";
        }
        catch (const InvalidParametersException& e)
        {
            // Such names raise an invalid-parameter error from openResource itself, not the
            // not-found error that a well-formed but absent name gets below.
            EXPECT_EQ(e.getSource(), "ResourceGroupManager::openResource");
            EXPECT_NE(e.getDescription().find("relative path inside its resource locations"), String::npos);
        }
    }
    try
    {
        rgm.openResource("nothing.png", "Media");
        FAIL();
    }
    catch (const FileNotFoundException& e)
    {
        EXPECT_EQ(e.getDescription(), "Cannot locate resource nothing.png in resource group Media.");
    }
    // A location must be a folder: a missing one or a file is refused, and not added.
    try
    {
        rgm.addResourceLocation(root + "/none", "FileSystem", "Missing");
        FAIL() << "a missing folder was added";
    }
    catch (const FileNotFoundException& e)
    {
        EXPECT_EQ(e.getDescription(), "Cannot locate a folder called '" + root + "/none' for resource group 'Missing'");
    }
    try
    {
        rgm.addResourceLocation(inside + "/a.txt", "FileSystem", "File");
        FAIL() << "a file was added";
    }
    catch (const InvalidParametersException& e)
    {
        EXPECT_EQ(e.getDescription(), "Resource location '" + inside + "/a.txt' is a file, not a folder");
    }
    // The refused calls must not leave an empty group behind, so the folder has to be checked
    // before the group is created.
    EXPECT_FALSE(rgm.resourceGroupExists("Missing"));
    EXPECT_FALSE(rgm.resourceGroupExists("File"));

    // A link out of the location is not followed.
    if (!linked)
        GTEST_SKIP() << "cannot make a symbolic link here (Wine, or Windows without the privilege)";
    // The name itself is well formed, so it passes the check on names; the link's target has to be
    // looked at, and the file then counts as not found. This comes last because GTEST_SKIP leaves
    // the test.
    EXPECT_THROW(rgm.openResource("link.txt", "Media"), FileNotFoundException);
}

namespace {

// A resource that counts how often each hook ran to its end and can be told to fail in the first
// or second stage. The hooks throw before they count, so failed attempts are not included.
class CountingResource : public Resource
{
public:
    CountingResource() : Resource(0, "r", 1, "General") {}
    int prepared = 0, loaded = 0, unloaded = 0, unprepared = 0;
    bool failPrepare = false, failLoad = false;

protected:
    void prepareImpl() override
    {
        if (failPrepare)
            throw std::runtime_error("no file");
        ++prepared;
    }
    void unprepareImpl() override { ++unprepared; }
    void loadImpl() override
    {
        if (failLoad)
            throw std::runtime_error("no device");
        ++loaded;
    }
    void unloadImpl() override { ++unloaded; }
};

}

TEST(Resources, StatesFollowTheHooksAndFailuresLeaveThemUnloaded)
{
    // Declared before the resource, so it is there for the resource's whole life and is destroyed
    // after it.
    LogManager lm;
    CountingResource r;
    r.prepare();
    EXPECT_EQ(r.getLoadingState(), Resource::LOADSTATE_PREPARED);
    r.load();
    EXPECT_TRUE(r.isLoaded());
    EXPECT_EQ(r.prepared, 1); // prepared once, not again by load
    // One unload takes the resource from loaded all the way back to unloaded, not just to
    // prepared.
    r.unload();
    EXPECT_EQ(r.getLoadingState(), Resource::LOADSTATE_UNLOADED);
    EXPECT_EQ(r.unloaded, 1);

    r.failPrepare = true;
    // Loading an unloaded resource prepares it first, so the failure comes out of load, with its
    // type unchanged.
    EXPECT_THROW(r.load(), std::runtime_error);
    EXPECT_EQ(r.getLoadingState(), Resource::LOADSTATE_UNLOADED);
    r.failPrepare = false;
    // Now preparing succeeds and the second stage fails. The state must fall back to unloaded and
    // not stay at prepared, so the next load starts from the beginning.
    r.failLoad = true;
    EXPECT_THROW(r.load(), std::runtime_error);
    EXPECT_EQ(r.getLoadingState(), Resource::LOADSTATE_UNLOADED);
    EXPECT_EQ(r.loaded, 1); // only the first load got through
    r.failLoad = false;
    // Earlier failures leave nothing that blocks a new attempt: once the cause is gone, the same
    // object loads.
    r.load();
    EXPECT_TRUE(r.isLoaded());
}
