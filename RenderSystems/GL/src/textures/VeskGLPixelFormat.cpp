/*
 * Translates between engine pixel formats and the GL values that describe pixels in client memory
 * and in texture storage, and works out texture sizes and mipmap counts. Two constant tables are
 * indexed directly by PixelFormat, so their rows must follow the order of that enum; a third is
 * searched by GL internal format for the way back. Going out and back is not an exact inverse,
 * because several engine formats share one internal format. Nothing here changes GL state; only
 * the 5-6-5 query and the power-of-two rounding depend on the driver.
 */
#include "textures/VeskGLPixelFormat.h"

#include "VeskRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

namespace {

// The format and type pair that calls such as glTexImage2D take for pixels in client memory. With
// a byte type the components are named in memory order: A8R8G8B8 as a little-endian 32-bit word
// stores blue first, hence GL_BGRA. With a packed _REV type the first component sits in the lowest
// bits, so GL_BGRA with 4_4_4_4_REV puts blue lowest and alpha highest.
struct OriginFormat
{
    // Zero marks a format with no client-side equivalent in the table; its pixels need converting
    // to another format before a transfer.
    GLenum format;
    // Zero beside a nonzero format marks the S3TC rows. Compressed blocks are passed with a byte
    // count instead of a component type, so a zero type alone does not mean the format has no
    // origin.
    GLenum type;
};

// Indexed by PixelFormat. Little-endian memory order decides BGR vs RGB.
const OriginFormat kOrigin[PF_COUNT] = {
    {0, 0},                                                  // PF_UNKNOWN
    {GL_LUMINANCE, GL_UNSIGNED_BYTE},                        // PF_L8
    {GL_LUMINANCE, GL_UNSIGNED_SHORT},                       // PF_L16
    {GL_ALPHA, GL_UNSIGNED_BYTE},                            // PF_A8
    {0, 0},                                                  // PF_A4L4
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},                  // PF_BYTE_LA
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},                       // PF_R5G6B5
    // Red in the low bits: GL has no BGR form of the packed 5-6-5 types.
    {GL_RGB, GL_UNSIGNED_SHORT_5_6_5_REV},                   // PF_B5G6R5
    {GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},                // PF_A4R4G4B4
    {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},                // PF_A1R5G5B5
    {GL_BGR, GL_UNSIGNED_BYTE},                              // PF_R8G8B8
    {GL_RGB, GL_UNSIGNED_BYTE},                              // PF_B8G8R8
    {GL_BGRA, GL_UNSIGNED_BYTE},                             // PF_A8R8G8B8
    {GL_RGBA, GL_UNSIGNED_BYTE},                             // PF_A8B8G8R8
    {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},                      // PF_B8G8R8A8
    {GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},               // PF_A2R10G10B10
    {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},               // PF_A2B10G10R10
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0},                   // PF_DXT1
    {0, 0},                                                  // PF_DXT2
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0},                   // PF_DXT3
    {0, 0},                                                  // PF_DXT4
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0},                   // PF_DXT5
    {GL_RGB, GL_HALF_FLOAT_ARB},                             // PF_FLOAT16_RGB
    {GL_RGBA, GL_HALF_FLOAT_ARB},                            // PF_FLOAT16_RGBA
    {GL_RGB, GL_FLOAT},                                      // PF_FLOAT32_RGB
    {GL_RGBA, GL_FLOAT},                                     // PF_FLOAT32_RGBA
    {GL_BGRA, GL_UNSIGNED_BYTE},                             // PF_X8R8G8B8
    {GL_RGBA, GL_UNSIGNED_BYTE},                             // PF_X8B8G8R8
    {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8},                      // PF_R8G8B8A8
    {0, 0},                                                  // PF_DEPTH
    {GL_RGBA, GL_UNSIGNED_SHORT},                            // PF_SHORT_RGBA
    {GL_RGB, GL_UNSIGNED_BYTE_3_3_2},                        // PF_R3G3B2
    {GL_LUMINANCE, GL_HALF_FLOAT_ARB},                       // PF_FLOAT16_R
    {GL_LUMINANCE, GL_FLOAT},                                // PF_FLOAT32_R
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT},                 // PF_SHORT_GR
    {GL_LUMINANCE_ALPHA, GL_HALF_FLOAT_ARB},                 // PF_FLOAT16_GR
    {GL_LUMINANCE_ALPHA, GL_FLOAT},                          // PF_FLOAT32_GR
    {GL_RGB, GL_UNSIGNED_SHORT},                             // PF_SHORT_RGB
    {GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT},                 // PF_SHORT_LA
};

