// Decoding files that other encoders made (Tests/data/images/make_fixtures.py writes them
// with Python's zlib), hostile and damaged files, and the decode limits.

#include "VeskImageFixtures.h"
#include "VeskTestMedia.h"

#include "VeskException.h"
#include "VeskImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace Vesk;
using namespace VeskTest;

namespace {

// The pixel formulas of make_fixtures.py.
const size_t W = 7, H = 5;
// Wraps to the range of the bit depth. The largest sum in a 7 x 5 image is 6 * 3 + 4 * 5 = 38, so
// 8 and 16 bits never wrap, while 4 bits give 38 % 16 = 6. The five formulas must stay equal to
// those in the script that wrote the files.
unsigned grey(size_t x, size_t y, unsigned bits) { return (x * 3 + y * 5) % (1u << bits); }
// k is the channel, 0 to 2 for the colours and 3 for alpha. The mask keeps the low byte: pixel (6,
// 4) has alpha 222 + 284 + 303 = 809, stored as 41.
unsigned chan8(size_t x, size_t y, unsigned k) { return (x * 37 + y * 71 + k * 101) & 0xFF; }
// The values fill both bytes of a sample, so swapped bytes show up: pixel (1, 0) has 9001 = 0x2329
// in channel 0.
unsigned chan16(size_t x, size_t y, unsigned k) { return (x * 9001 + y * 3331 + k * 12345) & 0xFFFF; }
// The largest index is 6 + 2 * 4 = 14, which 4 bits can hold. With 2 bits it wraps to 14 % 4 = 2.
unsigned paletteIndex(size_t x, size_t y, unsigned bits) { return (x + 2 * y) % (1u << bits); }
// The step per entry is 50, 90 or 130 for red, green and blue. Entry 3 is 150, 270 & 255 = 14 and
// 390 & 255 = 134.
unsigned paletteEntry(unsigned i, unsigned k) { return (i * (50 + 40 * k)) & 255; }

// Wraps the bytes of a file in a stream with the given name, which the error messages of the
// codecs are expected to repeat.
DataStreamPtr named(const Bytes& b, const String& name)
{
    // At least one byte is asked for, because malloc(0) may return null and an empty file should
    // still get a real pointer.
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(b.size() ? b.size() : 1));
    if (!b.empty())
        std::memcpy(copy, b.data(), b.size());
    // The stream takes the copy; freed with the stream.
    return DataStreamPtr(new MemoryDataStream(copy, b.size(), true, name));
}

/// Every sample of pixel (x, y) as the decoder should give it, in memory order.
typedef std::function<std::vector<unsigned>(size_t, size_t)> Pixel;

// Loads a fixture and returns the error as source, colon and description, or "(loaded)" when the
// file was accepted, so a wrongly accepted file fails the text searches of the caller. The stream
// is called "media/" plus the file name. Other exception types are not caught and fail the test.
String loadError(const String& file, const String& type)
{
    try
    {
        Image img;
        img.load(named(imageFixture(file), "media/" + file), type);
    }
    catch (const InvalidParametersException& e)
    {
        return e.getSource() + ": " + e.getDescription();
    }
    return "(loaded)";
}

/// Restores the decode limits when the test ends, passed or not.
struct LimitsGuard
{
    // The limits are read when the guard is constructed, so it has to be declared before the first
    // call of setDecodeLimits.
    size_t dim = Image::getMaxDecodeDimension(), pixels = Image::getMaxDecodePixels();
    ~LimitsGuard() { Image::setDecodeLimits(dim, pixels); }
};

}

