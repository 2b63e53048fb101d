/*
 * Wraps a WGL rendering context with the device context it draws through, and makes further
 * contexts that share its objects. A clone either borrows this device context or gets a small
 * window of its own. Deleting the object only unregisters it from the render system; the WGL
 * context itself goes in releaseContext, which has to be called before the delete.
 */
#include "platform/win32/VeskWin32Context.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskRoot.h"

#include <cstring>

namespace Vesk {

Win32Context::Win32Context(HDC hdc, HGLRC glrc, HWND ownedWindow)
    : mDeviceContext(hdc), mRenderingContext(glrc), mOwnedWindow(ownedWindow)
{
}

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
    // The clone borrows the device context and owns no window, so it can draw only as long as the
    // original's device context lives.
    return new Win32Context(mDeviceContext, newContext);
}

GLContext* Win32Context::cloneIndependent() const
{
    const char* const source = "Win32Context::cloneIndependent";
    const char* const windowClass = "VeskGLContextWindow";
    HINSTANCE instance = GetModuleHandleA(0);
    WNDCLASSA wc;
    // The window class is registered once per module; later calls find it here.
    if (!GetClassInfoA(instance, windowClass, &wc))
    {
        std::memset(&wc, 0, sizeof(wc));
        // CS_OWNDC gives the window a private device context, which keeps its pixel format for as
        // long as the context uses it.
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = windowClass;
        RegisterClassA(&wc);
    }
    // Without WS_VISIBLE the 1 x 1 window stays hidden; it exists only to supply a device context.
    HWND window = CreateWindowExA(0, windowClass, "", WS_POPUP, 0, 0, 1, 1, 0, 0, instance, 0);
    if (!window)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "CreateWindow() failed: " + translateWGLError(), source);
    HDC dc = GetDC(window);
    // The same pixel format, so that the new context can share with this one.
    PIXELFORMATDESCRIPTOR pfd;
    const int format = GetPixelFormat(mDeviceContext);
    // Stays null when any step below fails, so one check covers them all.
    HGLRC context = 0;
    if (format && DescribePixelFormat(mDeviceContext, format, sizeof(pfd), &pfd) && SetPixelFormat(dc, format, &pfd))
        context = wglCreateContext(dc);
    if (!context)
    {
        // The error text is taken before the cleanup, whose own calls may change the last error.
        String error = translateWGLError();
        ReleaseDC(window, dc);
        DestroyWindow(window);
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Error calling wglCreateContext: " + error, source);
    }
    HGLRC oldrc = wglGetCurrentContext();
    HDC oldhdc = wglGetCurrentDC();
    wglMakeCurrent(0, 0);
    const bool shared = wglShareLists(mRenderingContext, context);
    String error = shared ? String() : translateWGLError();
    // Restored on success and failure alike, before the result is looked at.
    wglMakeCurrent(oldhdc, oldrc);
    if (!shared)
    {
        wglDeleteContext(context);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglShareLists() failed: " + error, source);
    }
    // The new object now owns the window and its device context; its releaseContext frees both.
    return new Win32Context(dc, context, window);
}

void Win32Context::releaseContext()
{
    if (mRenderingContext)
    {
        // A context is made not current on this thread before it is deleted.
        if (wglGetCurrentContext() == mRenderingContext)
            wglMakeCurrent(0, 0);
        wglDeleteContext(mRenderingContext);
        // Cleared so that a second call does nothing.
        mRenderingContext = 0;
        if (mOwnedWindow)
        {
            // The device context goes back before its window is destroyed. DestroyWindow works
            // only on the thread that created the window, so release such a context there.
            ReleaseDC(mOwnedWindow, mDeviceContext);
            DestroyWindow(mOwnedWindow);
            mOwnedWindow = 0;
        }
        mDeviceContext = 0;
    }
}

}
