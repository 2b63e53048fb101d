#ifndef VESK_TEXTURE_H
#define VESK_TEXTURE_H

#include "VeskHardwarePixelBuffer.h"
#include "VeskImage.h"
#include "VeskResource.h"

namespace Vesk {

enum TextureType
{
    TEX_TYPE_1D = 1,
    TEX_TYPE_2D = 2,
    TEX_TYPE_3D = 3,
    TEX_TYPE_CUBE_MAP = 4
};

enum TextureUsage
{
    TU_STATIC = HardwarePixelBuffer::HBU_STATIC,
    TU_DYNAMIC = HardwarePixelBuffer::HBU_DYNAMIC,
    TU_WRITE_ONLY = HardwarePixelBuffer::HBU_WRITE_ONLY,
    TU_STATIC_WRITE_ONLY = HardwarePixelBuffer::HBU_STATIC_WRITE_ONLY,
    TU_DYNAMIC_WRITE_ONLY = HardwarePixelBuffer::HBU_DYNAMIC_WRITE_ONLY,
    TU_DYNAMIC_WRITE_ONLY_DISCARDABLE = HardwarePixelBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE,
    TU_AUTOMIPMAP = 0x100,
    TU_RENDERTARGET = 0x200,
    TU_DEFAULT = TU_AUTOMIPMAP | TU_STATIC_WRITE_ONLY
};

/// As many mip levels as the size allows.
const int MIP_UNLIMITED = 0x7FFFFFFF;
const int MIP_DEFAULT = -1;

/** A texture resource. The engine keeps its description (size, format, mip counts,
    usage) and the loading protocol: _loadImages sizes the texture from the images,
    creates the device resources and fills every face and level through getBuffer.
    A render system supplies the device part (createInternalResourcesImpl, getBuffer). */
class _VeskExport Texture : public Resource
{
public:
    Texture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
            bool isManual = false, ManualResourceLoader* loader = 0);
    ~Texture() override;

    void setTextureType(TextureType ttype) { mTextureType = ttype; }
    TextureType getTextureType() const { return mTextureType; }
    size_t getNumMipmaps() const { return mNumMipmaps; }
    /// Levels below the top one wanted; the texture gets as many as its size allows.
    void setNumMipmaps(size_t num)
    {
        mNumRequestedMipmaps = num;
        mNumMipmaps = num;
    }
    size_t getNumRequestedMipmaps() const { return mNumRequestedMipmaps; }
    bool getMipmapsHardwareGenerated() const { return mMipmapsHardwareGenerated; }
    size_t getWidth() const { return mWidth; }
    size_t getHeight() const { return mHeight; }
    size_t getDepth() const { return mDepth; }
    size_t getSrcWidth() const { return mSrcWidth; }
    size_t getSrcHeight() const { return mSrcHeight; }
    size_t getSrcDepth() const { return mSrcDepth; }
    PixelFormat getSrcFormat() const { return mSrcFormat; }
    void setWidth(size_t w) { mWidth = mSrcWidth = w; }
    void setHeight(size_t h) { mHeight = mSrcHeight = h; }
    void setDepth(size_t d) { mDepth = mSrcDepth = d; }
    int getUsage() const { return mUsage; }
    void setUsage(int u) { mUsage = u; }
    PixelFormat getFormat() const { return mFormat; }
    /// The format to create the texture in; PF_UNKNOWN keeps the image's.
    void setFormat(PixelFormat pf);
    PixelFormat getDesiredFormat() const { return mDesiredFormat; }
    bool hasAlpha() const { return PixelUtil::hasAlpha(mFormat); }
    void setHardwareGammaEnabled(bool enabled) { mHwGamma = enabled; }
    bool isHardwareGammaEnabled() const { return mHwGamma; }
    void setFSAA(unsigned int fsaa) { mFSAA = fsaa; }
    unsigned int getFSAA() const { return mFSAA; }
    /// 6 for cube maps, 1 otherwise.
    size_t getNumFaces() const { return mTextureType == TEX_TYPE_CUBE_MAP ? 6 : 1; }
    /// The lower-case extension of the texture's name ("dds"), empty when it has none.
    String getSourceFileType() const;

    /// Loads the texture from one image (a cube map from one image with six faces).
    virtual void loadImage(const Image& img);
    /// Loads from raw pixels, packed in the given format.
    virtual void loadRawData(DataStreamPtr& stream, ushort width, ushort height, PixelFormat format);
    /** Sizes the texture from the images, creates its device resources and uploads every
        face and level. One image gives all faces (a cube map may come as one image of six
        faces); several images give one face each. */
    virtual void _loadImages(const ConstImagePtrList& images);

    /// Creates the device resources once (createInternalResourcesImpl).
    virtual void createInternalResources();
    virtual void freeInternalResources();

    /// One face and level as a pixel buffer.
    virtual HardwarePixelBufferSharedPtr getBuffer(size_t face = 0, size_t mipmap = 0) = 0;
    /// Render-system specific values by name; unknown names are ignored.
    virtual void getCustomAttribute(const String& name, void* pData);

protected:
    void unloadImpl() override;
    size_t calculateSize() const override;
    virtual void createInternalResourcesImpl() = 0;
    virtual void freeInternalResourcesImpl() = 0;

    size_t mHeight, mWidth, mDepth;
    size_t mNumRequestedMipmaps;
    size_t mNumMipmaps;
    bool mMipmapsHardwareGenerated;
    float mGamma;
    bool mHwGamma;
    unsigned int mFSAA;
    TextureType mTextureType;
    PixelFormat mFormat;
    int mUsage;
    PixelFormat mSrcFormat;
    size_t mSrcWidth, mSrcHeight, mSrcDepth;
    PixelFormat mDesiredFormat;
    bool mInternalResourcesCreated;
};

typedef std::shared_ptr<Texture> TexturePtr;

}

#endif