// At 7 pixels a row, the images of 1, 2 and 4 bits have 7, 14 and 28 bits of data, so their rows
// end inside a byte. A decoder that took the rows as one run of bits would go wrong from the
// second row on.
TEST(PNGFixtures, EveryColourTypeBitDepthAndInterlaceDecodes)
{
    // Stretches a sample to the full 8-bit range. 255 divides evenly by 1, 3 and 15, so nothing is
    // rounded: value 1 becomes 255 at 1 bit, 85 at 2 bits and 17 at 4 bits.
    auto expand = [](unsigned v, unsigned bits) { return v * 255 / ((1u << bits) - 1); };
    struct Case
    {
        const char* file;
        PixelFormat format;
        // Null for the plain palette files; the loop then builds the function from the bit depth
        // in the file name.
        Pixel pixel;
    };
    const Case cases[] = {
        {"grey1.png", PF_L8, [&](size_t x, size_t y) { return std::vector<unsigned>{expand(grey(x, y, 1), 1)}; }},
        {"grey2.png", PF_L8, [&](size_t x, size_t y) { return std::vector<unsigned>{expand(grey(x, y, 2), 2)}; }},
        {"grey4.png", PF_L8, [&](size_t x, size_t y) { return std::vector<unsigned>{expand(grey(x, y, 4), 4)}; }},
        {"grey8.png", PF_L8, [](size_t x, size_t y) { return std::vector<unsigned>{grey(x, y, 8)}; }},
        {"grey16.png", PF_L16, [](size_t x, size_t y) { return std::vector<unsigned>{grey(x, y, 16)}; }},
        // Grey 0 is the transparent value.
        {"grey8_trns.png", PF_BYTE_LA,
         [](size_t x, size_t y) {
             // Eight greys from 0 to 210. Pixel (1, 1) gives (3 + 5) % 8 = 0 and is transparent
             // like (0, 0), while pixel (1, 0) is grey 90 and opaque.
             unsigned g = grey(x, y, 3) * 30;
             return std::vector<unsigned>{g, g == 0 ? 0u : 255u};
         }},
        {"greyalpha8.png", PF_BYTE_LA,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan8(x, y, 0), chan8(x, y, 3)}; }},
        {"greyalpha16.png", PF_SHORT_LA,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan16(x, y, 0), chan16(x, y, 3)}; }},
        {"greyalpha16_adam7.png", PF_SHORT_LA,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan16(x, y, 0), chan16(x, y, 3)}; }},
        {"rgb8.png", PF_BYTE_RGB,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan8(x, y, 0), chan8(x, y, 1), chan8(x, y, 2)}; }},
        {"rgb8_adam7.png", PF_BYTE_RGB,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan8(x, y, 0), chan8(x, y, 1), chan8(x, y, 2)}; }},
        {"rgb16.png", PF_SHORT_RGB,
         [](size_t x, size_t y) { return std::vector<unsigned>{chan16(x, y, 0), chan16(x, y, 1), chan16(x, y, 2)}; }},
        {"rgba8.png", PF_BYTE_RGBA,
         [](size_t x, size_t y) {
             return std::vector<unsigned>{chan8(x, y, 0), chan8(x, y, 1), chan8(x, y, 2), chan8(x, y, 3)};
         }},
        {"rgba16.png", PF_SHORT_RGBA,
         [](size_t x, size_t y) {
             return std::vector<unsigned>{chan16(x, y, 0), chan16(x, y, 1), chan16(x, y, 2), chan16(x, y, 3)};
         }},
        // The colour of pixel (0, 0) is transparent.
        {"rgb8_trns.png", PF_BYTE_RGBA,
         [](size_t x, size_t y) {
             // The image repeats a tile of 3 x 2 pixels. PNG marks a colour as transparent, not a
             // position, so the colour of (0, 0) has to come out clear at (3, 0) and (0, 2) as
             // well.
             const size_t sx = x % 3, sy = y % 2;
             const bool clear = sx == 0 && sy == 0;
             return std::vector<unsigned>{chan8(sx, sy, 0), chan8(sx, sy, 1), chan8(sx, sy, 2), clear ? 0u : 255u};
         }},
        {"palette1.png", PF_BYTE_RGB, nullptr},
        {"palette2.png", PF_BYTE_RGB, nullptr},
        {"palette4.png", PF_BYTE_RGB, nullptr},
        {"palette8.png", PF_BYTE_RGB, nullptr},
        {"palette2_adam7.png", PF_BYTE_RGB, nullptr},
        // Alpha 0, 100, 200 for the first three entries; the others opaque.
        {"palette4_trns.png", PF_BYTE_RGBA,
         [](size_t x, size_t y) {
             // The index runs up to 14 here, so the test i < 3 also keeps the lookup inside the
             // array of three alphas.
             const unsigned i = paletteIndex(x, y, 4);
             const unsigned alpha[3] = {0, 100, 200};
             return std::vector<unsigned>{paletteEntry(i, 0), paletteEntry(i, 1), paletteEntry(i, 2),
                                          i < 3 ? alpha[i] : 255u};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The eighth character is the digit in names such as "palette2_adam7.png". For other names
        // the result means nothing, and it goes unused because those cases bring their own pixel
        // function.
        const unsigned bits = c.file[7] == '1' ? 1 : c.file[7] == '2' ? 2 : c.file[7] == '4' ? 4 : 8;
        Pixel pixel = c.pixel ? c.pixel : [bits](size_t x, size_t y) {
            const unsigned i = paletteIndex(x, y, bits);
            return std::vector<unsigned>{paletteEntry(i, 0), paletteEntry(i, 1), paletteEntry(i, 2)};
        };
        Image img;
        img.load(named(imageFixture(c.file), c.file), "");
        // These checks are assertions, since the loop below would read outside the image data if
        // the size or the format were wrong.
        ASSERT_EQ(img.getWidth(), W);
        ASSERT_EQ(img.getHeight(), H);
        ASSERT_EQ(img.getFormat(), c.format) << PixelUtil::getFormatName(img.getFormat());
        ASSERT_EQ(img.getSize(), W * H * PixelUtil::getNumElemBytes(c.format));
        const bool wide = PixelUtil::getComponentType(c.format) == PCT_SHORT;
        // Bytes per pixel divided by bytes per sample: 16-bit RGB has 6 / 2 = 3 samples.
        const size_t samples = PixelUtil::getNumElemBytes(c.format) / (wide ? 2 : 1);
        for (size_t y = 0; y < H; ++y)
            for (size_t x = 0; x < W; ++x)
            {
                const std::vector<unsigned> want = pixel(x, y);
                ASSERT_EQ(want.size(), samples);
                for (size_t s = 0; s < samples; ++s)
                {
                    const unsigned char* p = img.getData() + (y * W + x) * PixelUtil::getNumElemBytes(c.format);
                    // PNG files store the high byte of a 16-bit sample first. In memory the low
                    // byte is expected first, so 0x29, 0x23 reads as 9001.
                    const unsigned got = wide ? unsigned(p[2 * s] | p[2 * s + 1] << 8) : unsigned(p[s]);
                    ASSERT_EQ(got, want[s]) << "pixel " << x << "," << y << " sample " << s;
                }
            }
    }
}

