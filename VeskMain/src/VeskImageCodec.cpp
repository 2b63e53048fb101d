#include "VeskImageCodecs.h"

#include "VeskException.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// TGA and BMP through Debian's stb headers, compiled into the host only here. stb does
// not promise safety against hostile files, so it only ever sees files whose header
// has passed the size limits and whose data can hold what the header claims.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
// Its pixels are handed to the image as they are, so they come from the same heap.
#define STBI_MALLOC(size) std::malloc(size)
#define STBI_REALLOC(p, size) std::realloc(p, size)
#define STBI_FREE(p) std::free(p)
#if defined(__GNUC__)
#   pragma GCC diagnostic push
#   pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#   pragma GCC diagnostic ignored "-Wunused-function"
#   pragma GCC diagnostic ignored "-Wsign-compare"
#   pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#   pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#   pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#   pragma GCC diagnostic pop
#endif

namespace Vesk {
namespace ImageCodecs {

PixelMemory allocatePixels(size_t size)
{
    PixelMemory p(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

size_t remaining(const DataStream& stream)
{
    return stream.size() > stream.tell() ? stream.size() - stream.tell() : 0;
}

namespace {
String sizeText(size_t width, size_t height, size_t depth, size_t faces)
{
    String s = StringConverter::toString(static_cast<unsigned long long>(width)) + " x " +
               StringConverter::toString(static_cast<unsigned long long>(height));
    if (depth != 1)
        s += " x " + StringConverter::toString(static_cast<unsigned long long>(depth));
    if (faces != 1)
        s += " (" + StringConverter::toString(static_cast<unsigned long long>(faces)) + " faces)";
    return s;
}
}

void checkDecodeLimits(const DataStream& stream, const char* source, size_t width, size_t height, size_t depth,
                       size_t faces)
{
    const size_t maxDim = Image::getMaxDecodeDimension(), maxPixels = Image::getMaxDecodePixels();
    bool ok = width && height && depth && width <= maxDim && height <= maxDim && depth <= maxDim;
    if (ok)
    {
        // Each step divides before it multiplies, so nothing overflows on the way.
        size_t left = maxPixels;
        ok = width <= left;
        left = ok ? left / width : 0;
        ok = ok && height <= left;
        left = ok ? left / height : 0;
        ok = ok && depth <= left;
        left = ok ? left / depth : 0;
        ok = ok && faces <= left;
    }
    if (!ok)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Image '" + stream.getName() + "' is " + sizeText(width, height, depth, faces) +
                        " pixels, outside the decode limits (1 to " +
                        StringConverter::toString(static_cast<unsigned long long>(maxDim)) + " per side, " +
                        StringConverter::toString(static_cast<unsigned long long>(maxPixels)) + " pixels in all)",
                    source);
}

void checkDataPresent(const DataStream& stream, const char* source, size_t width, size_t height, size_t needed,
                      size_t present)
{
    if (present < needed)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Image '" + stream.getName() + "' claims " + sizeText(width, height, 1, 1) +
                        " pixels, which its " + StringConverter::toString(static_cast<unsigned long long>(present)) +
                        " bytes of data cannot hold (at least " +
                        StringConverter::toString(static_cast<unsigned long long>(needed)) + " needed)",
                    source);
}

void fail(const DataStream& stream, const char* source, const char* type, const String& why)
{
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                "Error decoding " + String(type) + " image '" + stream.getName() + "': " + why, source);
}

namespace {

uint32 le16(const unsigned char* p) { return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8; }
uint32 le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

size_t mulOrMax(size_t a, size_t b)
{
    return (b && a > std::numeric_limits<size_t>::max() / b) ? std::numeric_limits<size_t>::max() : a * b;
}

/// stb's last failure; it has none to give when it refused without saying why.
const char* failureReason()
{
    const char* why = stbi_failure_reason();
    return why ? why : "not a valid file";
}

/// TGA and BMP: the header is read and checked here, the pixels decoded by stb.
class STBIImageCodec : public ImageCodec
{
public:
    explicit STBIImageCodec(bool tga) : mTGA(tga) {}

