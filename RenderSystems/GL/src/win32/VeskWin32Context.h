/*
 * Puts an HDC and HGLRC pair behind the GLContext interface, so that callers can switch, clone and
 * release it without calling WGL.
 */
#ifndef VESK_WIN32_CONTEXT_H
#define VESK_WIN32_CONTEXT_H

#include "VeskGLContext.h"
#include "VeskWin32Prerequisites.h"

namespace Vesk {

/// A WGL rendering context and the device context it draws to.
class Win32Context : public GLContext
{
public:
    Win32Context(HDC hdc, HGLRC glrc);
    ~Win32Context() override;

    void setCurrent() override;
    void endCurrent() override;
    GLContext* clone() const override;
    // Clears both handles, so the getters return null afterwards.
    void releaseContext() override;

    HDC getDeviceContext() const { return mDeviceContext; }
    HGLRC getRenderingContext() const { return mRenderingContext; }

private:
    HDC mDeviceContext;
    HGLRC mRenderingContext;
};

}

#endif
