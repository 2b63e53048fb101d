#include "VeskGLWindowReadback.h"

#include "VeskException.h"
#include "VeskGLPixelFormat.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"

#include <cstring>
#include <vector>

namespace Vesk {

void readWindowContents(RenderWindow& window, const PixelBox& dst, RenderTarget::FrameBuffer buffer,
                        const char* source)
{
    const unsigned int windowHeight = window.getHeight();
    if (dst.right > window.getWidth() || dst.bottom > windowHeight || dst.front != 0 || dst.back != 1)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid box.", source);
    if (buffer == RenderTarget::FB_AUTO)
        buffer = window.isFullScreen() ? RenderTarget::FB_FRONT : RenderTarget::FB_BACK;

    GLenum format = GLPixelUtil::getGLOriginFormat(dst.format);
    GLenum type = GLPixelUtil::getGLOriginDataType(dst.format);
    if (format == 0 || type == 0)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unsupported format.", source);

    // Read from this window's context, with its own viewport when it has one.
    RenderSystem* rs = Root::getSingleton().getRenderSystem();
    if (window.getNumViewports() > 0)
        rs->_setViewport(window.getViewport(0));
    else
        rs->_setRenderTarget(&window);

    const size_t width = dst.getWidth(), height = dst.getHeight();
    const size_t rowBytes = width * PixelUtil::getNumElemBytes(dst.format);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(buffer == RenderTarget::FB_FRONT ? GL_FRONT : GL_BACK);
    // GL counts rows from the bottom: the box's bottom edge is GL row height - bottom.
    glReadPixels(static_cast<GLint>(dst.left), static_cast<GLint>(windowHeight - dst.bottom),
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type, dst.data);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // Top row first in memory, as the engine keeps images.
    unsigned char* data = static_cast<unsigned char*>(dst.data);
    std::vector<unsigned char> row(rowBytes);
    for (size_t y = 0; y < height / 2; ++y)
    {
        unsigned char* a = data + y * rowBytes;
        unsigned char* b = data + (height - 1 - y) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

}
