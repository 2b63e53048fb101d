/*
 * Creates an off-screen GLX drawable with a context of its own, wrapped in an X11Context for the
 * render system. The constructor picks a framebuffer configuration, checks the size against that
 * configuration's limits, creates drawable and context, and builds the wrapper last. A context
 * must already be current on the calling thread, as the new one shares its objects. Failures
 * surface as exceptions after the GLX objects made so far are released, and the final width and
 * height are those the server reports. Teardown goes in reverse: wrapper, context, drawable.
 */
#include "platform/x11/VeskX11PBuffer.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "platform/x11/VeskX11Context.h"
#include "platform/x11/VeskX11GLSupport.h"

namespace Vesk {

namespace {
const char* const kSource = "X11PBuffer::createPBuffer";

String flagText(bool value) { return StringConverter::toString(value); }
}

X11PBuffer::X11PBuffer(X11GLSupport& support, PixelComponentType format, size_t width, size_t height)
    : GLPBuffer(format, width, height), mDisplay(support.getDisplay()), mScreen(support.getScreen()), mConfig(0),
      mPBuffer(0), mGLXContext(0), mContext(0)
{
    // Stays outside the try block because createPBuffer() releases its own partial work before it
    // throws.
    createPBuffer();
    try
    {
        mContext = new X11Context(mDisplay, mPBuffer, mGLXContext, mConfig);
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the GLX objects
        // must be released here.
        destroyPBuffer();
        throw;
    }
}

X11PBuffer::~X11PBuffer()
{
    // The render system leaves the context first if it is current.
    delete mContext;
    // Comes after the wrapper is deleted, since the wrapper was built on the handles released
    // here.
    destroyPBuffer();
}

GLContext* X11PBuffer::getContext() { return mContext; }

// GLX treats the sizes as minimums and sorts the matches by its own preference, so the first is
// taken; bits = 8 may therefore yield deeper channels.
GLXFBConfig X11PBuffer::chooseConfig(int bits, bool isFloat) const
{
    // Double buffered: Mesa's software path cannot present into a single-buffered PBuffer
    // (the server refuses the image with BadMatch, which ends the process).
    const int attribs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT,
                           GLX_DOUBLEBUFFER,  True,
                           GLX_RENDER_TYPE,   isFloat ? GLX_RGBA_FLOAT_BIT_ARB : GLX_RGBA_BIT,
                           GLX_RED_SIZE,      bits,
                           GLX_GREEN_SIZE,    bits,
                           GLX_BLUE_SIZE,     bits,
                           GLX_ALPHA_SIZE,    bits,
                           GLX_DEPTH_SIZE,    15,
                           GLX_STENCIL_SIZE,  1,
                           None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(mDisplay, mScreen, attribs, &count);
    GLXFBConfig chosen = count > 0 ? configs[0] : 0;
    // XFree() releases only the array; the configuration handle copied out of it stays valid.
    if (configs)
        XFree(configs);
    return chosen;
}

void X11PBuffer::createPBuffer()
{
    int bits = 0;
    bool isFloat = false;
    channelFormat(mFormat, bits, isFloat);
    LogManager& log = LogManager::getSingleton();
    log.logMessage("X11PBuffer::Creating PBuffer of format bits=" + StringConverter::toString(bits) +
                   " float=" + flagText(isFloat));

    // Objects are shared with the render system's context, which must be current.
    GLXContext shareContext = glXGetCurrentContext();
    if (!shareContext)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "No current context to share objects with", kSource);

    GLXFBConfig config = chooseConfig(bits, isFloat);
    // A request that was already 8 bits without float is not retried, since the same query would
    // fail again.
    if (!config && (bits != 8 || isFloat))
    {
        // Requires GLX_ARB_fbconfig_float and deep configurations for the other types;
        // without them the texture still gets what is drawn, at 8 bits per channel.
        log.logMessage("X11PBuffer::No PBuffer configuration with bits=" + StringConverter::toString(bits) +
                       " float=" + flagText(isFloat) + "; using bits=8 float=false");
        config = chooseConfig(8, false);
        // The flag also selects the context's render type below, so it must follow the
        // configuration actually used.
        isFloat = false;
    }
    if (!config)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXChooseFBConfig() failed", kSource);
    mConfig = config;

