#ifndef VESK_TEXTURE_MANAGER_H
#define VESK_TEXTURE_MANAGER_H

#include "VeskResource.h"
#include "VeskResourceGroupManager.h"
#include "VeskSingleton.h"
#include "VeskTexture.h"

namespace Vesk {

/// Creates and holds textures; a render system provides the concrete manager.
class _VeskExport TextureManager : public Singleton<TextureManager>, public ResourceManager
{
public:
    TextureManager();
    virtual ~TextureManager();

    /// The texture of that name, or null.
    TexturePtr getTextureByName(const String& name) const;

    /** Creates (or finds) a texture read from a file of the group and loads it. On failure the
        texture stays, unloaded, and the exception propagates. */
    virtual TexturePtr load(const String& name, const String& group, TextureType texType = TEX_TYPE_2D,
                            int numMipmaps = MIP_DEFAULT, bool isAlpha = false,
                            PixelFormat desiredFormat = PF_UNKNOWN, bool hwGammaCorrection = false);
    /// Creates (or finds) a texture and loads it from an image in memory.
    virtual TexturePtr loadImage(const String& name, const String& group, const Image& img,
                                 TextureType texType = TEX_TYPE_2D, int numMipmaps = MIP_DEFAULT,
                                 PixelFormat desiredFormat = PF_UNKNOWN, bool hwGammaCorrection = false);
    /** Creates a texture with no file behind it and its device resources; render targets are
        made this way. */
    virtual TexturePtr createManual(const String& name, const String& group, TextureType texType, uint width,
                                    uint height, uint depth, int numMipmaps, PixelFormat format,
                                    int usage = TU_DEFAULT, ManualResourceLoader* loader = 0,
                                    bool hwGammaCorrection = false, uint fsaa = 0);
    TexturePtr createManual(const String& name, const String& group, TextureType texType, uint width,
                            uint height, int numMipmaps, PixelFormat format, int usage = TU_DEFAULT)
    {
        return createManual(name, group, texType, width, height, 1, numMipmaps, format, usage);
    }

    /// The format the device really uses for a requested one.
    virtual PixelFormat getNativeFormat(TextureType ttype, PixelFormat format, int usage) = 0;
    /// Whether the device filters textures of that format (in hardware).
    virtual bool isHardwareFilteringSupported(TextureType ttype, PixelFormat format, int usage,
                                              bool preciseFormatOnly = false) = 0;

    virtual void setDefaultNumMipmaps(size_t num) { mDefaultNumMipmaps = num; }
    virtual size_t getDefaultNumMipmaps() const { return mDefaultNumMipmaps; }

    static TextureManager& getSingleton();
    static TextureManager* getSingletonPtr();

protected:
    TexturePtr createOrRetrieve(const String& name, const String& group, bool isManual = false,
                                ManualResourceLoader* loader = 0);

    size_t mDefaultNumMipmaps;
};

}

#endif
