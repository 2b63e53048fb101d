/*
 * Wraps a WGL rendering context and its device context: makes the pair current on the calling
 * thread or clones it into a second context that shares its display lists and textures.
 * Destruction only unregisters the object from the GL render system. The HGLRC outlives it unless
 * releaseContext has deleted it.
 */
#include "VeskWin32Context.h"

#include "VeskException.h"
#include "VeskGLRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

Win32Context::Win32Context(HDC hdc, HGLRC glrc) : mDeviceContext(hdc), mRenderingContext(glrc) {}

Win32Context::~Win32Context()
{
    // The render system must stop using this context before it goes.
    if (Root* root = Root::getSingletonPtr())
        if (GLRenderSystem* rs = dynamic_cast<GLRenderSystem*>(root->getRenderSystem()))
            rs->_unregisterContext(this);
}

void Win32Context::setCurrent()
{
    wglMakeCurrent(mDeviceContext, mRenderingContext);
}

void Win32Context::endCurrent()
{
    wglMakeCurrent(0, 0);
}

GLContext* Win32Context::clone() const
{
    HGLRC newContext = wglCreateContext(mDeviceContext);
    if (!newContext)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Error calling wglCreateContext", "Win32Context::clone");

    // Remembered so that the caller's context can be made current again after the sharing.
    HGLRC oldrc = wglGetCurrentContext();
    HDC oldhdc = wglGetCurrentDC();
    // Lists are shared with no context current, as some drivers require.
    wglMakeCurrent(0, 0);
    if (!wglShareLists(mRenderingContext, newContext))
    {
        String error = translateWGLError();
        wglDeleteContext(newContext);
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglShareLists() failed: " + error, "Win32Context::clone");
    }
    wglMakeCurrent(oldhdc, oldrc);
    // Both contexts draw to the same HDC; the caller owns the returned object.
    return new Win32Context(mDeviceContext, newContext);
}

void Win32Context::releaseContext()
{
    if (mRenderingContext)
    {
        if (wglGetCurrentContext() == mRenderingContext)
            wglMakeCurrent(0, 0);
        wglDeleteContext(mRenderingContext);
        // Zeroing the handle makes a second call do nothing. The HDC is forgotten here, not
        // released.
        mRenderingContext = 0;
        mDeviceContext = 0;
    }
}

}