    // The zeros matter: if a limit cannot be queried it stays 0, and the size check below then
    // refuses the request.
    int values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int query[8] = {GLX_RED_SIZE,   GLX_GREEN_SIZE,   GLX_BLUE_SIZE,         GLX_ALPHA_SIZE,
                          GLX_DEPTH_SIZE, GLX_STENCIL_SIZE, GLX_MAX_PBUFFER_WIDTH, GLX_MAX_PBUFFER_HEIGHT};
    for (int i = 0; i < 8; ++i)
        glXGetFBConfigAttrib(mDisplay, config, query[i], &values[i]);
    log.logMessage("X11PBuffer::PBuffer -- Chosen FBConfig rgba=" + StringConverter::toString(values[0]) + "," +
                   StringConverter::toString(values[1]) + "," + StringConverter::toString(values[2]) + "," +
                   StringConverter::toString(values[3]) + " depth=" + StringConverter::toString(values[4]) +
                   " stencil=" + StringConverter::toString(values[5]));

    // The server answers an oversized request with an X error, which ends the process:
    // refuse it here instead.
    if (mWidth == 0 || mHeight == 0 || mWidth > static_cast<size_t>(values[6]) ||
        mHeight > static_cast<size_t>(values[7]))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                    "PBuffer size " + StringConverter::toString(mWidth) + "x" + StringConverter::toString(mHeight) +
                        " is outside 1x1 to " + StringConverter::toString(values[6]) + "x" +
                        StringConverter::toString(values[7]),
                    kSource);

    // The casts cannot overflow, because both sizes were just bounded by int limits. With
    // GLX_LARGEST_PBUFFER off, a shortage of memory makes creation fail instead of giving a
    // smaller buffer.
    const int pbufferAttribs[] = {GLX_PBUFFER_WIDTH,       static_cast<int>(mWidth),
                                  GLX_PBUFFER_HEIGHT,      static_cast<int>(mHeight),
                                  GLX_PRESERVED_CONTENTS,  True,
                                  GLX_LARGEST_PBUFFER,     False,
                                  None};
    mPBuffer = glXCreatePbuffer(mDisplay, config, pbufferAttribs);
    if (!mPBuffer)
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXCreatePbuffer() failed", kSource);

    mGLXContext = glXCreateNewContext(mDisplay, config, isFloat ? GLX_RGBA_FLOAT_TYPE_ARB : GLX_RGBA_TYPE,
                                      shareContext, True);
    if (!mGLXContext)
    {
        // The constructor's handler does not cover this call, so the drawable is released before
        // throwing.
        glXDestroyPbuffer(mDisplay, mPBuffer);
        mPBuffer = 0;
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "glXCreateNewContext() failed", kSource);
    }

    // The size the server reports replaces the requested one, so later users of mWidth and mHeight
    // see the real buffer.
    unsigned int width = 0, height = 0;
    glXQueryDrawable(mDisplay, mPBuffer, GLX_WIDTH, &width);
    glXQueryDrawable(mDisplay, mPBuffer, GLX_HEIGHT, &height);
    mWidth = width;
    mHeight = height;
    log.logMessage("X11PBuffer::PBuffer created -- Real dimensions " + StringConverter::toString(width) + "x" +
                   StringConverter::toString(height));
}

// Skips null handles and clears them afterwards, so it copes with partial creation and a repeated
// call does nothing.
void X11PBuffer::destroyPBuffer()
{
    if (mGLXContext)
    {
        // GLX only defers the destruction of a context that is still current, so it is released
        // first; the thread then has no current context.
        if (glXGetCurrentContext() == mGLXContext)
            glXMakeCurrent(mDisplay, None, 0);
        glXDestroyContext(mDisplay, mGLXContext);
    }
    if (mPBuffer)
        glXDestroyPbuffer(mDisplay, mPBuffer);
    mGLXContext = 0;
    mPBuffer = 0;
}

}
