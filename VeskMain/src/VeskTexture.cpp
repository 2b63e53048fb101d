/*
 * Turns images or raw pixels into a texture: it settles size, format and mipmap count, has the
 * device resources made and copies the pixels in. loadRawData() wraps its bytes in an image for
 * loadImage(), which guards the loading state around _loadImages(), where the work is done. A flag
 * shared by createInternalResources() and freeInternalResources() keeps creation and release
 * paired.
 */
#include "VeskTexture.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <algorithm>

namespace Vesk {

Texture::Texture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                 bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader), mHeight(512), mWidth(512), mDepth(1),
      mNumRequestedMipmaps(0), mNumMipmaps(0), mMipmapsHardwareGenerated(false), mGamma(1.0f), mHwGamma(false),
      mFSAA(0), mTextureType(TEX_TYPE_2D), mFormat(PF_UNKNOWN), mUsage(TU_DEFAULT), mSrcFormat(PF_UNKNOWN),
      mSrcWidth(0), mSrcHeight(0), mSrcDepth(0), mDesiredFormat(PF_UNKNOWN), mInternalResourcesCreated(false)
{
}

Texture::~Texture() {}

void Texture::setFormat(PixelFormat pf)
{
    // Loading an image later replaces mFormat and mSrcFormat; mDesiredFormat keeps the request,
    // which then decides the new mFormat.
    mFormat = pf;
    mDesiredFormat = pf;
    mSrcFormat = pf;
}

String Texture::getSourceFileType() const
{
    // The last dot counts: "wall.old.PNG" gives "png".
    size_t dot = mName.find_last_of('.');
    if (dot == String::npos)
        return String();
    String ext = mName.substr(dot + 1);
    StringUtil::toLowerCase(ext);
    return ext;
}

void Texture::loadImage(const Image& img)
{
    // A texture that is loaded or busy ignores the new image without an error; it has to be
    // unloaded first.
    if (mLoadingState != LOADSTATE_UNLOADED && mLoadingState != LOADSTATE_PREPARED)
        return;
    LoadingState old = mLoadingState;
    mLoadingState = LOADSTATE_LOADING;
    try
    {
        ConstImagePtrList images(1, &img);
        _loadImages(images);
    }
    catch (...)
    {
        // Restores the state found on entry, so a prepared texture is still prepared after a
        // failure.
        mLoadingState = old;
        throw;
    }
    mSize = calculateSize();
    mLoadingState = LOADSTATE_LOADED;
}

void Texture::loadRawData(DataStreamPtr& stream, ushort width, ushort height, PixelFormat format)
{
    // A short read throws before the texture changes. For example, 64 x 64 pixels of 4 bytes need
    // 16384 bytes.
    size_t size = PixelUtil::getMemorySize(width, height, 1, format);
    std::vector<unsigned char> bytes(size);
    if (!stream || (size && stream->read(&bytes[0], size) != size))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Not enough raw data for the texture '" + mName + "'",
                    "Texture::loadRawData");
    Image img;
    // The byte vector outlives the image, so the pixels stay valid throughout loadImage() even if
    // the image only points at them. An empty vector has no first element, hence the null.
    img.loadDynamicImage(bytes.empty() ? 0 : &bytes[0], width, height, 1, format);
    loadImage(img);
}

