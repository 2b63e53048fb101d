/*
 * Finds, creates and loads textures by name, on top of the general resource calls getByName(),
 * create() and remove(). load() and loadImage() share createOrRetrieve(), so a name already known
 * gives back its existing texture, while createManual() goes straight to create(). All three set
 * the texture's properties before they ask it to load or build itself, and they use
 * mDefaultNumMipmaps in place of MIP_DEFAULT.
 */
#include "VeskTextureManager.h"

namespace Vesk {

template <> TextureManager* Singleton<TextureManager>::msSingleton = 0;
TextureManager& TextureManager::getSingleton() { assert(msSingleton); return *msSingleton; }
TextureManager* TextureManager::getSingletonPtr() { return msSingleton; }

TextureManager::TextureManager() : mDefaultNumMipmaps(MIP_UNLIMITED) { mResourceType = "Texture"; }

TextureManager::~TextureManager() {}

TexturePtr TextureManager::getTextureByName(const String& name) const
{
    return std::static_pointer_cast<Texture>(getByName(name));
}

TexturePtr TextureManager::createOrRetrieve(const String& name, const String& group, bool isManual,
                                            ManualResourceLoader* loader)
{
    TexturePtr tex = getTextureByName(name);
    // The group, isManual and loader arguments count only when the name is new; an existing
    // texture is returned without looking at them.
    if (!tex)
        tex = std::static_pointer_cast<Texture>(create(name, group, isManual, loader));
    return tex;
}

TexturePtr TextureManager::load(const String& name, const String& group, TextureType texType, int numMipmaps,
                                bool isAlpha, PixelFormat desiredFormat, bool hwGammaCorrection)
{
    (void)isAlpha;
    TexturePtr tex = createOrRetrieve(name, group);
    // A loaded texture is returned as it stands: asking again for the same name with another
    // format or mipmap count changes nothing.
    if (!tex->isLoaded())
    {
        tex->setTextureType(texType);
        tex->setNumMipmaps(numMipmaps == MIP_DEFAULT ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
        tex->setFormat(desiredFormat);
        tex->setHardwareGammaEnabled(hwGammaCorrection);
        tex->load();
    }
    return tex;
}

TexturePtr TextureManager::loadImage(const String& name, const String& group, const Image& img,
                                     TextureType texType, int numMipmaps, PixelFormat desiredFormat,
                                     bool hwGammaCorrection)
{
    // Unlike in load(), the settings and the image are applied even when the name already holds a
    // loaded texture.
    TexturePtr tex = createOrRetrieve(name, group, true);
    tex->setTextureType(texType);
    tex->setNumMipmaps(numMipmaps == MIP_DEFAULT ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
    tex->setFormat(desiredFormat);
    tex->setHardwareGammaEnabled(hwGammaCorrection);
    tex->loadImage(img);
    return tex;
}

TexturePtr TextureManager::createManual(const String& name, const String& group, TextureType texType,
                                        uint width, uint height, uint depth, int numMipmaps, PixelFormat format,
                                        int usage, ManualResourceLoader* loader, bool hwGammaCorrection, uint fsaa)
{
    TexturePtr tex = std::static_pointer_cast<Texture>(create(name, group, true, loader));
    tex->setTextureType(texType);
    tex->setWidth(width);
    tex->setHeight(height);
    tex->setDepth(depth);
    tex->setNumMipmaps(numMipmaps == MIP_DEFAULT ? mDefaultNumMipmaps : static_cast<size_t>(numMipmaps));
    tex->setFormat(format);
    tex->setUsage(usage);
    tex->setHardwareGammaEnabled(hwGammaCorrection);
    tex->setFSAA(fsaa);
    try
    {
        // Comes last because size, format, usage and FSAA must already be set when the resources
        // are built.
        tex->createInternalResources();
    }
    catch (...)
    {
        // A texture the device refused is not kept under its name.
        remove(name);
        // Rethrows the same exception, so the caller still learns why creation failed.
        throw;
    }
    return tex;
}

}
