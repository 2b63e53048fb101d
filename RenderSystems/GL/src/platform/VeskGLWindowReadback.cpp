#include "platform/VeskGLWindowReadback.h"

#include "VeskException.h"
#include "textures/VeskGLPixelFormat.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"

#include <cstring>
#include <vector>

namespace Vesk {

namespace {

void checkBox(const RenderWindow& window, const PixelBox& dst, const char* source)
{
    // Unsigned edges: an inverted box would make its width or height wrap around.
    const bool inverted = dst.left > dst.right || dst.top > dst.bottom;
    const bool empty = dst.left == dst.right || dst.top == dst.bottom;
    const bool outside = dst.right > window.getWidth() || dst.bottom > window.getHeight();
    if (inverted || empty || outside || dst.front != 0 || dst.back != 1 || !dst.data)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid box.", source);
}

/** Whether the current drawable has samples that glReadPixels would not average.
    The resolve needs frame buffer objects with blitting: GL 3.0 or ARB_framebuffer_object. */
bool needsResolve()
{
    if (!(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) || !glBlitFramebuffer)
        return false;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers > 0;
}

/** Resolves the window's colour buffer into a single-sampled renderbuffer and reads the
    box from there. Every binding and switch it touches is put back as it was, so the
    render system's record of the context stays true. Requires: GL 3.0 or ARB_framebuffer_object. */
void readResolved(GLenum readBuffer, GLsizei windowWidth, GLsizei windowHeight, GLint x, GLint y, GLsizei width,
                  GLsizei height, GLenum format, GLenum type, void* data)
{
    GLint previousRead = 0, previousDraw = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);

    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, windowWidth, windowHeight);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(readBuffer);

    // A multisampled source wants equal rectangles: the whole window, copied as stored
    // (no sRGB conversion, no scissor), as a single-sampled window would read.
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    if (srgb)
        glDisable(GL_FRAMEBUFFER_SRGB);
    glBlitFramebuffer(0, 0, windowWidth, windowHeight, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    if (srgb)
        glEnable(GL_FRAMEBUFFER_SRGB);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, width, height, format, type, data);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &fbo);
}

}

void readWindowContents(RenderWindow& window, const PixelBox& dst, RenderTarget::FrameBuffer buffer,
                        const char* source)
{
    // A closed window has no context: whatever context is current would be read instead.
    if (window.isClosed())
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot read the contents of a closed window.", source);
    checkBox(window, dst, source);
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

    const unsigned int windowHeight = window.getHeight();
    const size_t width = dst.getWidth(), height = dst.getHeight();
    const size_t rowBytes = width * PixelUtil::getNumElemBytes(dst.format);
    const GLenum readBuffer = buffer == RenderTarget::FB_FRONT ? GL_FRONT : GL_BACK;
    // GL counts rows from the bottom: the box's bottom edge is GL row height - bottom.
    const GLint x = static_cast<GLint>(dst.left), glY = static_cast<GLint>(windowHeight - dst.bottom);

    // Later reads on this context (and copies into textures) expect the read buffer they left.
    GLint previousReadBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &previousReadBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (needsResolve())
        readResolved(readBuffer, static_cast<GLsizei>(window.getWidth()), static_cast<GLsizei>(windowHeight), x, glY,
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type, dst.data);
    else
    {
        glReadBuffer(readBuffer);
        glReadPixels(x, glY, static_cast<GLsizei>(width), static_cast<GLsizei>(height), format, type, dst.data);
    }
    glReadBuffer(static_cast<GLenum>(previousReadBuffer));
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
