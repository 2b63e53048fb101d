#ifndef VESK_WIN32_CONTEXT_H
#define VESK_WIN32_CONTEXT_H

#include "platform/VeskGLContext.h"
#include "platform/win32/VeskWin32Prerequisites.h"

namespace Vesk {

/// A WGL rendering context and the device context it draws to.
class Win32Context : public GLContext
{
public:
    /// `ownedWindow`: a window the context made for itself, destroyed with it.
    Win32Context(HDC hdc, HGLRC glrc, HWND ownedWindow = 0);
    ~Win32Context() override;

    void setCurrent() override;
    void endCurrent() override;
    GLContext* clone() const override;
    /// Draws to a 1 x 1 window of the same pixel format that is never shown.
    GLContext* cloneIndependent() const override;
    void releaseContext() override;

    HDC getDeviceContext() const { return mDeviceContext; }
    HGLRC getRenderingContext() const { return mRenderingContext; }

private:
    HDC mDeviceContext;
    HGLRC mRenderingContext;
    HWND mOwnedWindow;
};

}

#endif
