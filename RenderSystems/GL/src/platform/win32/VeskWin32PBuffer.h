#ifndef VESK_WIN32_PBUFFER_H
#define VESK_WIN32_PBUFFER_H

#include "platform/VeskGLPBuffer.h"
#include "platform/win32/VeskWin32Prerequisites.h"

namespace Vesk {

/// An off-screen WGL_ARB_pbuffer surface with a context sharing objects with the one current at creation.
class Win32PBuffer : public GLPBuffer
{
public:
    Win32PBuffer(PixelComponentType format, size_t width, size_t height);
    ~Win32PBuffer() override;

    GLContext* getContext() override;

private:
    void createPBuffer();
    /// The first PBuffer pixel format with these channels; false when there is none.
    static bool choosePixelFormat(HDC dc, int bits, bool isFloat, int& format);
    void destroyPBuffer();

    HDC mDeviceContext;
    HGLRC mRenderingContext;
    HPBUFFERARB mPBuffer;
    Win32Context* mContext;
};

}

#endif
