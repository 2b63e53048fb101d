#ifndef VESK_PIXEL_FORMAT_H
#define VESK_PIXEL_FORMAT_H

#include "VeskPrerequisites.h"

namespace Vesk {

/** Pixel formats. Layout names list the components from the most significant
    bits of a native-endian word down. */
enum PixelFormat
{
    PF_UNKNOWN = 0,
    PF_L8 = 1,
    PF_L16 = 2,
    PF_A8 = 3,
    PF_A4L4 = 4,
    PF_BYTE_LA = 5,
    PF_R5G6B5 = 6,
    PF_B5G6R5 = 7,
    PF_A4R4G4B4 = 8,
    PF_A1R5G5B5 = 9,
    PF_R8G8B8 = 10,
    PF_B8G8R8 = 11,
    PF_A8R8G8B8 = 12,
    PF_A8B8G8R8 = 13,
    PF_B8G8R8A8 = 14,
    PF_A2R10G10B10 = 15,
    PF_A2B10G10R10 = 16,
    PF_DXT1 = 17,
    PF_DXT2 = 18,
    PF_DXT3 = 19,
    PF_DXT4 = 20,
    PF_DXT5 = 21,
    PF_FLOAT16_RGB = 22,
    PF_FLOAT16_RGBA = 23,
    PF_FLOAT32_RGB = 24,
    PF_FLOAT32_RGBA = 25,
    PF_X8R8G8B8 = 26,
    PF_X8B8G8R8 = 27,
    PF_R8G8B8A8 = 28,
    PF_DEPTH = 29,
    PF_SHORT_RGBA = 30,
    PF_R3G3B2 = 31,
    PF_FLOAT16_R = 32,
    PF_FLOAT32_R = 33,
    PF_SHORT_GR = 34,
    PF_FLOAT16_GR = 35,
    PF_FLOAT32_GR = 36,
    PF_SHORT_RGB = 37,
    /// 16-bit luminance then 16-bit alpha (one native-endian 32-bit word, alpha on top).
    PF_SHORT_LA = 38,
    PF_COUNT = 39,
    /// Bytes R, G, B in memory on little-endian machines.
    PF_BYTE_RGB = PF_B8G8R8,
    /// Bytes R, G, B, A in memory on little-endian machines.
    PF_BYTE_RGBA = PF_A8B8G8R8
};

/// Properties of a format, as bit flags.
enum PixelFormatFlags
{
    PFF_HASALPHA = 0x1,
    PFF_COMPRESSED = 0x2,
    PFF_FLOAT = 0x4,
    PFF_DEPTH = 0x8,
    /// Stored as one native-endian word whose components the bit masks describe.
    PFF_NATIVEENDIAN = 0x10,
    PFF_LUMINANCE = 0x20
};

enum PixelComponentType
{
    PCT_BYTE = 0,
    PCT_SHORT = 1,
    PCT_FLOAT16 = 2,
    PCT_FLOAT32 = 3,
    PCT_COUNT = 4
};

/// A half-open box of pixels: left <= x < right, top <= y < bottom, front <= z < back.
class _VeskExport Box
{
public:
    size_t left, top, right, bottom, front, back;

    Box() : left(0), top(0), right(1), bottom(1), front(0), back(1) {}
    Box(size_t l, size_t t, size_t r, size_t b) : left(l), top(t), right(r), bottom(b), front(0), back(1) {}
    Box(size_t l, size_t t, size_t ff, size_t r, size_t b, size_t bb)
        : left(l), top(t), right(r), bottom(b), front(ff), back(bb)
    {
    }
    bool contains(const Box& def) const
    {
        return def.left >= left && def.top >= top && def.front >= front && def.right <= right &&
               def.bottom <= bottom && def.back <= back;
    }
    size_t getWidth() const { return right - left; }
    size_t getHeight() const { return bottom - top; }
    size_t getDepth() const { return back - front; }
};

/// A box of pixels of one format in memory that someone else owns.
class _VeskExport PixelBox : public Box
{
public:
    void* data;
    PixelFormat format;
    /// Pitches in pixels; equal to the box's width and width x height when packed.
    size_t rowPitch;
    size_t slicePitch;

    PixelBox() : data(0), format(PF_UNKNOWN), rowPitch(0), slicePitch(0) {}
    PixelBox(const Box& extents, PixelFormat pixelFormat, void* pixelData = 0)
        : Box(extents), data(pixelData), format(pixelFormat)
    {
        setConsecutive();
    }
    PixelBox(size_t width, size_t height, size_t depth, PixelFormat pixelFormat, void* pixelData = 0)
        : Box(0, 0, 0, width, height, depth), data(pixelData), format(pixelFormat)
    {
        setConsecutive();
    }
    void setConsecutive()
    {
        rowPitch = getWidth();
        slicePitch = getWidth() * getHeight();
    }
    bool isConsecutive() const { return rowPitch == getWidth() && slicePitch == getWidth() * getHeight(); }
    size_t getConsecutiveSize() const;
    /** The part of this box given by def (which must lie inside it), sharing the data.
        `data` always addresses pixel (0, 0, 0) of the box's coordinates, so the sub-volume
        keeps the pointer and the pitches and only narrows the extents. Compressed boxes
        can only be taken whole. */
    PixelBox getSubVolume(const Box& def) const;
};

class _VeskExport PixelUtil
{
public:
    /// Bytes per pixel; 0 for block-compressed formats.
    static size_t getNumElemBytes(PixelFormat format);
    /// Bits of each of red, green, blue and alpha (0 where absent); luminance counts as red.
    static void getBitDepths(PixelFormat format, int rgba[4]);
    /// Masks of red, green, blue and alpha in the native word (0 for formats stored as arrays).
    static void getBitMasks(PixelFormat format, uint32 rgba[4]);
    static unsigned int getFlags(PixelFormat format);
    static bool hasAlpha(PixelFormat format);
    static bool isCompressed(PixelFormat format);
    static bool isFloatingPoint(PixelFormat format);
    static bool isDepth(PixelFormat format);
    static bool isLuminance(PixelFormat format);
    static bool isNativeEndian(PixelFormat format);
    static PixelComponentType getComponentType(PixelFormat format);
    static size_t getComponentCount(PixelFormat format);
    /// Bytes of a width x height x depth image in this format.
    static size_t getMemorySize(size_t width, size_t height, size_t depth, PixelFormat format);
    static String getFormatName(PixelFormat format);
    /// The format of that name ("PF_A8R8G8B8"), PF_UNKNOWN when there is none.
    static PixelFormat getFormatFromName(const String& name);

    /// Writes one pixel of colour r, g, b, a (0..1 for integer formats) at dest.
    static void packColour(float r, float g, float b, float a, PixelFormat format, void* dest);
    /// Reads one pixel at src into r, g, b, a; absent colours read 0, absent alpha 1.
    static void unpackColour(float* r, float* g, float* b, float* a, PixelFormat format, const void* src);

    /** Converts the pixels of src into dst, which must have the same extents; pitches
        and formats may differ. Compressed data can only be copied to the same format,
        consecutively. */
    static void bulkPixelConversion(const PixelBox& src, const PixelBox& dst);
    static void bulkPixelConversion(void* src, PixelFormat srcFormat, void* dst, PixelFormat dstFormat,
                                    size_t count);
};

/// IEEE half-precision helpers (round to nearest even).
_VeskExport uint16 floatToHalf(float f);
_VeskExport float halfToFloat(uint16 h);

}

#endif