TEST(PNGFixtures, SixteenBitGreyAlphaKeepsItsAlphaThroughConversions)
{
    Image img;
    img.load(named(imageFixture("greyalpha16.png"), "ga16.png"), "png");
    ASSERT_EQ(img.getFormat(), PF_SHORT_LA);
    EXPECT_TRUE(img.getHasAlpha());
    // To 8-bit ARGB: grey in each colour, the alpha sample in alpha (not in green).
    std::vector<uint32> argb(W * H);
    // The destination box describes the memory of argb, one word per pixel with no gaps between
    // rows.
    PixelUtil::bulkPixelConversion(img.getPixelBox(), PixelBox(W, H, 1, PF_A8R8G8B8, argb.data()));
    for (size_t y = 0; y < H; ++y)
        for (size_t x = 0; x < W; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint32 p = argb[y * W + x];
            // Scales 16 bits to 8 and rounds to nearest by adding half the divisor: 9001 * 255 +
            // 32767 = 2328022, divided by 65535 gives 35. The largest product is far below 32
            // bits. The comparisons allow one step for a converter that rounds differently.
            const unsigned g = (chan16(x, y, 0) * 255 + 32767) / 65535, a = (chan16(x, y, 3) * 255 + 32767) / 65535;
            EXPECT_NEAR(double(p >> 24), a, 1);
            EXPECT_NEAR(double(p >> 16 & 0xFF), g, 1);
            EXPECT_NEAR(double(p >> 8 & 0xFF), g, 1);
            EXPECT_NEAR(double(p & 0xFF), g, 1);
        }
}

