#ifndef VESK_X11_PBUFFER_H
#define VESK_X11_PBUFFER_H

#include "platform/VeskGLPBuffer.h"

#include "platform/x11/VeskX11Prerequisites.h"

namespace Vesk {

class X11Context;
class X11GLSupport;

/** An off-screen GLX PBuffer with a context sharing objects with the one current at
    its creation. Its colour channels have the bits of its channel type, floating point
    for the float types; a server without such configurations gets the 8-bit one. */
class X11PBuffer : public GLPBuffer
{
public:
    X11PBuffer(X11GLSupport& support, PixelComponentType format, size_t width, size_t height);
    ~X11PBuffer() override;

    GLContext* getContext() override;

private:
    void createPBuffer();
    void destroyPBuffer();
    /// The first PBuffer configuration with these channels, or null.
    GLXFBConfig chooseConfig(int bits, bool isFloat) const;

    Display* mDisplay;
    int mScreen;
    GLXFBConfig mConfig;
    GLXPbuffer mPBuffer;
    GLXContext mGLXContext;
    X11Context* mContext;
};

}

#endif