// Values outside the enum, PF_COUNT included, share the zero row of PF_UNKNOWN, so the table is
// not read past its end.
const OriginFormat& origin(PixelFormat f)
{
    return kOrigin[(f > PF_UNKNOWN && f < PF_COUNT) ? f : PF_UNKNOWN];
}

// The storage choices for one engine format. Where the table has no sRGB variant both columns hold
// the same value, so asking for gamma on a 16-bit or float format still gives linear storage.
struct InternalFormat
{
    // Zero where the table offers no storage. This is independent of kOrigin: A8B8G8R8 can be
    // transferred but has no row here, while A4L4 can be stored but has no origin format.
    GLenum plain;
    // Differs from the plain value only in the RGB and RGBA rows with 8 bits per channel and in
    // the DXT1, DXT3 and DXT5 rows.
    GLenum gamma;
};

// Indexed by PixelFormat: the storage format, and the one that decodes sRGB when sampled.
const InternalFormat kInternal[PF_COUNT] = {
    {0, 0},                                                                          // PF_UNKNOWN
    {GL_LUMINANCE8, GL_LUMINANCE8},                                                  // PF_L8
    {GL_LUMINANCE16, GL_LUMINANCE16},                                                // PF_L16
    {GL_ALPHA8, GL_ALPHA8},                                                          // PF_A8
    {GL_LUMINANCE4_ALPHA4, GL_LUMINANCE4_ALPHA4},                                    // PF_A4L4
    {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE8_ALPHA8},                                    // PF_BYTE_LA
    {GL_RGB5, GL_RGB5},                                                              // PF_R5G6B5
    {GL_RGB5, GL_RGB5},                                                              // PF_B5G6R5
    {GL_RGBA4, GL_RGBA4},                                                            // PF_A4R4G4B4
    {GL_RGB5_A1, GL_RGB5_A1},                                                        // PF_A1R5G5B5
    {GL_RGB8, GL_SRGB8_EXT},                                                         // PF_R8G8B8
    {GL_RGB8, GL_SRGB8_EXT},                                                         // PF_B8G8R8
    {GL_RGBA8, GL_SRGB8_ALPHA8_EXT},                                                 // PF_A8R8G8B8
    {0, 0},                                                                          // PF_A8B8G8R8
    {GL_RGBA8, GL_SRGB8_ALPHA8_EXT},                                                 // PF_B8G8R8A8
    {GL_RGB10_A2, GL_RGB10_A2},                                                      // PF_A2R10G10B10
    {GL_RGB10_A2, GL_RGB10_A2},                                                      // PF_A2B10G10R10
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT},      // PF_DXT1
    {0, 0},                                                                          // PF_DXT2
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT},      // PF_DXT3
    {0, 0},                                                                          // PF_DXT4
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT},      // PF_DXT5
    {GL_RGB16F_ARB, GL_RGB16F_ARB},                                                  // PF_FLOAT16_RGB
    {GL_RGBA16F_ARB, GL_RGBA16F_ARB},                                                // PF_FLOAT16_RGBA
    {GL_RGB32F_ARB, GL_RGB32F_ARB},                                                  // PF_FLOAT32_RGB
    {GL_RGBA32F_ARB, GL_RGBA32F_ARB},                                                // PF_FLOAT32_RGBA
    {GL_RGB8, GL_SRGB8_EXT},                                                         // PF_X8R8G8B8
    {GL_RGB8, GL_SRGB8_EXT},                                                         // PF_X8B8G8R8
    {0, 0},                                                                          // PF_R8G8B8A8
    {0, 0},                                                                          // PF_DEPTH
    {GL_RGBA16, GL_RGBA16},                                                          // PF_SHORT_RGBA
    {GL_R3_G3_B2, GL_R3_G3_B2},                                                      // PF_R3G3B2
    {GL_LUMINANCE16F_ARB, GL_LUMINANCE16F_ARB},                                      // PF_FLOAT16_R
    {GL_LUMINANCE32F_ARB, GL_LUMINANCE32F_ARB},                                      // PF_FLOAT32_R
    {GL_LUMINANCE16_ALPHA16, GL_LUMINANCE16_ALPHA16},                                // PF_SHORT_GR
    {GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA16F_ARB},                          // PF_FLOAT16_GR
    {GL_LUMINANCE_ALPHA32F_ARB, GL_LUMINANCE_ALPHA32F_ARB},                          // PF_FLOAT32_GR
    {GL_RGB16, GL_RGB16},                                                            // PF_SHORT_RGB
    {GL_LUMINANCE16_ALPHA16, GL_LUMINANCE16_ALPHA16},                                // PF_SHORT_LA
};

