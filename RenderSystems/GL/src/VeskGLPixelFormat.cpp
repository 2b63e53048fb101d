/*
 * Translates engine pixel formats into the format and type pair that GL expects for pixel data in
 * client memory. Both public methods read one table through a shared lookup, so the two halves of
 * a pair stay consistent. A zero format marks a pixel format with no GL equivalent here.
 */
#include "VeskGLPixelFormat.h"

namespace Vesk {

namespace {

// One table row. A new PixelFormat needs its row at the matching position; rows left out at the
// end are zero-filled and so read as unsupported.
struct OriginFormat
{
    // Compressed formats keep their internal format here and a type of 0, because GL's compressed
    // uploads take no data type.
    GLenum format;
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
    {GL_BGR, GL_UNSIGNED_SHORT_5_6_5},                       // PF_B5G6R5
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
};

// Values outside the enumeration fall back to the PF_UNKNOWN row, so the index stays inside the
// table.
const OriginFormat& origin(PixelFormat f)
{
    return kOrigin[(f > PF_UNKNOWN && f < PF_COUNT) ? f : PF_UNKNOWN];
}

}

// PF_A8R8G8B8 gives GL_BGRA: on a little-endian machine the 32-bit value lies in memory as blue,
// green, red, alpha.
GLenum GLPixelUtil::getGLOriginFormat(PixelFormat format) { return origin(format).format; }

// A result of 0 is ambiguous by itself: the format tells a compressed layout from an unsupported
// one.
GLenum GLPixelUtil::getGLOriginDataType(PixelFormat format) { return origin(format).type; }

}