void Texture::_loadImages(const ConstImagePtrList& images)
{
    if (images.empty() || !images[0])
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot load empty vector of images", "Texture::loadImages");
    const Image& first = *images[0];

    mSrcWidth = mWidth = first.getWidth();
    mSrcHeight = mHeight = first.getHeight();
    mSrcDepth = mDepth = first.getDepth();
    mSrcFormat = first.getFormat();
    // Compressed pixels cannot be converted, so they keep their own format.
    if (mDesiredFormat != PF_UNKNOWN && !PixelUtil::isCompressed(mSrcFormat))
        mFormat = mDesiredFormat;
    else
        mFormat = mSrcFormat;

    // Levels that come with the image are used as they are, instead of generated ones.
    const size_t imageMips = first.getNumMipmaps();
    if (imageMips > 0)
    {
        // The count leaves out the base level. It is set before the device resources are made, so
        // they can be created with the right number of levels.
        mNumMipmaps = mNumRequestedMipmaps = imageMips;
        mUsage &= ~TU_AUTOMIPMAP;
    }

    // Several images mean one face each, such as six for a cube map; a single image brings its own
    // faces.
    size_t faces;
    if (images.size() > 1)
    {
        faces = images.size();
        // The images are compared before device resources are freed or made, so a mismatch leaves
        // the existing ones in place.
        for (const Image* img : images)
            if (!img || img->getWidth() != first.getWidth() || img->getHeight() != first.getHeight() ||
                img->getFormat() != first.getFormat())
                VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                            "The images of the faces of texture '" + mName + "' differ in size or format",
                            "Texture::loadImages");
    }
    else
        faces = first.getNumFaces();

    // The images decide the size, so device resources made for another size are replaced.
    if (mInternalResourcesCreated)
        freeInternalResources();
    // Must follow the choice of size, format and mipmap count, and come before the buffers are
    // fetched for the copy.
    createInternalResources();

    // Surplus faces are dropped, so the copy does not ask for buffers the texture does not have.
    if (faces > getNumFaces())
        faces = getNumFaces();

    LogManager::getSingleton().logMessage(
        "Texture: " + mName + ": Loading " + StringConverter::toString(faces) + " faces(" +
        PixelUtil::getFormatName(mSrcFormat) + "," + StringConverter::toString(mSrcWidth) + "x" +
        StringConverter::toString(mSrcHeight) + "x" + StringConverter::toString(mSrcDepth) + ") with " +
        ((mUsage & TU_AUTOMIPMAP) ? String(mMipmapsHardwareGenerated ? "hardware" : "software") +
                                        " generated mipmaps"
                                  : StringConverter::toString(imageMips) + " mipmaps from Image") +
        ". Internal format is " + PixelUtil::getFormatName(mFormat) + "," + StringConverter::toString(mWidth) +
        "x" + StringConverter::toString(mHeight) + "x" + StringConverter::toString(mDepth) + ".");

    // Creating the resources may have changed the texture's count, so the smaller one is used. As
    // level 0 is not counted, 2 mipmaps mean copying levels 0, 1 and 2, and 0 mipmaps still copy
    // the base.
    const size_t levels = std::min(mNumMipmaps, imageMips);
    for (size_t mip = 0; mip <= levels; ++mip)
    {
        for (size_t face = 0; face < faces; ++face)
        {
            // Separate images are each read at their own face 0; a single image is read at the
            // face being filled.
            PixelBox src = images.size() > 1 ? images[face]->getPixelBox(0, mip) : first.getPixelBox(face, mip);
            getBuffer(face, mip)->blitFromMemory(src);
        }
    }
    mSize = calculateSize();
}

void Texture::createInternalResources()
{
    if (!mInternalResourcesCreated)
    {
        try
        {
            createInternalResourcesImpl();
        }
        catch (...)
        {
            // Whatever the device made before refusing is released, not leaked.
            freeInternalResourcesImpl();
            throw;
        }
        // Set only after success, so a failed attempt can be repeated, and freeInternalResources()
        // does not release again what the handler has released.
        mInternalResourcesCreated = true;
    }
}

void Texture::freeInternalResources()
{
    if (mInternalResourcesCreated)
    {
        freeInternalResourcesImpl();
        mInternalResourcesCreated = false;
    }
}

void Texture::getCustomAttribute(const String&, void*) {}

// The flag check in freeInternalResources() makes this harmless when no device resources were
// made.
void Texture::unloadImpl() { freeInternalResources(); }

size_t Texture::calculateSize() const
{
    // The size of one face with its mipmaps, times the number of faces. It uses mFormat, so a
    // texture converted on loading counts at its stored size, not that of the source image.
    return getNumFaces() * Image::calculateSize(mNumMipmaps, 1, mWidth, mHeight, mDepth, mFormat);
}

}
