#ifndef VESK_GL_PBUFFER_H
#define VESK_GL_PBUFFER_H

#include "VeskGLPrerequisites.h"
#include "VeskMemoryAllocator.h"
#include "VeskPixelFormat.h"

namespace Vesk {

/// An off-screen surface with its own context, of one channel type.
class GLPBuffer : public AllocatedObject
{
public:
    GLPBuffer(PixelComponentType format, size_t width, size_t height)
        : mFormat(format), mWidth(width), mHeight(height)
    {
    }
    virtual ~GLPBuffer() {}

    /// The PBuffer's own context, owned by the PBuffer.
    virtual GLContext* getContext() = 0;

    PixelComponentType getFormat() const { return mFormat; }
    size_t getWidth() const { return mWidth; }
    size_t getHeight() const { return mHeight; }

protected:
    PixelComponentType mFormat;
    size_t mWidth;
    size_t mHeight;
};

}

#endif
