#ifndef VESK_GL_WINDOW_READBACK_H
#define VESK_GL_WINDOW_READBACK_H

#include "core/VeskGLPrerequisites.h"
#include "VeskRenderWindow.h"

namespace Vesk {

/** Reads a box of a window's pixels into memory, top row first: the checks, the
    buffer choice and the row flip every platform's window shares. `source` names the
    caller in the exceptions ("Invalid box.", "Unsupported format."). */
void readWindowContents(RenderWindow& window, const PixelBox& dst, RenderTarget::FrameBuffer buffer,
                        const char* source);

}

#endif
