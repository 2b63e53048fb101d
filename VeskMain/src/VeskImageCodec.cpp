#include "VeskImage.h"

#include "VeskException.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <cstring>
#include <limits>

// Decoding through Debian's stb headers; compiled into the host only here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#if defined(__GNUC__)
#   pragma GCC diagnostic push
#   pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#   pragma GCC diagnostic ignored "-Wunused-function"
#   pragma GCC diagnostic ignored "-Wsign-compare"
#   pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#   pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#   pragma GCC diagnostic pop
#endif

namespace Vesk {

namespace {

std::vector<unsigned char> readAll(DataStream& stream)
{
    std::vector<unsigned char> bytes(stream.size() > stream.tell() ? stream.size() - stream.tell() : 0);
    size_t n = bytes.empty() ? 0 : stream.read(&bytes[0], bytes.size());
    bytes.resize(n);
    return bytes;
}

/// PNG, JPEG, TGA and BMP. 8-bit images keep their byte order (R, G, B, A); 16-bit PNGs keep 16 bits.
class STBIImageCodec : public ImageCodec
{
public:
    explicit STBIImageCodec(const char* type) : mType(type) {}

    void decode(DataStream& stream, Image& out) const override
    {
        std::vector<unsigned char> bytes = readAll(stream);
        if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Error decoding " + mType + " image '" + stream.getName() +
                                                          "': empty or too large",
                        "STBIImageCodec::decode");
        const int len = static_cast<int>(bytes.size());
        int w = 0, h = 0, comp = 0;
        const bool wide = stbi_is_16_bit_from_memory(&bytes[0], len) != 0;
        void* pixels = wide ? static_cast<void*>(stbi_load_16_from_memory(&bytes[0], len, &w, &h, &comp, 0))
                            : static_cast<void*>(stbi_load_from_memory(&bytes[0], len, &w, &h, &comp, 0));
        if (!pixels)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Error decoding " + mType + " image '" + stream.getName() + "': " + stbi_failure_reason(),
                        "STBIImageCodec::decode");
        static const PixelFormat byteFormats[5] = {PF_UNKNOWN, PF_L8, PF_BYTE_LA, PF_BYTE_RGB, PF_BYTE_RGBA};
        static const PixelFormat shortFormats[5] = {PF_UNKNOWN, PF_L16, PF_SHORT_GR, PF_SHORT_RGB, PF_SHORT_RGBA};
        PixelFormat format = (comp >= 1 && comp <= 4) ? (wide ? shortFormats : byteFormats)[comp] : PF_UNKNOWN;
        if (format == PF_UNKNOWN)
        {
            stbi_image_free(pixels);
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unsupported component count in '" + stream.getName() + "'",
                        "STBIImageCodec::decode");
        }
        size_t size = PixelUtil::getMemorySize(static_cast<size_t>(w), static_cast<size_t>(h), 1, format);
        std::vector<unsigned char> data(static_cast<unsigned char*>(pixels), static_cast<unsigned char*>(pixels) + size);
        stbi_image_free(pixels);
        out._set(static_cast<size_t>(w), static_cast<size_t>(h), 1, format, 0, 0, data);
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        if (mType == "png")
            return n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
        if (mType == "jpg")
            return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
        if (mType == "bmp")
            return n >= 2 && b[0] == 'B' && b[1] == 'M';
        return false; // TGA has no magic number
    }

private:
    String mType;
};

/** DirectDraw surfaces: 2D, cube maps and volumes with their mip chains; DXT1/3/5,
    packed RGB(A)/luminance formats told by their masks, and the D3D float formats. */
