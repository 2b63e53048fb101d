#ifndef VESK_GL_PIXEL_FORMAT_H
#define VESK_GL_PIXEL_FORMAT_H

#include "VeskGLPrerequisites.h"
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
};

}

#endif
