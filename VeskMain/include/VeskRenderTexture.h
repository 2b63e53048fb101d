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
    typedef std::vector<RenderTexture*> BoundSurfaceList;

    explicit MultiRenderTarget(const String& name);
    ~MultiRenderTarget() override;
    bool requiresTextureFlipping() const override { return true; }

    /** Writes the render texture's surface at an attachment. The list of bound surfaces
        grows with empty entries up to it; a surface the render system refuses is not kept. */
    virtual void bindSurface(size_t attachment, RenderTexture* target);
    /// Takes the surface off an attachment.
    virtual void unbindSurface(size_t attachment);
    /** The render texture is going away: every attachment that holds it is unbound, here and
        in the render system, so that neither keeps a pointer to it or its surface. */
    void _notifySurfaceDetached(RenderTexture* target);
    /// The render textures by attachment; null where none is bound.
    const BoundSurfaceList& getBoundSurfaceList() const { return mBoundSurfaces; }
    /// The render texture at an attachment, null when none.
    RenderTexture* getBoundSurface(size_t attachment) const;

    /// Several surfaces have no one picture to read: refused.
    void copyContentsToMemory(const PixelBox& dst, FrameBuffer buffer = FB_AUTO) override;

protected:
    virtual void bindSurfaceImpl(size_t attachment, RenderTexture* target) = 0;
    virtual void unbindSurfaceImpl(size_t attachment) = 0;

    BoundSurfaceList mBoundSurfaces;
};

}

#endif