class DDSCodec : public ImageCodec
{
public:
    void decode(DataStream& stream, Image& out) const override
    {
        const String src = "DDSCodec::decode";
        const String name = "'" + stream.getName() + "'";
        unsigned char header[128];
        if (stream.read(header, sizeof(header)) != sizeof(header))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " is truncated: no complete header", src);
        if (std::memcmp(header, "DDS ", 4) != 0)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "File " + name + " is not a DDS file", src);
        auto u32 = [&](size_t offset) {
            return static_cast<uint32>(header[offset]) | static_cast<uint32>(header[offset + 1]) << 8 |
                   static_cast<uint32>(header[offset + 2]) << 16 | static_cast<uint32>(header[offset + 3]) << 24;
        };
        const uint32 size = u32(4), flags = u32(8), height = u32(12), width = u32(16), depthField = u32(24),
                     mipCount = u32(28);
        const uint32 pfSize = u32(76), pfFlags = u32(80), fourCC = u32(84), bitCount = u32(88);
        const uint32 masks[4] = {u32(92), u32(96), u32(100), u32(104)};
        const uint32 caps2 = u32(112);
        if (size != 124 || pfSize != 32)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad header size", src);
        if (width == 0 || height == 0 || width > 16384 || height > 16384)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "DDS file " + name + " has a bad size " + StringConverter::toString(width) + "x" +
                            StringConverter::toString(height),
                        src);

        const bool cube = (caps2 & 0x200u) != 0;
        const bool volume = (caps2 & 0x200000u) != 0 && (flags & 0x800000u) != 0;
        size_t depth = volume ? depthField : 1;
        if (depth == 0 || depth > 16384 || (cube && volume))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad depth", src);
        if (cube && width != height)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS cube map " + name + " has faces that are not square", src);
        size_t numMips = ((flags & 0x20000u) && mipCount > 0) ? mipCount - 1 : 0;
        if (numMips > 31)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad mipmap count", src);

        PixelFormat format = PF_UNKNOWN;
        if (pfFlags & 0x4u) // four-character code
        {
            switch (fourCC)
            {
            case 0x31545844: format = PF_DXT1; break; // "DXT1"
            case 0x32545844: format = PF_DXT2; break;
            case 0x33545844: format = PF_DXT3; break;
            case 0x34545844: format = PF_DXT4; break;
            case 0x35545844: format = PF_DXT5; break;
            case 36: format = PF_SHORT_RGBA; break; // the D3D format numbers
            case 111: format = PF_FLOAT16_R; break;
            case 112: format = PF_FLOAT16_GR; break;
            case 113: format = PF_FLOAT16_RGBA; break;
            case 114: format = PF_FLOAT32_R; break;
            case 115: format = PF_FLOAT32_GR; break;
            case 116: format = PF_FLOAT32_RGBA; break;
            default: break;
            }
        }
        else if (pfFlags & (0x40u | 0x20000u | 0x2u)) // RGB, luminance, alpha only
        {
            uint32 want[4] = {masks[0], masks[1], masks[2], (pfFlags & 0x3u) ? masks[3] : 0u};
            for (int f = 1; f < PF_COUNT && format == PF_UNKNOWN; ++f)
            {
                PixelFormat pf = static_cast<PixelFormat>(f);
                if (!PixelUtil::isNativeEndian(pf) || PixelUtil::getNumElemBytes(pf) * 8 != bitCount)
                    continue;
                if (PixelUtil::isLuminance(pf) != ((pfFlags & 0x20000u) != 0))
                    continue;
                uint32 have[4];
                PixelUtil::getBitMasks(pf, have);
                if (std::memcmp(have, want, sizeof(have)) == 0)
                    format = pf;
            }
        }
        if (format == PF_UNKNOWN)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a pixel format that is not supported",
                        src);

        const size_t faces = cube ? 6 : 1;
        const size_t total = Image::calculateSize(numMips, faces, width, height, depth, format);
        const size_t available = stream.size() > stream.tell() ? stream.size() - stream.tell() : 0;
        if (available < total)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "DDS file " + name + " is truncated: " + StringConverter::toString(total) +
                            " bytes of pixels expected, " + StringConverter::toString(available) + " present",
                        src);
        std::vector<unsigned char> pixels(total);
        if (stream.read(&pixels[0], total) != total)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " is truncated", src);
        int imageFlags = 0;
        if (cube)
            imageFlags |= IF_CUBEMAP;
        if (volume && depth > 1)
            imageFlags |= IF_3D_TEXTURE;
        out._set(width, height, depth, format, numMips, imageFlags, pixels);
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        return n >= 4 && std::memcmp(b, "DDS ", 4) == 0;
    }
};

const STBIImageCodec gPNG("png"), gJPG("jpg"), gTGA("tga"), gBMP("bmp");
const DDSCodec gDDS;

}

const ImageCodec* ImageCodec::getCodec(const String& type)
{
    String t = type;
    StringUtil::toLowerCase(t);
    if (t == "png")
        return &gPNG;
    if (t == "jpg" || t == "jpeg")
        return &gJPG;
    if (t == "tga")
        return &gTGA;
    if (t == "bmp")
        return &gBMP;
    if (t == "dds")
        return &gDDS;
    return 0;
}

const ImageCodec* ImageCodec::getCodecFromMagic(const unsigned char* bytes, size_t count)
{
    const ImageCodec* codecs[] = {&gDDS, &gPNG, &gJPG, &gBMP};
    for (const ImageCodec* c : codecs)
        if (c->magicNumberMatch(bytes, count))
            return c;
    return 0;
}

}
