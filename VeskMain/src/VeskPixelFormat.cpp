#include "VeskPixelFormat.h"

namespace Vesk {

namespace {

struct FormatInfo
{
    const char* name;
    unsigned char elemBytes;
    bool compressed;
};

const FormatInfo kFormats[PF_COUNT] = {
    {"PF_UNKNOWN", 0, false},     {"PF_L8", 1, false},           {"PF_L16", 2, false},
    {"PF_A8", 1, false},          {"PF_A4L4", 1, false},         {"PF_BYTE_LA", 2, false},
    {"PF_R5G6B5", 2, false},      {"PF_B5G6R5", 2, false},       {"PF_A4R4G4B4", 2, false},
    {"PF_A1R5G5B5", 2, false},    {"PF_R8G8B8", 3, false},       {"PF_B8G8R8", 3, false},
    {"PF_A8R8G8B8", 4, false},    {"PF_A8B8G8R8", 4, false},     {"PF_B8G8R8A8", 4, false},
    {"PF_A2R10G10B10", 4, false}, {"PF_A2B10G10R10", 4, false},  {"PF_DXT1", 0, true},
    {"PF_DXT2", 0, true},         {"PF_DXT3", 0, true},          {"PF_DXT4", 0, true},
    {"PF_DXT5", 0, true},         {"PF_FLOAT16_RGB", 6, false},  {"PF_FLOAT16_RGBA", 8, false},
    {"PF_FLOAT32_RGB", 12, false}, {"PF_FLOAT32_RGBA", 16, false}, {"PF_X8R8G8B8", 4, false},
    {"PF_X8B8G8R8", 4, false},    {"PF_R8G8B8A8", 4, false},     {"PF_DEPTH", 4, false},
    {"PF_SHORT_RGBA", 8, false},  {"PF_R3G3B2", 1, false},       {"PF_FLOAT16_R", 2, false},
    {"PF_FLOAT32_R", 4, false},   {"PF_SHORT_GR", 4, false},     {"PF_FLOAT16_GR", 4, false},
    {"PF_FLOAT32_GR", 8, false},  {"PF_SHORT_RGB", 6, false},
};

const FormatInfo& info(PixelFormat f)
{
    return kFormats[(f >= 0 && f < PF_COUNT) ? f : PF_UNKNOWN];
}

}

size_t PixelBox::getConsecutiveSize() const
{
    return PixelUtil::getMemorySize(getWidth(), getHeight(), getDepth(), format);
}

size_t PixelUtil::getNumElemBytes(PixelFormat format) { return info(format).elemBytes; }

bool PixelUtil::isCompressed(PixelFormat format) { return info(format).compressed; }

size_t PixelUtil::getMemorySize(size_t width, size_t height, size_t depth, PixelFormat format)
{
    if (isCompressed(format))
    {
        // 4 x 4 blocks: 8 bytes for DXT1, 16 for the others.
        size_t blockBytes = format == PF_DXT1 ? 8 : 16;
        return ((width + 3) / 4) * ((height + 3) / 4) * blockBytes * depth;
    }
    return width * height * depth * getNumElemBytes(format);
}

String PixelUtil::getFormatName(PixelFormat format) { return info(format).name; }

}
