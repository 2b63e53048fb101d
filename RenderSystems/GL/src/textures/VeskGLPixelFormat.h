#ifndef VESK_GL_PIXEL_FORMAT_H
#define VESK_GL_PIXEL_FORMAT_H

#include "core/VeskGLPrerequisites.h"
#include "VeskPixelFormat.h"

namespace Vesk {

/// Translations between engine pixel formats and GL formats.
class GLPixelUtil
{
public:
    /// The client-side format pixels of this format are passed to or read from GL in; 0 when none.
    static GLenum getGLOriginFormat(PixelFormat format);
    /// The client-side data type of this format; 0 when none (and for compressed formats).
    static GLenum getGLOriginDataType(PixelFormat format);
    /** The internal format a texture of this format is stored in (the sRGB one with hwGamma); 0 when
        none. The 5-6-5 formats are GL_RGB565 where the driver has it (rgb565), else GL_RGB5 (5-5-5). */
    static GLenum getGLInternalFormat(PixelFormat format, bool hwGamma = false, bool rgb565 = false);
    /// As getGLInternalFormat, but never 0: GL_RGBA8 (GL_SRGB8_EXT with hwGamma) where there is none.
    static GLenum getClosestGLInternalFormat(PixelFormat format, bool hwGamma = false, bool rgb565 = false);
    /// Whether the current driver has GL_RGB565 (GL_ARB_ES2_compatibility or GL 4.1).
    static bool driverHasRGB565();
    /// The engine format that best holds a GL internal format; A8R8G8B8 for any it does not know.
    static PixelFormat getClosestVESKFormat(GLenum fmt);
    /// Levels below the top one a texture of this size can have (at least 1; 0 for an empty one).
    static size_t getMaxMipmaps(size_t width, size_t height, size_t depth, PixelFormat format);
    /// The next power of two at least value, unless the driver takes any size.
    static size_t optionalPO2(size_t value);
};

}

#endif