static_assert(sizeof(kOrigin) / sizeof(kOrigin[0]) == PF_COUNT, "one origin row per format");
static_assert(sizeof(kInternal) / sizeof(kInternal[0]) == PF_COUNT, "one internal row per format");

// One step from a GL internal format back to an engine format. Different GL values may lead to the
// same engine format, as GL_RGB5 and GL_RGB565 do.
struct ReverseFormat
{
    GLenum gl;
    PixelFormat format;
};

// Each engine format named here has a nonzero format in kOrigin, so pixels stored this way can be
// read back; a new row has to keep to that. Linear and sRGB variants share an engine format, so
// the gamma choice cannot be recovered from the result.
const ReverseFormat kReverse[] = {
    {GL_R3_G3_B2, PF_R3G3B2},
    {GL_ALPHA8, PF_A8},
    {GL_LUMINANCE8, PF_L8},
    {GL_LUMINANCE16, PF_L16},
    // Two bytes hold it exactly; the one-byte A4L4 has no origin format to read it back in.
    {GL_LUMINANCE4_ALPHA4, PF_BYTE_LA},
    {GL_LUMINANCE8_ALPHA8, PF_BYTE_LA},
    {GL_LUMINANCE16_ALPHA16, PF_SHORT_GR},
    {GL_RGB5, PF_R5G6B5},
    {GL_RGB565, PF_R5G6B5},
    {GL_RGB8, PF_X8R8G8B8},
    {GL_RGB16, PF_SHORT_RGB},
    {GL_RGBA4, PF_A4R4G4B4},
    {GL_RGB5_A1, PF_A1R5G5B5},
    {GL_RGBA8, PF_A8R8G8B8},
    {GL_RGB10_A2, PF_A2R10G10B10},
    {GL_RGBA16, PF_SHORT_RGBA},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, PF_DXT1},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, PF_DXT1},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, PF_DXT3},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, PF_DXT5},
    {GL_RGBA32F_ARB, PF_FLOAT32_RGBA},
    {GL_RGB32F_ARB, PF_FLOAT32_RGB},
    {GL_LUMINANCE32F_ARB, PF_FLOAT32_R},
    {GL_LUMINANCE_ALPHA32F_ARB, PF_FLOAT32_GR},
    {GL_RGBA16F_ARB, PF_FLOAT16_RGBA},
    {GL_RGB16F_ARB, PF_FLOAT16_RGB},
    {GL_LUMINANCE16F_ARB, PF_FLOAT16_R},
    {GL_LUMINANCE_ALPHA16F_ARB, PF_FLOAT16_GR},
    {GL_SRGB8_EXT, PF_X8R8G8B8},
    {GL_SRGB8_ALPHA8_EXT, PF_A8R8G8B8},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, PF_DXT1},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, PF_DXT1},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, PF_DXT3},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, PF_DXT5},
};

}

