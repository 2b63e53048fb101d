#ifndef VESK_GL_PBUFFER_H
#define VESK_GL_PBUFFER_H

#include "core/VeskGLPrerequisites.h"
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
    /// What each platform asks its PBuffer's colour channels to be, by channel type:
    /// 8, 16, 16 float, 32 float; other types ask for nothing (0 bits).
    static void channelFormat(PixelComponentType format, int& bits, bool& isFloat)
    {
        static const struct
        {
            int bits;
            bool isFloat;
        } formats[PCT_COUNT] = {
            {8, false},  // PCT_BYTE
            {16, false}, // PCT_SHORT
            {16, true},  // PCT_FLOAT16
            {32, true},  // PCT_FLOAT32
        };
        static_assert(PCT_COUNT == 4, "one PBuffer format per component type");
        const bool known = static_cast<unsigned int>(format) < PCT_COUNT;
        bits = known ? formats[format].bits : 0;
        isFloat = known && formats[format].isFloat;
    }
    size_t getWidth() const { return mWidth; }
    size_t getHeight() const { return mHeight; }

protected:
    PixelComponentType mFormat;
    size_t mWidth;
    size_t mHeight;
};

}

#endif
