/*
 * Decodes DDS files into an Image: 2D textures, cube maps and volumes with their mip chains. One
 * pass over the stream reads the fixed header, then the DX10 extension if there is one, and turns
 * the format number, letter code or bit masks into a host pixel format. The shape and size are
 * checked next, and only then is memory allocated and filled with the pixels in a single read. The
 * bytes are never rearranged, so a format is accepted only if the host has one with the same
 * layout. Failed checks throw, and the codec keeps no state between calls.
 */
#include "VeskImageCodecs.h"

#include "VeskException.h"
#include "VeskStringConverter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace Vesk {
namespace ImageCodecs {

namespace {

const char* const kSource = "DDSCodec::decode";

// The first character lands in the lowest byte, as in a little-endian read of the file: 'D', 'X',
// 'T', '1' gives 0x31545844. The callers pass plain ASCII, so no sign bit spreads into the higher
// bytes.
uint32 fourCC(char a, char b, char c, char d)
{
    return static_cast<uint32>(a) | static_cast<uint32>(b) << 8 | static_cast<uint32>(c) << 16 |
           static_cast<uint32>(d) << 24;
}

/// Legacy Direct3D format numbers, which writers put in the four-character-code field.
PixelFormat fromD3DFormat(uint32 code)
{
    // These small numbers cannot collide with letter codes, since four printable characters always
    // give at least 0x20202020. A number not listed gives PF_UNKNOWN, which decode refuses.
    switch (code)
    {
    case 20: return PF_R8G8B8;
    case 21: return PF_A8R8G8B8;
    case 22: return PF_X8R8G8B8;
    case 23: return PF_R5G6B5;
    case 25: return PF_A1R5G5B5;
    case 26: return PF_A4R4G4B4;
    case 27: return PF_R3G3B2;
    case 28: return PF_A8;
    case 31: return PF_A2B10G10R10;
    case 32: return PF_A8B8G8R8;
    case 33: return PF_X8B8G8R8;
    // Direct3D names list the channels from the highest bits down, so G16R16 has red in the low
    // word, the same layout that fromMasks recognises by its masks.
    case 34: return PF_SHORT_GR;      // G16R16
    case 35: return PF_A2R10G10B10;
    case 36: return PF_SHORT_RGBA;    // A16B16G16R16
    case 50: return PF_L8;
    case 51: return PF_BYTE_LA;       // A8L8
    case 52: return PF_A4L4;
    case 81: return PF_L16;
    case 111: return PF_FLOAT16_R;
    case 112: return PF_FLOAT16_GR;
    case 113: return PF_FLOAT16_RGBA;
    case 114: return PF_FLOAT32_R;
    case 115: return PF_FLOAT32_GR;
    case 116: return PF_FLOAT32_RGBA;
    default: return PF_UNKNOWN;
    }
}

/** The DXGI formats of the DX10 header that a host format holds bit for bit (sRGB variants
    included: whether colours are decoded as sRGB is the texture's setting). One-channel
    red formats become luminance, the host's one-channel integer formats. */
PixelFormat fromDXGIFormat(uint32 dxgi)
{
    // Only formats that need no conversion are listed; the rest end as PF_UNKNOWN and decode
    // reports their number.
    switch (dxgi)
    {
    case 2: return PF_FLOAT32_RGBA;   // R32G32B32A32_FLOAT
    case 6: return PF_FLOAT32_RGB;    // R32G32B32_FLOAT
    case 10: return PF_FLOAT16_RGBA;  // R16G16B16A16_FLOAT
    case 11: return PF_SHORT_RGBA;    // R16G16B16A16_UNORM
    case 16: return PF_FLOAT32_GR;    // R32G32_FLOAT
    case 24: return PF_A2B10G10R10;   // R10G10B10A2_UNORM
    // DXGI names start at the lowest byte and the packed host names at the highest bits, so the
    // letters appear reversed: red in byte 0 and alpha in byte 3 is A8B8G8R8.
    case 28: case 29: return PF_A8B8G8R8; // R8G8B8A8_UNORM(_SRGB)
    case 34: return PF_FLOAT16_GR;    // R16G16_FLOAT
    case 35: return PF_SHORT_GR;      // R16G16_UNORM
    case 41: return PF_FLOAT32_R;     // R32_FLOAT
    case 54: return PF_FLOAT16_R;     // R16_FLOAT
    case 56: return PF_L16;           // R16_UNORM
    case 61: return PF_L8;            // R8_UNORM
    case 65: return PF_A8;            // A8_UNORM
    case 71: case 72: return PF_DXT1; // BC1_UNORM(_SRGB)
    case 74: case 75: return PF_DXT3; // BC2_UNORM(_SRGB)
    case 77: case 78: return PF_DXT5; // BC3_UNORM(_SRGB)
    case 85: return PF_R5G6B5;        // B5G6R5_UNORM
    case 86: return PF_A1R5G5B5;      // B5G5R5A1_UNORM
    case 87: case 91: return PF_A8R8G8B8; // B8G8R8A8_UNORM(_SRGB)
    case 88: case 93: return PF_X8R8G8B8; // B8G8R8X8_UNORM(_SRGB)
    case 115: return PF_A4R4G4B4;     // B4G4R4A4_UNORM
    default: return PF_UNKNOWN;
    }
}

// The DDSD, DDPF, DDSCAPS2 and MISC values are bits to be tested with &, while the DX10_DIMENSION
// values are plain numbers to be compared whole.
enum
{
    DDSD_MIPMAPCOUNT = 0x20000,
    DDSD_DEPTH = 0x800000,
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_RGB = 0x40,
    DDPF_LUMINANCE = 0x20000,
    DDSCAPS2_CUBEMAP = 0x200,
    DDSCAPS2_VOLUME = 0x200000,
    DX10_DIMENSION_TEXTURE1D = 2,
    DX10_DIMENSION_TEXTURE2D = 3,
    DX10_DIMENSION_TEXTURE3D = 4,
    DX10_MISC_TEXTURECUBE = 0x4
};

/// Bit-mask layouts: a packed host format with the same masks, or one of the few byte layouts.
PixelFormat fromMasks(uint32 pfFlags, uint32 bitCount, const uint32 masks[4])
{
    // The alpha mask counts only when a flag says that alpha is present. A file with plain RGB
    // flags and a leftover fourth mask of 0xFF000000 is therefore matched as having no alpha.
    const uint32 want[4] = {masks[0], masks[1], masks[2], (pfFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? masks[3] : 0u};
    const bool luminance = (pfFlags & DDPF_LUMINANCE) != 0;
    // The first format that fits wins, so the order of the enum decides between formats with equal
    // masks. Value 0 is not tried.
    for (int f = 1; f < PF_COUNT; ++f)
    {
        PixelFormat pf = static_cast<PixelFormat>(f);
        // Masks describe one whole native word, so they can be compared only with formats packed
        // that way and of the same bit count.
        if (!PixelUtil::isNativeEndian(pf) || PixelUtil::getNumElemBytes(pf) * 8 != bitCount)
            continue;
        // Luminance and colour must agree as well, because masks alone do not tell them apart.
        if (PixelUtil::isLuminance(pf) != luminance)
            continue;
        uint32 have[4];
        PixelUtil::getBitMasks(pf, have);
        if (std::memcmp(have, want, sizeof(have)) == 0)
            return pf;
    }
    // The byte layouts below hold colour without alpha; whatever else the loop did not match is
    // refused.
    if (luminance || !(pfFlags & DDPF_RGB) || want[3])
        return PF_UNKNOWN;
    // Red alone (R8, R16) is held as luminance; G16R16 is two native 16-bit words.
    if (bitCount == 8 && want[0] == 0xFF && !want[1] && !want[2])
        return PF_L8;
    if (bitCount == 16 && want[0] == 0xFFFF && !want[1] && !want[2])
        return PF_L16;
    // Red in the low word and green in the high word is, in little-endian memory, a red 16-bit
    // word followed by a green one.
    if (bitCount == 32 && want[0] == 0xFFFF && want[1] == 0xFFFF0000u && !want[2])
        return PF_SHORT_GR;
    return PF_UNKNOWN;
}

/** DirectDraw surfaces: 2D, cube maps and volumes with their mip chains; DXT1/3/5,
    packed RGB(A)/luminance formats told by their masks, legacy Direct3D format numbers,
    and the DX10 extension header with the DXGI formats the host can hold. */
class DDSCodec : public ImageCodec
{
public:
    // The image is written only by the last statement, so a file refused by a check here leaves it
    // as it was.
    void decode(DataStream& stream, Image& out) const override
    {
        const String name = "'" + stream.getName() + "'";
        // The 128 bytes are the 4-byte magic and the 124-byte header, so the offsets below count
        // from the magic.
        unsigned char header[128];
        if (stream.read(header, sizeof(header)) != sizeof(header))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " is truncated: no complete header",
                        kSource);
        if (std::memcmp(header, "DDS ", 4) != 0)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "File " + name + " is not a DDS file", kSource);
        // Building the value from single bytes makes the result independent of the host's byte
        // order and of alignment: 7C 00 00 00 reads as 124.
        auto u32 = [](const unsigned char* p, size_t offset) {
            return static_cast<uint32>(p[offset]) | static_cast<uint32>(p[offset + 1]) << 8 |
                   static_cast<uint32>(p[offset + 2]) << 16 | static_cast<uint32>(p[offset + 3]) << 24;
        };
        const uint32 size = u32(header, 4), flags = u32(header, 8), mipCount = u32(header, 28);
        // Height is not constant because a 1D texture in the DX10 branch overrides it.
        uint32 height = u32(header, 12), width = u32(header, 16), depthField = u32(header, 24);
        const uint32 pfSize = u32(header, 76), pfFlags = u32(header, 80), code = u32(header, 84),
                     bitCount = u32(header, 88);
        // The order is red, green, blue, alpha, as fromMasks expects.
        const uint32 masks[4] = {u32(header, 92), u32(header, 96), u32(header, 100), u32(header, 104)};
        const uint32 caps2 = u32(header, 112);
        // The header states its own size without the magic, and the pixel format block inside it
        // is 32 bytes, from offset 76 to 107.
        if (size != 124 || pfSize != 32)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad header size", kSource);

        // Provisional shape from the legacy fields; a DX10 header replaces both flags.
        bool cube = (caps2 & DDSCAPS2_CUBEMAP) != 0;
        // Both bits are required, so a depth value left in the header of a flat texture is
        // ignored.
        bool volume = (caps2 & DDSCAPS2_VOLUME) != 0 && (flags & DDSD_DEPTH) != 0;
        PixelFormat format = PF_UNKNOWN;
        // This test must come before the general four-character one, which is also true for such
        // files and would look the code up as a format number.
        if ((pfFlags & DDPF_FOURCC) && code == fourCC('D', 'X', '1', '0'))
        {
            // All 20 bytes have to be consumed even though the last field is not used, because the
            // pixels start right after them.
            unsigned char ext[20];
            if (stream.read(ext, sizeof(ext)) != sizeof(ext))
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "DDS file " + name + " is truncated: no complete DX10 header", kSource);
            const uint32 dxgi = u32(ext, 0), dimension = u32(ext, 4), misc = u32(ext, 8), arraySize = u32(ext, 12);
            format = fromDXGIFormat(dxgi);
            if (format == PF_UNKNOWN)
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "DDS file " + name + " has DXGI format " + StringConverter::toString(dxgi) +
                                ", which is not supported",
                            kSource);
            // Both 0 and 1 pass as a single texture; for a cube map, 1 means one cube with its six
            // faces.
            if (arraySize > 1)
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "DDS file " + name + " is a texture array of " + StringConverter::toString(arraySize) +
                                " elements, which is not supported",
                            kSource);
            switch (dimension)
            {
            // With the height forced to 1, a 1D file passes the size check below even if its
            // header says 0.
            case DX10_DIMENSION_TEXTURE1D: height = 1; cube = volume = false; break;
            case DX10_DIMENSION_TEXTURE2D: cube = (misc & DX10_MISC_TEXTURECUBE) != 0; volume = false; break;
            // The depth flag is not needed here, but the depth field must still be non-zero.
            case DX10_DIMENSION_TEXTURE3D: cube = false; volume = true; break;
            default:
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "DDS file " + name + " has a bad resource dimension " +
                                StringConverter::toString(dimension),
                            kSource);
            }
        }
        else if (pfFlags & DDPF_FOURCC)
        {
            // Letter codes are tried first; any other value is taken as a legacy format number.
            if (code == fourCC('D', 'X', 'T', '1'))
                format = PF_DXT1;
            else if (code == fourCC('D', 'X', 'T', '2'))
                format = PF_DXT2;
            else if (code == fourCC('D', 'X', 'T', '3'))
                format = PF_DXT3;
            else if (code == fourCC('D', 'X', 'T', '4'))
                format = PF_DXT4;
            else if (code == fourCC('D', 'X', 'T', '5'))
                format = PF_DXT5;
            else
                format = fromD3DFormat(code);
        }
        else if (pfFlags & (DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA))
            format = fromMasks(pfFlags, bitCount, masks);
        // Also reached when no known pixel format flag was set, as format then keeps its initial
        // value.
        if (format == PF_UNKNOWN)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "DDS file " + name + " has a pixel format that is not supported", kSource);

        if (width == 0 || height == 0)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "DDS file " + name + " has a bad size " + StringConverter::toString(width) + "x" +
                            StringConverter::toString(height),
                        kSource);
        const size_t depth = volume ? depthField : 1;
        // A cube that is also a volume can come only from legacy flags, since the DX10 branch sets
        // at most one of the two.
        if (depth == 0 || (cube && volume))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad depth", kSource);
        if (cube && width != height)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS cube map " + name + " has faces that are not square",
                        kSource);
        // The file counts the base level and the host only the levels below it: a full 256x256
        // chain is 9 in the header and 8 here. A missing flag or a zero count means no extra
        // levels.
        const size_t numMips = ((flags & DDSD_MIPMAPCOUNT) && mipCount > 0) ? mipCount - 1 : 0;
        // A 32-bit dimension reaches 1 after at most 31 halvings, so a larger count cannot be a
        // real chain.
        if (numMips > 31)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " has a bad mipmap count", kSource);
        // Six faces are always expected of a cube map; if the data is too short for them, the
        // length check below refuses the file.
        const size_t faces = cube ? 6 : 1;
        // Done before the size is calculated and memory is requested, while the numbers are still
        // nothing more than claims of the header.
        checkDecodeLimits(stream, kSource, width, height, depth, faces);

        // Uncompressed surfaces: every byte is there or the file is refused before allocating.
        const size_t total = Image::calculateSize(numMips, faces, width, height, depth, format);
        const size_t available = remaining(stream);
        // Only too little data is an error; extra bytes after the pixels are left unread.
        if (available < total)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "DDS file " + name + " is truncated: " + StringConverter::toString(total) +
                            " bytes of pixels expected, " + StringConverter::toString(available) + " present",
                        kSource);
        // The holder owns the buffer until release() below, so an exception from the read does not
        // leak it.
        PixelMemory pixels = allocatePixels(total);
        // The length check relied on the reported size; the read itself can still come up short.
        if (stream.read(pixels.get(), total) != total)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "DDS file " + name + " is truncated", kSource);
        int imageFlags = 0;
        if (cube)
            imageFlags |= IF_CUBEMAP;
        // A volume one slice deep is passed on as an ordinary 2D image.
        if (volume && depth > 1)
            imageFlags |= IF_3D_TEXTURE;
        // Ownership of the buffer passes to the image here.
        out._set(width, height, depth, format, numMips, imageFlags, pixels.release(), total);
    }

    bool magicNumberMatch(const unsigned char* b, size_t n) const override
    {
        // The length is tested first, so a shorter prefix is never read beyond its end.
        return n >= 4 && std::memcmp(b, "DDS ", 4) == 0;
    }
};

// The codec has no fields, so one constant object can serve every caller.
const DDSCodec gDDS;

}

const ImageCodec& dds() { return gDDS; }

}
}