GLenum GLPixelUtil::getGLOriginFormat(PixelFormat format) { return origin(format).format; }

GLenum GLPixelUtil::getGLOriginDataType(PixelFormat format) { return origin(format).type; }

GLenum GLPixelUtil::getGLInternalFormat(PixelFormat format, bool hwGamma, bool rgb565)
{
    // kInternal is indexed without a further check below, so the range test has to come first.
    if (format <= PF_UNKNOWN || format >= PF_COUNT)
        return 0;
    // GL_RGB5 keeps five bits of green; only GL_RGB565 holds the sixth.
    if (rgb565 && (format == PF_R5G6B5 || format == PF_B5G6R5))
        return GL_RGB565;
    // Both 5-6-5 rows hold GL_RGB5 in either column, so the early return above gives up no sRGB
    // variant.
    return hwGamma ? kInternal[format].gamma : kInternal[format].plain;
}

// GLEW fills these flags in glewInit, so the answer means nothing until that has run with a
// current context.
bool GLPixelUtil::driverHasRGB565() { return GLEW_ARB_ES2_compatibility || GLEW_VERSION_4_1; }

GLenum GLPixelUtil::getClosestGLInternalFormat(PixelFormat format, bool hwGamma, bool rgb565)
{
    // PF_A8B8G8R8 gives 0 here and ends as GL_RGBA8 in the linear case; PF_A8R8G8B8 has its own
    // row and leaves at the test below.
    GLenum f = getGLInternalFormat(format, hwGamma, rgb565);
    if (f)
        return f;
    return hwGamma ? GL_SRGB8_EXT : GL_RGBA8;
}

// The result can differ from the format first asked for: PF_B5G6R5 stored as GL_RGB5 comes back as
// PF_R5G6B5, and PF_SHORT_LA comes back as PF_SHORT_GR. Code that goes on to transfer pixels must
// use the returned format, not the requested one.
PixelFormat GLPixelUtil::getClosestVESKFormat(GLenum fmt)
{
    for (const ReverseFormat& r : kReverse)
        if (r.gl == fmt)
            return r.format;
    // The fallback has an origin format, so a caller still gets something it can transfer in.
    return PF_A8R8G8B8;
}

// Counts how often the size can be halved before all three dimensions are 1, so the largest one
// decides: 256x64x1 takes 8 steps, through 128x32 and 64x16 down to 1x1. The format plays no part.
size_t GLPixelUtil::getMaxMipmaps(size_t width, size_t height, size_t depth, PixelFormat)
{
    if (width == 0 || height == 0)
        return 0;
    // A depth of 0 is treated as 1, so the loop always ends.
    if (depth == 0)
        depth = 1;
    size_t count = 0;
    do
    {
        // A dimension that has reached 1 stays there while the others shrink. Odd sizes round
        // down, as GL's own level sizes do: 5x3 becomes 2x1, then 1x1, a count of 2.
        if (width > 1)
            width /= 2;
        if (height > 1)
            height /= 2;
        if (depth > 1)
            depth /= 2;
        ++count;
    } while (!(width == 1 && height == 1 && depth == 1));
    return count;
}

// Rounds up by setting every bit below the highest one and adding 1. 300 becomes 299, fills to 511
// and gives 512.
size_t GLPixelUtil::optionalPO2(size_t value)
{
    // Root, render system and capabilities may each be missing; any gap leads to the rounding
    // below.
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : 0;
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    if (caps && caps->hasCapability(CAP_NON_POWER_OF_2_TEXTURES))
        return value;
    // Without a render system nothing says any size is taken, so the safe answer is a power of two.
    uint32 n = static_cast<uint32>(value) - 1;
    // Each shift copies the highest set bit further down, so after the five steps every lower bit
    // is set. The subtraction beforehand keeps exact powers as they are: 256 becomes 255, which is
    // already filled, and returns to 256.
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    // For 0 the subtraction wrapped to all ones, and this addition wraps back, so 0 stays 0.
    return static_cast<uint32>(n + 1);
}

}
