#ifndef VESK_RENDER_TEXTURE_H
#define VESK_RENDER_TEXTURE_H

#include "VeskRenderTarget.h"

namespace Vesk {

/// A render target whose pixels land in a texture surface.
class _VeskExport RenderTexture : public RenderTarget
{
public:
    RenderTexture() {}
    // Out of line: an exported class needs its vtable emitted in the library (Windows DLLs).
    ~RenderTexture() override;
    bool requiresTextureFlipping() const override { return true; }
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
