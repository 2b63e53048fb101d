/*
 * Creates an off-screen WGL pbuffer whose context shares objects with the context current at
 * construction. The constructor picks a pixel format, creates the pbuffer, its device context and
 * its rendering context in that order, joins the sharing and then wraps the handles in a
 * Win32Context for getContext(). These steps build on one another, so a failure undoes what was
 * made and throws. GLEW's WGL pointers must be loaded beforehand.
 */
#include "platform/win32/VeskWin32PBuffer.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "platform/win32/VeskWin32Context.h"

namespace Vesk {

namespace {
const char* const kSource = " Win32PBuffer::createPBuffer";
}

// If createPBuffer() throws, the destructor does not run, which is why that method frees its own
// partial work.
Win32PBuffer::Win32PBuffer(PixelComponentType format, size_t width, size_t height)
    : GLPBuffer(format, width, height), mDeviceContext(0), mRenderingContext(0), mPBuffer(0), mContext(0)
{
    createPBuffer();
    mContext = new Win32Context(mDeviceContext, mRenderingContext);
}

Win32PBuffer::~Win32PBuffer()
{
    // The wrapper holds the same handles, so it goes before destroyPBuffer() frees them.
    delete mContext;
    destroyPBuffer();
}

GLContext* Win32PBuffer::getContext() { return mContext; }

// Asks for one format. Channel bits, stencil and depth are minimums, so the driver may return more
// than was asked. On failure format is 0 as well as the result being false, and createPBuffer()
// relies on that after its second try.
bool Win32PBuffer::choosePixelFormat(HDC dc, int bits, bool isFloat, int& format)
{
    // Double buffered: single-buffered formats with alpha are refused on some
    // X servers behind WGL (Wine on a 24-bit screen ends the process on the first flush).
    const int attribs[] = {WGL_RED_BITS_ARB,        bits,
                           WGL_GREEN_BITS_ARB,      bits,
                           WGL_BLUE_BITS_ARB,       bits,
                           WGL_ALPHA_BITS_ARB,      bits,
                           WGL_STENCIL_BITS_ARB,    1,
                           WGL_DEPTH_BITS_ARB,      15,
                           WGL_DRAW_TO_PBUFFER_ARB, GL_TRUE,
                           WGL_SUPPORT_OPENGL_ARB,  GL_TRUE,
                           WGL_DOUBLE_BUFFER_ARB,   GL_TRUE,
                           WGL_PIXEL_TYPE_ARB,      isFloat ? WGL_TYPE_RGBA_FLOAT_ARB : WGL_TYPE_RGBA_ARB,
                           0};
    UINT count = 0;
    format = 0;
    // The pointer is tested first because it is null until GLEW is loaded, and count because a
    // successful call may match nothing.
    if (!wglChoosePixelFormatARB || !wglChoosePixelFormatARB(dc, attribs, NULL, 1, &format, &count) || count == 0)
        format = 0;
    return format != 0;
}

void Win32PBuffer::createPBuffer()
{
    int bits = 0;
    bool isFloat = false;
    channelFormat(mFormat, bits, isFloat);
    LogManager& log = LogManager::getSingleton();
    log.logMessage(" Win32PBuffer::Creating PBuffer of format bits=" + StringConverter::toString(bits) +
                   " float=" + StringConverter::toString(isFloat));

    // Requires WGL_ARB_pixel_format and WGL_ARB_pbuffer, resolved by the loader
    // for the render system's main context, which must be current.
    HDC currentDC = wglGetCurrentDC();
    HGLRC currentContext = wglGetCurrentContext();

    int format = 0;
    // A failed request for 16 bits float is repeated as 8 bits fixed. The retry is skipped when
    // the first request was already that, as it would ask the same again.
    if (!choosePixelFormat(currentDC, bits, isFloat, format) && (bits != 8 || isFloat))
    {
        // Requires WGL_ARB_pixel_format_float and deep formats for the other types; without
        // them the texture still gets what is drawn, at 8 bits per channel.
        log.logMessage(" Win32PBuffer::No pixel format with bits=" + StringConverter::toString(bits) +
                       " float=" + StringConverter::toString(isFloat) + "; using bits=8 float=false");
        choosePixelFormat(currentDC, 8, false, format);
    }
    if (!format)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglChoosePixelFormatARB() failed", kSource);

    const int query[] = {WGL_RED_BITS_ARB,   WGL_GREEN_BITS_ARB, WGL_BLUE_BITS_ARB,
                         WGL_ALPHA_BITS_ARB, WGL_DEPTH_BITS_ARB, WGL_STENCIL_BITS_ARB};
    // Zeros remain in the log line if the query is not available. The values follow the order of
    // query, so values[0] is red and values[5] is stencil.
    int values[6] = {0, 0, 0, 0, 0, 0};
    if (wglGetPixelFormatAttribivARB)
        wglGetPixelFormatAttribivARB(currentDC, format, 0, 6, query, values);
    log.logMessage(" Win32PBuffer::PBuffer -- Chosen pixel format rgba=" + StringConverter::toString(values[0]) +
                   "," + StringConverter::toString(values[1]) + "," + StringConverter::toString(values[2]) + "," +
                   StringConverter::toString(values[3]) + " depth=" + StringConverter::toString(values[4]) +
                   " stencil=" + StringConverter::toString(values[5]));

    const int pbufferAttribs[] = {0};
    mPBuffer = wglCreatePbufferARB ? wglCreatePbufferARB(currentDC, format, static_cast<int>(mWidth),
                                                         static_cast<int>(mHeight), pbufferAttribs)
                                   : 0;
    if (!mPBuffer)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglCreatePbufferARB() failed", kSource);

    mDeviceContext = wglGetPbufferDCARB(mPBuffer);
    if (!mDeviceContext)
    {
        wglDestroyPbufferARB(mPBuffer);
        mPBuffer = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglGetPbufferDCARB() failed", kSource);
    }

    mRenderingContext = wglCreateContext(mDeviceContext);
    if (!mRenderingContext)
    {
        wglReleasePbufferDCARB(mPBuffer, mDeviceContext);
        wglDestroyPbufferARB(mPBuffer);
        mDeviceContext = 0;
        mPBuffer = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglCreateContext() failed", kSource);
    }

    // Sharing is joined while the new context is still empty, as wglShareLists() wants no existing
    // display lists in its second argument. From then on textures of the main context can be used
    // in this one.
    if (!wglShareLists(currentContext, mRenderingContext))
    {
        wglDeleteContext(mRenderingContext);
        wglReleasePbufferDCARB(mPBuffer, mDeviceContext);
        wglDestroyPbufferARB(mPBuffer);
        mRenderingContext = 0;
        mDeviceContext = 0;
        mPBuffer = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglShareLists() failed", kSource);
    }

    int width = 0, height = 0;
    // The size the driver reports replaces the one asked for, so mWidth and mHeight describe the
    // real surface.
    wglQueryPbufferARB(mPBuffer, WGL_PBUFFER_WIDTH_ARB, &width);
    wglQueryPbufferARB(mPBuffer, WGL_PBUFFER_HEIGHT_ARB, &height);
    mWidth = static_cast<size_t>(width);
    mHeight = static_cast<size_t>(height);
    log.logMessage("Win32RenderTexture::PBuffer created -- Real dimensions " + StringConverter::toString(width) +
                   "x" + StringConverter::toString(height));
}

// The context goes first, since it draws to the pbuffer's device context, and that is released
// before the pbuffer itself. Clearing the handles makes a second call do nothing.
void Win32PBuffer::destroyPBuffer()
{
    if (mRenderingContext)
    {
        if (wglGetCurrentContext() == mRenderingContext)
            wglMakeCurrent(0, 0);
        wglDeleteContext(mRenderingContext);
    }
    if (mPBuffer)
    {
        wglReleasePbufferDCARB(mPBuffer, mDeviceContext);
        wglDestroyPbufferARB(mPBuffer);
    }
    mRenderingContext = 0;
    mDeviceContext = 0;
    mPBuffer = 0;
}

}