// The rows depend on the default limits of 16384 per side and 2^27 = 134217728 pixels. 16000 x
// 16000 fits per side but has 256 million pixels. 8000 x 8000 is within both limits, so it must be
// refused for having too little data. A height of 16544 breaks the limit per side.
TEST(ImageSafety, DamagedAndHostileFilesAreRefusedWithTheirName)
{
    // Fixture files: damaged streams, and headers claiming more than the file can hold.
    struct Case
    {
        const char* file;
        const char* type;
        const char* source;
        const char* text;
    };
    const Case cases[] = {
        {"bad_idat_crc.png", "png", "PNGCodec::decode", "CRC error"},
        {"bad_text_crc.png", "png", "PNGCodec::decode", "CRC error"},
        {"bad_adler32.png", "png", "PNGCodec::decode", "incorrect data check"},
        {"truncated.png", "png", "PNGCodec::decode", "ends early"},
        {"bomb_8000x8000.png", "", "PNGCodec::decode", "8000 x 8000 pixels, which its 69 bytes of data cannot hold"},
        {"bomb_16000x16000.png", "png", "PNGCodec::decode", "16000 x 16000 pixels, outside the decode limits"},
        {"bomb.tga", "tga", "STBIImageCodec::decode", "14592 x 16544 pixels, outside the decode limits"},
        {"bomb_rle.tga", "tga", "STBIImageCodec::decode", "4000 x 4000 pixels, which its 50 bytes"},
        {"bomb.bmp", "", "STBIImageCodec::decode", "138 x 2884282 pixels, outside the decode limits"},
        {"short.bmp", "bmp", "STBIImageCodec::decode", "4000 x 4000 pixels, which its 58 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const String err = loadError(c.file, c.type);
        // loadError puts the source in front of the colon, so this finds the codec that refused
        // and not a mention of it in the text.
        EXPECT_NE(err.find(String(c.source) + ": "), String::npos) << err;
        EXPECT_NE(err.find(c.text), String::npos) << err;
        EXPECT_NE(err.find("'media/" + String(c.file) + "'"), String::npos) << err;
    }
}

TEST(ImageSafety, BrokenJPEGsAreRefused)
{
    // Made by another encoder (stb's writer), then cut, garbled or replaced by the
    // nine bytes that once wrote past a Huffman table.
    Bytes flat(16 * 16 * 3, 0);
    for (size_t i = 0; i < flat.size(); ++i)
        flat[i] = static_cast<unsigned char>(i * 13);
    const Bytes good = encodeJPG(16, 16, 3, flat.data(), 90);
    {
        // The whole file must load first; otherwise the refusals below could come from the
        // encoder's output and not from the damage.
        Image img;
        img.load(named(good, "good.jpg"), "");
        EXPECT_EQ(img.getFormat(), PF_BYTE_RGB);
        EXPECT_EQ(img.getWidth(), 16u);
    }
    // Keeps the first two thirds, so the file begins properly and stops before its end marker.
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3));
    Bytes huffman = {0xff, 0xd8, 0xff, 0xc4, 0x00, 0xb5, 0x00, 0xff, 0xd9};
    Bytes noFrame = {0xff, 0xd8, 0xff, 0xd9};
    struct Case
    {
        const char* what;
        const Bytes* bytes;
    };
    const Case cases[] = {{"cut", &cut}, {"bad Huffman table", &huffman}, {"no frame", &noFrame}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Caught by hand because the source and the text are checked too. FAIL returns from the
        // test, so an accepted file also ends the loop.
        try
        {
            Image img;
            img.load(named(*c.bytes, "tex/broken.jpg"), "jpg");
            FAIL() << "loaded";
        }
        catch (const InvalidParametersException& e)
        {
            EXPECT_EQ(e.getSource(), "JPEGCodec::decode");
            EXPECT_NE(e.getDescription().find("Error decoding JPEG image 'tex/broken.jpg': "), String::npos)
                << e.getDescription();
        }
    }
}

