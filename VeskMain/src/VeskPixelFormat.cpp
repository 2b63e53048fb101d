/*
 * Describes each pixel format in one table and converts colours and boxes of pixels by reading it.
 * The PixelUtil queries go through desc(), so a value outside the enum behaves like PF_UNKNOWN.
 * bulkPixelConversion takes the cheapest path that fits: copying rows when the formats match,
 * moving bytes when both have whole-byte components, otherwise unpacking each pixel to four floats
 * and packing it again. Half floats pass through floatToHalf and halfToFloat. Compressed formats
 * can be copied whole but not packed, unpacked or converted.
 */
#include "VeskPixelFormat.h"

#include "VeskException.h"

#include <cmath>
#include <cstring>

namespace Vesk {

namespace {

/** One format's description. Packed formats (PFF_NATIVEENDIAN) are one little-endian
    word of elemBytes bytes, split by the masks; the other uncompressed formats are
    arrays of componentCount values of componentType, in memory order R, G, B, A. */
struct FormatDesc
{
    const char* name;
    // Zero for PF_UNKNOWN and the compressed formats; getMemorySize counts blocks for the latter.
    unsigned char elemBytes;
    unsigned int flags;
    // Packed formats take their widths from the masks instead: PF_R5G6B5 says PCT_BYTE here though
    // its fields have 5 and 6 bits.
    PixelComponentType componentType;
    unsigned char componentCount;
    // In the order R, G, B, A, with 0 for a component the format lacks. Luminance sits in the red
    // mask.
    uint32 masks[4];
};

const unsigned NE = PFF_NATIVEENDIAN;
const unsigned AL = PFF_HASALPHA;
const unsigned LU = PFF_LUMINANCE;
const unsigned FL = PFF_FLOAT;
const unsigned CO = PFF_COMPRESSED;

// Indexed by the enum value, so the rows must stay in the order of PixelFormat; a new format needs
// its row at the matching place.
const FormatDesc kFormats[PF_COUNT] = {
    {"PF_UNKNOWN", 0, 0, PCT_BYTE, 0, {0, 0, 0, 0}},
    {"PF_L8", 1, NE | LU, PCT_BYTE, 1, {0xFF, 0, 0, 0}},
    {"PF_L16", 2, NE | LU, PCT_SHORT, 1, {0xFFFF, 0, 0, 0}},
    {"PF_A8", 1, NE | AL, PCT_BYTE, 1, {0, 0, 0, 0xFF}},
    {"PF_A4L4", 1, NE | AL | LU, PCT_BYTE, 2, {0x0F, 0, 0, 0xF0}},
    {"PF_BYTE_LA", 2, NE | AL | LU, PCT_BYTE, 2, {0x00FF, 0, 0, 0xFF00}},
    {"PF_R5G6B5", 2, NE, PCT_BYTE, 3, {0xF800, 0x07E0, 0x001F, 0}},
    {"PF_B5G6R5", 2, NE, PCT_BYTE, 3, {0x001F, 0x07E0, 0xF800, 0}},
    {"PF_A4R4G4B4", 2, NE | AL, PCT_BYTE, 4, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {"PF_A1R5G5B5", 2, NE | AL, PCT_BYTE, 4, {0x7C00, 0x03E0, 0x001F, 0x8000}},
    {"PF_R8G8B8", 3, NE, PCT_BYTE, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0}},
    {"PF_B8G8R8", 3, NE, PCT_BYTE, 3, {0x0000FF, 0x00FF00, 0xFF0000, 0}},
    {"PF_A8R8G8B8", 4, NE | AL, PCT_BYTE, 4, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {"PF_A8B8G8R8", 4, NE | AL, PCT_BYTE, 4, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"PF_B8G8R8A8", 4, NE | AL, PCT_BYTE, 4, {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}},
    {"PF_A2R10G10B10", 4, NE | AL, PCT_BYTE, 4, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    {"PF_A2B10G10R10", 4, NE | AL, PCT_BYTE, 4, {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}},
    {"PF_DXT1", 0, CO | AL, PCT_BYTE, 4, {0, 0, 0, 0}},
    {"PF_DXT2", 0, CO | AL, PCT_BYTE, 4, {0, 0, 0, 0}},
    {"PF_DXT3", 0, CO | AL, PCT_BYTE, 4, {0, 0, 0, 0}},
    {"PF_DXT4", 0, CO | AL, PCT_BYTE, 4, {0, 0, 0, 0}},
    {"PF_DXT5", 0, CO | AL, PCT_BYTE, 4, {0, 0, 0, 0}},
    {"PF_FLOAT16_RGB", 6, FL, PCT_FLOAT16, 3, {0, 0, 0, 0}},
    {"PF_FLOAT16_RGBA", 8, FL | AL, PCT_FLOAT16, 4, {0, 0, 0, 0}},
    {"PF_FLOAT32_RGB", 12, FL, PCT_FLOAT32, 3, {0, 0, 0, 0}},
    {"PF_FLOAT32_RGBA", 16, FL | AL, PCT_FLOAT32, 4, {0, 0, 0, 0}},
    {"PF_X8R8G8B8", 4, NE, PCT_BYTE, 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"PF_X8B8G8R8", 4, NE, PCT_BYTE, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
    {"PF_R8G8B8A8", 4, NE | AL, PCT_BYTE, 4, {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}},
    {"PF_DEPTH", 4, PFF_DEPTH | FL, PCT_FLOAT32, 1, {0, 0, 0, 0}},
    {"PF_SHORT_RGBA", 8, AL, PCT_SHORT, 4, {0, 0, 0, 0}},
    {"PF_R3G3B2", 1, NE, PCT_BYTE, 3, {0xE0, 0x1C, 0x03, 0}},
    {"PF_FLOAT16_R", 2, FL, PCT_FLOAT16, 1, {0, 0, 0, 0}},
    {"PF_FLOAT32_R", 4, FL, PCT_FLOAT32, 1, {0, 0, 0, 0}},
    {"PF_SHORT_GR", 4, 0, PCT_SHORT, 2, {0, 0, 0, 0}},
    {"PF_FLOAT16_GR", 4, FL, PCT_FLOAT16, 2, {0, 0, 0, 0}},
    {"PF_FLOAT32_GR", 8, FL, PCT_FLOAT32, 2, {0, 0, 0, 0}},
    {"PF_SHORT_RGB", 6, 0, PCT_SHORT, 3, {0, 0, 0, 0}},
    {"PF_SHORT_LA", 4, NE | AL | LU, PCT_SHORT, 2, {0x0000FFFF, 0, 0, 0xFFFF0000}},
};

const FormatDesc& desc(PixelFormat f) { return kFormats[(f >= 0 && f < PF_COUNT) ? f : PF_UNKNOWN]; }

int shiftOf(uint32 mask)
{
    // A zero mask has no set bit, so the loop below would never end.
    if (!mask)
        return 0;
    int s = 0;
    // Counts the zeros below the field: 0x07E0 gives 5.
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++s;
    }
    return s;
}

int bitsOf(uint32 mask)
{
    int n = 0;
    // Each round clears the lowest set bit, so 0x07E0 takes 6 rounds.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

uint32 readWord(const uint8* p, size_t bytes)
{
    // The first byte is the lowest whatever the host's byte order: 0x34, 0x12 reads as 0x1234.
    // Going byte by byte also allows 3-byte pixels and unaligned addresses; four bytes are the
    // limit of the word.
    uint32 v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32>(p[i]) << (8 * i);
    return v;
}

void writeWord(uint8* p, size_t bytes, uint32 v)
{
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8>(v >> (8 * i));
}

// NaN becomes 0 and infinities the ends of the range: nothing outside [0, 1] reaches a
// conversion to an integer.
float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

uint32 toFixed(float v, int bits)
{
    // The largest value of the field, so 1.0 sets all its bits. Adding 0.5 before the floor rounds
    // to nearest: 0.5 in 5 bits is 15.5 + 0.5, hence 16.
    const float maxv = static_cast<float>((1ull << bits) - 1);
    return static_cast<uint32>(std::floor(clamp01(v) * maxv + 0.5f));
}

/** Where each of R, G, B, A sits in a pixel of a format whose components are whole
    bytes (offset in bytes, -1 when absent); false for formats that need bit work. */
bool byteLayout(PixelFormat f, int offsets[4])
{
    const FormatDesc& d = desc(f);
    // A false return may leave offsets partly filled or untouched, so callers must not read them
    // then.
    if (!(d.flags & PFF_NATIVEENDIAN) || d.componentType != PCT_BYTE)
        return false;
    for (int c = 0; c < 4; ++c)
    {
        uint32 m = d.masks[c];
        if (!m)
        {
            offsets[c] = -1;
            continue;
        }
        int s = shiftOf(m);
        // The field must start on a byte boundary and be exactly 8 bits wide. Red of PF_R8G8B8 has
        // shift 16 and lands at offset 2, so blue comes first in memory; red of PF_R5G6B5 has
        // shift 11 and fails.
        if (s % 8 != 0 || (m >> s) != 0xFFu)
            return false;
        offsets[c] = s / 8;
    }
    // One grey byte is read as red, green and blue. A luminance destination needs this undone, as
    // bulkPixelConversion does.
    if (d.flags & PFF_LUMINANCE)
        offsets[1] = offsets[2] = offsets[0];
    return true;
}

}

// Works on the bit pattern alone and rounds to nearest, with ties going to the even value. The
// range checks must keep their order, as each branch assumes that the earlier ones have taken
// their values.
uint16 floatToHalf(float f)
{
    uint32 x;
    // Copying the bytes is the well-defined way to get at the bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&x, &f, 4);
    uint32 sign = (x >> 16) & 0x8000u;
    uint32 absx = x & 0x7FFFFFFFu;
    // The extra 0x200 keeps a NaN a NaN, because an empty mantissa would read as infinity. The
    // rest of its payload is dropped.
    if (absx >= 0x7F800000u) // inf or NaN
        return static_cast<uint16>(sign | 0x7C00u | (absx > 0x7F800000u ? 0x200u : 0u));
    // The bound is 65520, halfway between the largest half, 65504, and 65536; the tie goes up to
    // infinity.
    if (absx >= 0x477FF000u) // rounds past the largest half
        return static_cast<uint16>(sign | 0x7C00u);
    if (absx < 0x38800000u) // below the smallest normal half: denormal or zero
    {
        // Below 2^-25, half the smallest denormal, the value rounds to a zero that keeps its sign.
        if (absx < 0x33000000u)
            return static_cast<uint16>(sign);
        uint32 mant = (absx & 0x7FFFFFu) | 0x800000u;
        // value = mant * 2^(exp - 150) and the half denormal unit is 2^-24.
        int shift = 126 - static_cast<int>(absx >> 23);
        // The shift runs from 14 to 24 here. For 2^-24 the exponent field is 103, so the shift is
        // 23 and r is 1, the smallest denormal.
        uint32 r = mant >> shift;
        uint32 rem = mant & ((1u << shift) - 1);
        uint32 half = 1u << (shift - 1);
        // Rounding up may carry r to 0x400, which is just the encoding of the smallest normal
        // half.
        if (rem > half || (rem == half && (r & 1u)))
            ++r;
        return static_cast<uint16>(sign | r);
    }
    // Moves the exponent bias from 127 to 15 and drops 13 mantissa bits: 1.0 is 0x3F800000, which
    // becomes 0x07800000 and then 0x3C00.
    uint32 r = ((absx - 0x38000000u) >> 13);
    uint32 rem = absx & 0x1FFFu;
    // A carry out of the mantissa raises the exponent, which is the correct next value. The check
    // against 65520 above keeps it from reaching infinity.
    if (rem > 0x1000u || (rem == 0x1000u && (r & 1u)))
        ++r;
    return static_cast<uint16>(sign | r);
}

// Exact for finite values, since a float can hold each half, denormals included.
float halfToFloat(uint16 h)
{
    uint32 sign = static_cast<uint32>(h & 0x8000u) << 16;
    uint32 exp = (h >> 10) & 0x1Fu;
    uint32 mant = h & 0x3FFu;
    uint32 x;
    if (exp == 0)
    {
        // Only the sign is left, so 0x8000 becomes -0.0.
        if (mant == 0)
            x = sign;
        else
        {
            // Normalise the denormal.
            int e = -1;
            // Shifts until the leading one reaches bit 10. 0x0001 takes ten shifts and leaves e at
            // 9, so the exponent field becomes 103, which is 2^-24.
            do
            {
                ++e;
                mant <<= 1;
            } while (!(mant & 0x400u));
            // The leading one is masked off because a normal float implies it.
            x = sign | (static_cast<uint32>(112 - e) << 23) | ((mant & 0x3FFu) << 13);
        }
    }
    else if (exp == 31)
        x = sign | 0x7F800000u | (mant << 13);
    else
        x = sign | ((exp + 112) << 23) | (mant << 13);
    float f;
    std::memcpy(&f, &x, 4);
    return f;
}

size_t PixelBox::getConsecutiveSize() const
{
    // The size without gaps between rows or slices; the box's own pitches play no part.
    return PixelUtil::getMemorySize(getWidth(), getHeight(), getDepth(), format);
}

PixelBox PixelBox::getSubVolume(const Box& def) const
{
    if (!contains(def))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Bounds out of range", "PixelBox::getSubVolume");
    if (PixelUtil::isCompressed(format))
    {
        // Blocks cannot be cut at arbitrary pixels, so only the whole box is granted.
        if (def.left == left && def.top == top && def.front == front && def.right == right &&
            def.bottom == bottom && def.back == back)
            return *this;
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot return subvolume of compressed PixelBuffer",
                    "PixelBox::getSubVolume");
    }
    // The new box shares the memory and keeps the same base pointer. Only its bounds differ, so
    // whoever reads it must add left, top and front, using the pitches of the full box.
    PixelBox rval(def, format, data);
    rval.rowPitch = rowPitch;
    rval.slicePitch = slicePitch;
    return rval;
}

size_t PixelUtil::getNumElemBytes(PixelFormat format) { return desc(format).elemBytes; }

void PixelUtil::getBitDepths(PixelFormat format, int rgba[4])
{
    const FormatDesc& d = desc(format);
    if (d.flags & PFF_NATIVEENDIAN)
    {
        // Padding has no mask and so is not reported: PF_X8R8G8B8 gives 8, 8, 8, 0.
        for (int c = 0; c < 4; ++c)
            rgba[c] = bitsOf(d.masks[c]);
        return;
    }
    int bits = 0;
    switch (d.componentType)
    {
    case PCT_SHORT: bits = 16; break;
    case PCT_FLOAT16: bits = 16; break;
    case PCT_FLOAT32: bits = 32; break;
    // Of the formats that get this far, PF_UNKNOWN and the compressed ones land here and report 0
    // bits.
    default: bits = 0; break;
    }
    for (int c = 0; c < 4; ++c)
        rgba[c] = (!(d.flags & PFF_COMPRESSED) && c < d.componentCount) ? bits : 0;
    if (!(d.flags & PFF_COMPRESSED) && d.componentCount < 4 && (d.flags & PFF_HASALPHA))
        rgba[3] = bits;
}

void PixelUtil::getBitMasks(PixelFormat format, uint32 rgba[4])
{
    const FormatDesc& d = desc(format);
    // Formats without packed fields give four zeros.
    for (int c = 0; c < 4; ++c)
        rgba[c] = d.masks[c];
}

unsigned int PixelUtil::getFlags(PixelFormat format) { return desc(format).flags; }
bool PixelUtil::hasAlpha(PixelFormat format) { return (desc(format).flags & PFF_HASALPHA) != 0; }
bool PixelUtil::isCompressed(PixelFormat format) { return (desc(format).flags & PFF_COMPRESSED) != 0; }
bool PixelUtil::isFloatingPoint(PixelFormat format) { return (desc(format).flags & PFF_FLOAT) != 0; }
bool PixelUtil::isDepth(PixelFormat format) { return (desc(format).flags & PFF_DEPTH) != 0; }
bool PixelUtil::isLuminance(PixelFormat format) { return (desc(format).flags & PFF_LUMINANCE) != 0; }
bool PixelUtil::isNativeEndian(PixelFormat format) { return (desc(format).flags & PFF_NATIVEENDIAN) != 0; }
PixelComponentType PixelUtil::getComponentType(PixelFormat format) { return desc(format).componentType; }
size_t PixelUtil::getComponentCount(PixelFormat format) { return desc(format).componentCount; }

size_t PixelUtil::getMemorySize(size_t width, size_t height, size_t depth, PixelFormat format)
{
    if (isCompressed(format))
    {
        // 4 x 4 blocks: 8 bytes for DXT1, 16 for the others.
        size_t blockBytes = format == PF_DXT1 ? 8 : 16;
        // Partial blocks count as whole ones: 5 x 5 in DXT1 is 2 x 2 blocks of 8 bytes, 32 in all.
        // Each depth slice is rounded on its own.
        return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes * depth;
    }
    return width * height * depth * getNumElemBytes(format);
}

String PixelUtil::getFormatName(PixelFormat format) { return desc(format).name; }

PixelFormat PixelUtil::getFormatFromName(const String& name)
{
    // The match is exact, including case. An unknown name gives the same result as "PF_UNKNOWN",
    // so the caller cannot tell them apart.
    for (int i = 0; i < PF_COUNT; ++i)
        if (name == kFormats[i].name)
            return static_cast<PixelFormat>(i);
    return PF_UNKNOWN;
}

void PixelUtil::packColour(float r, float g, float b, float a, PixelFormat format, void* dest)
{
    const FormatDesc& d = desc(format);
    const float rgba[4] = {r, g, b, a};
    uint8* p = static_cast<uint8*>(dest);
    if (d.flags & PFF_NATIVEENDIAN)
    {
        uint32 v = 0;
        // For PF_R5G6B5, red 1 gives 31 << 11 = 0xF800 and green 0.5 gives 32 << 5 = 0x0400, so
        // with blue 0 the word is 0xFC00. Luminance formats have no green or blue mask and store
        // red alone, without weighting.
        for (int c = 0; c < 4; ++c)
            if (d.masks[c])
                v |= (toFixed(rgba[c], bitsOf(d.masks[c])) << shiftOf(d.masks[c])) & d.masks[c];
        writeWord(p, d.elemBytes, v);
        return;
    }
    if (d.flags & PFF_COMPRESSED)
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Cannot pack to " + String(d.name), "PixelUtil::packColour");
    // PF_UNKNOWN has no components, so nothing is written for it. Integer components are clamped
    // to [0, 1] by toFixed, while float ones keep values beyond that range.
    for (int c = 0; c < d.componentCount; ++c)
    {
        switch (d.componentType)
        {
        case PCT_SHORT:
        {
            uint16 v = static_cast<uint16>(toFixed(rgba[c], 16));
            // memcpy, because dest need not be aligned for 16-bit access.
            std::memcpy(p + 2 * c, &v, 2);
            break;
        }
        case PCT_FLOAT16:
        {
            uint16 v = floatToHalf(rgba[c]);
            std::memcpy(p + 2 * c, &v, 2);
            break;
        }
        case PCT_FLOAT32: std::memcpy(p + 4 * c, &rgba[c], 4); break;
        default: p[c] = static_cast<uint8>(toFixed(rgba[c], 8)); break;
        }
    }
}

void PixelUtil::unpackColour(float* r, float* g, float* b, float* a, PixelFormat format, const void* src)
{
    const FormatDesc& d = desc(format);
    // What a format lacks reads as black and opaque: PF_R5G6B5 gives alpha 1, and PF_A8 gives zero
    // colour with its own alpha.
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint8* p = static_cast<const uint8*>(src);
    if (d.flags & PFF_NATIVEENDIAN)
    {
        uint32 v = readWord(p, d.elemBytes);
        for (int c = 0; c < 4; ++c)
            if (d.masks[c])
            {
                // Dividing by the field's own maximum makes a full field exactly 1.0; 16 in a
                // 5-bit field gives 16 / 31, about 0.516.
                const uint32 maxv = d.masks[c] >> shiftOf(d.masks[c]);
                rgba[c] = static_cast<float>((v & d.masks[c]) >> shiftOf(d.masks[c])) / static_cast<float>(maxv);
            }
    }
    else if (d.flags & PFF_COMPRESSED)
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Cannot unpack from " + String(d.name),
                    "PixelUtil::unpackColour");
    else
    {
        for (int c = 0; c < d.componentCount; ++c)
        {
            switch (d.componentType)
            {
            case PCT_SHORT:
            {
                uint16 v;
                std::memcpy(&v, p + 2 * c, 2);
                rgba[c] = static_cast<float>(v) / 65535.0f;
                break;
            }
            case PCT_FLOAT16:
            {
                uint16 v;
                std::memcpy(&v, p + 2 * c, 2);
                rgba[c] = halfToFloat(v);
                break;
            }
            case PCT_FLOAT32: std::memcpy(&rgba[c], p + 4 * c, 4); break;
            default: rgba[c] = static_cast<float>(p[c]) / 255.0f; break;
            }
        }
    }
    // Only red was filled above, so it is spread to make a grey.
    if (d.flags & PFF_LUMINANCE)
        rgba[1] = rgba[2] = rgba[0];
    *r = rgba[0];
    *g = rgba[1];
    *b = rgba[2];
    *a = rgba[3];
}

void PixelUtil::bulkPixelConversion(void* src, PixelFormat srcFormat, void* dst, PixelFormat dstFormat,
                                    size_t count)
{
    // Treats the run as a single row, so both buffers must hold count pixels without gaps.
    PixelBox s(count, 1, 1, srcFormat, src);
    PixelBox d(count, 1, 1, dstFormat, dst);
    bulkPixelConversion(s, d);
}

void PixelUtil::bulkPixelConversion(const PixelBox& src, const PixelBox& dst)
{
    // Nothing is scaled here, so differing extents are an error. The positions of the boxes may
    // differ.
    if (src.getWidth() != dst.getWidth() || src.getHeight() != dst.getHeight() || src.getDepth() != dst.getDepth())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Source and destination boxes must have the same extents",
                    "PixelUtil::bulkPixelConversion");