    void decode(DataStream& stream, Image& out) const override
    {
        const char* src = "STBIImageCodec::decode";
        const char* type = mTGA ? "TGA" : "BMP";
        const size_t size = remaining(stream);
        if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
            fail(stream, src, type, "the file is too large");
        // The compressed file is small beside what it decodes to; the pixels go straight
        // into the image.
        std::vector<unsigned char> bytes(size);
        if (size && stream.read(&bytes[0], size) != size)
            fail(stream, src, type, "the file cannot be read");
        const unsigned char* b = bytes.empty() ? 0 : &bytes[0];
        const int len = static_cast<int>(size);

        if (!b)
            fail(stream, src, type, "the file is empty");
        int w = 0, h = 0, comp = 0;
        if (!stbi_info_from_memory(b, len, &w, &h, &comp))
            fail(stream, src, type, String("bad header: ") + failureReason());
        checkDecodeLimits(stream, src, static_cast<size_t>(w), static_cast<size_t>(h), 1, 1);
        checkDataPresent(stream, src, static_cast<size_t>(w), static_cast<size_t>(h),
                         leastBytes(b, size, static_cast<size_t>(w) * static_cast<size_t>(h)), size);

        int cw = 0, ch = 0;
        unsigned char* pixels = stbi_load_from_memory(b, len, &cw, &ch, &comp, 0);
        if (!pixels)
            fail(stream, src, type, failureReason());
        static const PixelFormat formats[5] = {PF_UNKNOWN, PF_L8, PF_BYTE_LA, PF_BYTE_RGB, PF_BYTE_RGBA};
        if (comp < 1 || comp > 4 || cw != w || ch != h)
        {
            std::free(pixels);
            fail(stream, src, type, "unsupported layout");
        }
        const PixelFormat format = formats[comp];
        out._set(static_cast<size_t>(w), static_cast<size_t>(h), 1, format, 0, 0, pixels,
                 PixelUtil::getMemorySize(static_cast<size_t>(w), static_cast<size_t>(h), 1, format));
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        if (!mTGA)
            return n >= 2 && b[0] == 'B' && b[1] == 'M';
        return false; // TGA has no magic number
    }

private:
    /// The fewest bytes a file with this header needs for its pixels.
    size_t leastBytes(const unsigned char* b, size_t size, size_t pixels) const
    {
        if (mTGA)
        {
            if (size < 18)
                return std::numeric_limits<size_t>::max();
            const size_t pixelBytes = (b[16] + 7u) / 8u;
            const bool rle = (b[2] & 8) != 0;
            // A run-length packet is one byte and one pixel, for at most 128 pixels.
            return rle ? mulOrMax((pixels + 127) / 128, 1 + (pixelBytes ? pixelBytes : 1))
                       : mulOrMax(pixels, pixelBytes);
        }
        if (size < 30)
            return std::numeric_limits<size_t>::max();
        // Every BMP stb decodes is uncompressed (RGB or bit fields): bits per pixel, whole rows.
        const uint32 infoSize = le32(b + 14);
        const uint32 bpp = infoSize == 12 ? le16(b + 24) : le16(b + 28);
        return pixels ? mulOrMax(pixels, bpp) / 8 : 0;
    }

    bool mTGA;
};

const STBIImageCodec gTGA(true), gBMP(false);

}

const ImageCodec& tga() { return gTGA; }
const ImageCodec& bmp() { return gBMP; }

}

const ImageCodec* ImageCodec::getCodec(const String& type)
{
    String t = type;
    StringUtil::toLowerCase(t);
    if (t == "png")
        return &ImageCodecs::png();
    if (t == "jpg" || t == "jpeg")
        return &ImageCodecs::jpeg();
    if (t == "tga")
        return &ImageCodecs::tga();
    if (t == "bmp")
        return &ImageCodecs::bmp();
    if (t == "dds")
        return &ImageCodecs::dds();
    return 0;
}

const ImageCodec* ImageCodec::getCodecFromMagic(const unsigned char* bytes, size_t count)
{
    const ImageCodec* codecs[] = {&ImageCodecs::dds(), &ImageCodecs::png(), &ImageCodecs::jpeg(),
                                  &ImageCodecs::bmp()};
    for (const ImageCodec* c : codecs)
        if (c->magicNumberMatch(bytes, count))
            return c;
    return 0;
}

}