TEST(ImageSafety, DecodeLimitsAreASettingCheckedBeforeDecoding)
{
    // Must stand before the limits are changed, and restores them even when FAIL leaves the test
    // halfway.
    LimitsGuard guard;
    // Both defaults are checked before the first change. A test that altered the limits without
    // restoring them would make these two lines fail.
    EXPECT_EQ(Image::getMaxDecodeDimension(), 16384u);
    EXPECT_EQ(Image::getMaxDecodePixels(), size_t(1) << 27);
    // Per side, then in all; each codec, through the same check.
    DDSDesc d;
    // 8 x 4 pixels in DXT1 are two blocks of 8 bytes, hence the 16 bytes of data. The limit counts
    // the 32 pixels, not the bytes.
    d.width = 8;
    d.height = 4;
    d.fourCC = fourCC("DXT1");
    const Bytes dds = encodeDDS(d, Bytes(16, 0));
    struct Case
    {
        size_t dim, pixels;
        const char* file;
        const Bytes* bytes;
        bool loads;
    };
    const Bytes& png = imageFixture("rgb8.png");
    // Both limits are inclusive. The PNG has 7 x 5 = 35 pixels, so 7 and 35 let it load, while 6
    // per side or 34 in all refuse it. The DDS file does the same at 8 and 32.
    const Case cases[] = {
        {7, 35, "rgb8.png", &png, true},   {6, 35, "rgb8.png", &png, false}, {7, 34, "rgb8.png", &png, false},
        {8, 32, "x.dds", &dds, true},      {7, 32, "x.dds", &dds, false},    {8, 31, "x.dds", &dds, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.dim << " " << c.pixels);
        Image::setDecodeLimits(c.dim, c.pixels);
        Image img;
        if (c.loads)
            EXPECT_NO_THROW(img.load(named(*c.bytes, c.file), ""));
        else
        {
            try
            {
                img.load(named(*c.bytes, c.file), "");
                FAIL() << "loaded";
            }
            catch (const InvalidParametersException& e)
            {
                EXPECT_NE(e.getDescription().find("'" + String(c.file) + "'"), String::npos);
                EXPECT_NE(e.getDescription().find("outside the decode limits"), String::npos) << e.getDescription();
            }
        }
    }
}

// Runs each type against files of 0, 1 and 4 bytes. The type is passed each time, so the codec
// itself meets the short data and not the detection by content.
TEST(ImageSafety, EmptyAndTinyFilesOfEveryTypeAreRefused)
{
    const Bytes empty, tiny = {0x7e}, header = {'B', 'M', 0, 0};
    const char* types[] = {"png", "jpg", "tga", "bmp", "dds"};
    for (const char* type : types)
        for (const Bytes* bytes : {&empty, &tiny, &header})
        {
            SCOPED_TRACE(testing::Message() << type << " of " << bytes->size() << " bytes");
            try
            {
                Image img;
                img.load(named(*bytes, "small.file"), type);
                FAIL() << "loaded";
            }
            catch (const InvalidParametersException& e)
            {
                // The name is all that is required of the message, which leaves each codec free to
                // word its refusal.
                EXPECT_NE(e.getDescription().find("'small.file'"), String::npos) << e.getDescription();
            }
        }
}

TEST(JPEGFixtures, ProgressiveAndGreyFilesOfAnotherEncoderDecode)
{
    // Written by libjpeg-turbo's compressor (make_jpeg_fixtures.c); quality 95, so
    // every sample comes back within a few steps of the formula.
    struct Case
    {
        const char* file;
        PixelFormat format;
        size_t channels;
    };
    const Case cases[] = {{"progressive.jpg", PF_BYTE_RGB, 3}, {"grey.jpg", PF_L8, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Image img;
        img.load(named(imageFixture(c.file), c.file), "");
        ASSERT_EQ(img.getFormat(), c.format);
        ASSERT_EQ(img.getWidth(), 16u);
        ASSERT_EQ(img.getHeight(), 12u);
        double worst = 0;
        for (size_t y = 0; y < 12; ++y)
            for (size_t i = 0; i < 16 * c.channels; ++i)
            {
                // i counts samples along the row, across the channels. The largest value is 47 * 2
                // + 11 * 8 = 182 for RGB, so the formula needs no wrapping at 255.
                const int want = static_cast<int>(i * 2 + y * 8);
                // Collects the largest difference over the image, so a bad decode is reported once
                // and not for each sample. Rows are expected without padding.
                worst = std::max(worst, std::abs(double(img.getData()[y * 16 * c.channels + i]) - want));
            }
        EXPECT_LE(worst, 6) << "largest difference from the source samples";
        // Cut anywhere after the header, the file is refused rather than shown half decoded.
        const Bytes& whole = imageFixture(c.file);
        // Three quarters of the file are kept, so the header is read but the picture data stops
        // early.
        Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 4));
        EXPECT_THROW(Image().load(named(cut, c.file), "jpg"), InvalidParametersException);
    }
}
