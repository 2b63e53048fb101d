#ifndef VESK_RENDER_TEXTURE_H
#define VESK_RENDER_TEXTURE_H

#include "VeskRenderTarget.h"

namespace Vesk {
class HardwarePixelBuffer;
}

namespace Vesk {

/** A render target whose pixels land in a texture surface: one slice of a pixel
    buffer, whose width and height it takes. */
class _VeskExport RenderTexture : public RenderTarget
{
public:
    /// A render texture that reads nothing back (stand-ins without a surface of their own).
    RenderTexture();
    RenderTexture(HardwarePixelBuffer* buffer, size_t zoffset);
    /// Tells the surface that its slice has no render target any more.
    ~RenderTexture() override;

    bool requiresTextureFlipping() const override { return true; }
    /// Reads the slice back through its pixel buffer, scaled to the box when it is another size.
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) override;
    PixelFormat suggestPixelFormat() const override;

    HardwarePixelBuffer* getBuffer() const { return mBuffer; }
    size_t getZOffset() const { return mZOffset; }

protected:
    HardwarePixelBuffer* mBuffer;
    size_t mZOffset;
};

/// Several render textures written by one draw.
class _VeskExport MultiRenderTarget : public RenderTarget
{
public:
    explicit MultiRenderTarget(const String& name) { mName = name; }
    ~MultiRenderTarget() override;
    bool requiresTextureFlipping() const override { return true; }
};

}

#endif
