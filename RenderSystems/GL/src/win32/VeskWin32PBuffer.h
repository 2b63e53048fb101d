#ifndef VESK_WIN32_PBUFFER_H
#define VESK_WIN32_PBUFFER_H

#include "VeskGLPBuffer.h"
#include "VeskWin32Prerequisites.h"

namespace Vesk {

/// An off-screen WGL_ARB_pbuffer surface with a context sharing objects with the one current at creation.
class Win32PBuffer : public GLPBuffer
{
public:
    Win32PBuffer(PixelComponentType format, size_t width, size_t height);
    ~Win32PBuffer() override;

    GLContext* getContext() override;

    /// Bits per channel and whether they are floating point, for a component type.
    static void channelFormat(PixelComponentType format, int& bits, bool& isFloat);

private:
    void createPBuffer();
    void destroyPBuffer();

    HDC mDeviceContext;
    HGLRC mRenderingContext;
    HPBUFFERARB mPBuffer;
    Win32Context* mContext;
};

}

#endif