    if (isCompressed(src.format) || isCompressed(dst.format))
    {
        // Same format and no gaps on both sides is the one case in which blocks can be copied as
        // plain bytes.
        if (src.format == dst.format && src.isConsecutive() && dst.isConsecutive())
        {
            std::memcpy(dst.data, src.data, src.getConsecutiveSize());
            return;
        }
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                    "This method can not be used to compress or decompress images",
                    "PixelUtil::bulkPixelConversion");
    }
    if (src.format == PF_UNKNOWN || dst.format == PF_UNKNOWN)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot convert from or to PF_UNKNOWN",
                    "PixelUtil::bulkPixelConversion");

    const size_t srcElem = getNumElemBytes(src.format);
    const size_t dstElem = getNumElemBytes(dst.format);
    const size_t width = src.getWidth();
    // Pitches count pixels, not bytes, so the element size is applied after the offsets are
    // summed.
    uint8* srcBase = static_cast<uint8*>(src.data) +
                     (src.left + src.top * src.rowPitch + src.front * src.slicePitch) * srcElem;
    uint8* dstBase = static_cast<uint8*>(dst.data) +
                     (dst.left + dst.top * dst.rowPitch + dst.front * dst.slicePitch) * dstElem;

    int so[4], dof[4];
    const bool sameFormat = src.format == dst.format;
    // so and dof hold valid offsets only when this is true, as the second byteLayout may not even
    // run.
    const bool bytes = !sameFormat && byteLayout(src.format, so) && byteLayout(dst.format, dof);
    // Grey is taken from red alone, as packColour does. With all three offsets on the same byte,
    // blue would be written last and win.
    if (bytes && isLuminance(dst.format))
        dof[1] = dof[2] = -1;

    for (size_t z = 0; z < src.getDepth(); ++z)
    {
        for (size_t y = 0; y < src.getHeight(); ++y)
        {
            const uint8* s = srcBase + (z * src.slicePitch + y * src.rowPitch) * srcElem;
            uint8* d = dstBase + (z * dst.slicePitch + y * dst.rowPitch) * dstElem;
            if (sameFormat)
            {
                // Copied row by row because the pitches may differ; bytes between the rows of the
                // destination stay untouched.
                std::memcpy(d, s, width * srcElem);
            }
            else if (bytes)
            {
                // Components that are whole bytes move without arithmetic.
                for (size_t x = 0; x < width; ++x, s += srcElem, d += dstElem)
                {
                    // Clears the unused byte of formats such as PF_X8R8G8B8, which no component
                    // writes. The float path leaves it zero as well.
                    if (dstElem == 4)
                        std::memset(d, 0, 4);
                    // Missing components get the same defaults as in unpackColour. PF_L8 0x80 to
                    // PF_A8R8G8B8 gives the bytes 80 80 80 FF.
                    for (int c = 0; c < 4; ++c)
                        if (dof[c] >= 0)
                            d[dof[c]] = so[c] >= 0 ? s[so[c]] : (c == 3 ? 0xFF : 0);
                }
            }
            else
            {
                float r, g, b, a;
                for (size_t x = 0; x < width; ++x, s += srcElem, d += dstElem)
                {
                    // Goes through floats, so values are rescaled and rounded: red 16 of 31 in
                    // PF_R5G6B5 becomes 132 of 255 in PF_R8G8B8.
                    unpackColour(&r, &g, &b, &a, src.format, s);
                    packColour(r, g, b, a, dst.format, d);
                }
            }
        }
    }
}

}
