/*
 * Creates, fills and frees the GL object behind an engine texture. Preparing decodes the image
 * files into memory without touching GL; loading takes those images and passes them to
 * _loadImages, while render targets skip the files and only get storage. Creating the storage
 * settles the final size, format and mipmap count, specifies every level, then builds one pixel
 * buffer per face and level. Those buffers share the texture's GL name, and getBuffer finds them
 * by their position in the list.
 */
#include "textures/VeskGLTexture.h"

#include "VeskException.h"
#include "core/VeskGLErrors.h"
#include "state/VeskGLStateCache.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "textures/VeskGLPixelFormat.h"
#include "VeskRenderSystem.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskTextureManager.h"

#include <cstring>

namespace Vesk {

// Makes no GL call. The name stays 0 until createInternalResourcesImpl generates one.
GLTexture::GLTexture(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                     bool isManual, ManualResourceLoader* loader, GLSupport& support, GLStateCache& stateCache)
    : Texture(creator, name, handle, group, isManual, loader), mTextureName(0), mGLSupport(support),
      mStateCache(stateCache)
{
}

GLTexture::~GLTexture()
{
    // The base destructor can no longer reach this class's hooks, so the GL texture goes here.
    if (isLoaded())
        unload();
    else
        freeInternalResources();
    mSurfaces.clear();
    // Still set if prepareImpl ran and neither loadImpl nor unprepareImpl followed.
    mPreparedImages.reset();
}

// Gives the target for binding and parameters. For a cube map that is the whole map; level images
// need the separate face targets instead.
GLenum GLTexture::getGLTextureTarget() const
{
    switch (mTextureType)
    {
    case TEX_TYPE_1D: return GL_TEXTURE_1D;
    case TEX_TYPE_2D: return GL_TEXTURE_2D;
    case TEX_TYPE_3D: return GL_TEXTURE_3D;
    case TEX_TYPE_CUBE_MAP: return GL_TEXTURE_CUBE_MAP;
    default: return 0;
    }
}

// The steps depend on each other: the size must be final before the mipmaps are counted, and the
// format before storage is chosen. The results overwrite the members, so the texture may
// afterwards report a larger size or another format than was requested.
void GLTexture::createInternalResourcesImpl()
{
    // Checked before a name is generated, so this throw leaves no GL texture behind.
    if (!GLEW_VERSION_1_2 && mTextureType == TEX_TYPE_3D)
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "3D Textures not supported before OpenGL 1.2",
                    "GLTexture::createInternalResourcesImpl");

    // Without non-power-of-two support a 300x200 texture becomes 512x256 here.
    mWidth = GLPixelUtil::optionalPO2(mWidth);
    mHeight = GLPixelUtil::optionalPO2(mHeight);
    mDepth = GLPixelUtil::optionalPO2(mDepth);

    mFormat = TextureManager::getSingleton().getNativeFormat(mTextureType, mFormat, mUsage);

    size_t maxMips = GLPixelUtil::getMaxMipmaps(mWidth, mHeight, mDepth, mFormat);
    // The count excludes the top level, which is why the loops below run up to and including
    // mNumMipmaps. A request for 20 on a 256x256 texture is cut to 8, giving levels 0 to 8.
    mNumMipmaps = mNumRequestedMipmaps < maxMips ? mNumRequestedMipmaps : maxMips;

    const GLenum target = getGLTextureTarget();
    glGenTextures(1, &mTextureName);
    // The parameter and image calls below act on whatever is bound, so the new name has to be
    // bound first. Binding through the cache keeps its record in step with GL.
    mStateCache.bindTextureOnActiveUnit(target, mTextureName);
    // GL's default maximum is 1000, so with a shorter chain a mipmapping filter would find the
    // texture incomplete.
    if (GLEW_VERSION_1_2)
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mNumMipmaps));
    // GL's default minifying filter uses mipmaps; GL_NEAREST needs only the top level.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (GLEW_VERSION_1_2)
    {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    const RenderSystem* rs = Root::getSingleton().getRenderSystem();
    const RenderSystemCapabilities* caps = rs ? rs->getCapabilities() : 0;
    // Has to be settled before _createSurfaceList, which falls back to software mipmaps when this
    // is false. Missing capabilities count as no hardware support.
    mMipmapsHardwareGenerated = caps && caps->hasCapability(CAP_AUTOMIPMAP);
    // NVIDIA's drivers generate uncompressed mipmaps badly; GLU does them instead.
    if (caps && caps->getVendor() == GPU_NVIDIA && !PixelUtil::isCompressed(mFormat))
        mMipmapsHardwareGenerated = false;

    // Once set, GL rebuilds the lower levels whenever the top level's image is changed.
    if ((mUsage & TU_AUTOMIPMAP) && mNumRequestedMipmaps && mMipmapsHardwareGenerated)
        glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);

    const GLenum internal = GLPixelUtil::getClosestGLInternalFormat(mFormat, mHwGamma, GLPixelUtil::driverHasRGB565());
    GLsizei width = static_cast<GLsizei>(mWidth), height = static_cast<GLsizei>(mHeight),
            depth = static_cast<GLsizei>(mDepth);

    if (PixelUtil::isCompressed(mFormat))
    {
        // Compressed levels can only be specified with data; zeros will do.
        size_t size = PixelUtil::getMemorySize(mWidth, mHeight, mDepth, mFormat);
        // Sized for the top level, the largest, so the same zeros serve the smaller ones. The
        // minimum of one byte keeps &block[0] valid.
        std::vector<unsigned char> block(size ? size : 1, 0);
        for (size_t mip = 0; mip <= mNumMipmaps; ++mip)
        {
            // GL rejects a compressed level whose byte count does not match its dimensions, so the
            // size is worked out again for each level.
            GLsizei levelSize = static_cast<GLsizei>(PixelUtil::getMemorySize(
                static_cast<size_t>(width), static_cast<size_t>(height), static_cast<size_t>(depth), mFormat));
            const GLint level = static_cast<GLint>(mip);
            switch (mTextureType)
            {
            case TEX_TYPE_1D:
                glCompressedTexImage1DARB(GL_TEXTURE_1D, level, internal, width, 0, levelSize, &block[0]);
                break;
            case TEX_TYPE_2D:
                glCompressedTexImage2DARB(GL_TEXTURE_2D, level, internal, width, height, 0, levelSize, &block[0]);
                break;
            case TEX_TYPE_3D:
                glCompressedTexImage3DARB(GL_TEXTURE_3D, level, internal, width, height, depth, 0, levelSize,
                                          &block[0]);
                break;
            case TEX_TYPE_CUBE_MAP:
                // The six face targets are consecutive values, so face 3 is
                // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
                for (GLenum face = 0; face < 6; ++face)
                    glCompressedTexImage2DARB(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, internal, width, height,
                                              0, levelSize, &block[0]);
                break;
            }
            // Must shrink the same way as getMaxMipmaps counts: 8x2 is followed by 4x1, 2x1 and
            // 1x1.
            if (width > 1)
                width /= 2;
            if (height > 1)
                height /= 2;
            if (depth > 1)
                depth /= 2;
        }
    }
    else
    {
        for (size_t mip = 0; mip <= mNumMipmaps; ++mip)
        {
            const GLint level = static_cast<GLint>(mip);
            switch (mTextureType)
            {
            case TEX_TYPE_1D:
                // A null pointer reserves storage with undefined contents. The format and type
                // describe no data here but must still be a valid pair.
                glTexImage1D(GL_TEXTURE_1D, level, internal, width, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);
                break;
            case TEX_TYPE_2D:
                glTexImage2D(GL_TEXTURE_2D, level, internal, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);
                break;
            case TEX_TYPE_3D:
                glTexImage3D(GL_TEXTURE_3D, level, internal, width, height, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);
                break;
            case TEX_TYPE_CUBE_MAP:
                for (GLenum face = 0; face < 6; ++face)
                    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, internal, width, height, 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, 0);
                break;
            }
            if (width > 1)
                width /= 2;
            if (height > 1)
                height /= 2;
            if (depth > 1)
                depth /= 2;
        }
    }

    // A size or format GL refuses leaves the texture incomplete: its unit would draw as
    // if nothing were bound, with nothing said.
    VESK_GL_CHECK();

    // Every level must be specified by now, because a surface reporting a zero size makes this
    // throw.
    _createSurfaceList();
    // The format the driver really allocated.
    mFormat = getBuffer(0, 0)->getFormat();
}

// Adds all levels of face 0, then all of face 1 and so on; getBuffer's index relies on this order.
void GLTexture::_createSurfaceList()
{
    mSurfaces.clear();
    // Only the top level of each face gets the flag, since the lower levels are derived from it.
    const bool wantSoftwareMipmaps = (mUsage & TU_AUTOMIPMAP) && !mMipmapsHardwareGenerated && mNumMipmaps;
    for (size_t face = 0; face < getNumFaces(); ++face)
    {
        for (size_t mip = 0; mip <= mNumMipmaps; ++mip)
        {
            GLHardwarePixelBuffer* buf = new GLTextureBuffer(
                mStateCache, mName, getGLTextureTarget(), mTextureName, static_cast<GLint>(face),
                static_cast<GLint>(mip), static_cast<HardwarePixelBuffer::Usage>(mUsage),
                wantSoftwareMipmaps && mip == 0, mHwGamma, mFSAA);
            // The list owns the buffer before its size is tested, so the throw below does not leak
            // it.
            mSurfaces.push_back(HardwarePixelBufferSharedPtr(buf));
            if (buf->getWidth() == 0 || buf->getHeight() == 0 || buf->getDepth() == 0)
            {
                // The driver's refusal of the level is still queued where no debug check read it.
                logGLErrors("GLTexture::_createSurfaceList");
                VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                            "Zero sized texture surface on texture " + mName + " face " +
                                StringConverter::toString(face) + " mipmap " + StringConverter::toString(mip) +
                                ". Probably, the GL driver refused to create the texture.",
                            "GLTexture::_createSurfaceList");
            }
        }
    }
}

// The surfaces go first because they refer to the texture name. GL may hand out a deleted name
// again, so the deletion goes through the cache that records bindings.
void GLTexture::freeInternalResourcesImpl()
{
    mSurfaces.clear();
    mStateCache.deleteTexture(mTextureName);
    mTextureName = 0;
}

void GLTexture::createRenderTexture() { createInternalResources(); }

// Leaves its result in mPreparedImages for loadImpl. A render target has no source file, so
// nothing is read for it.
void GLTexture::prepareImpl()
{
    if (mUsage & TU_RENDERTARGET)
        return;

    String baseName, ext;
    // Splits at the last dot: "sky.night.png" gives "sky.night" and "png". Without a dot the
    // extension stays empty.
    size_t pos = mName.find_last_of('.');
    if (pos != String::npos)
    {
        baseName = mName.substr(0, pos);
        ext = mName.substr(pos + 1);
    }
    else
        baseName = mName;

    std::shared_ptr<ImageList> images(new ImageList());
    auto loadOne = [&](const String& file) {
        // The empty image is added first and filled in place, so no decoded pixels are copied into
        // the list.
        images->push_back(Image());
        DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(file, mGroup, true, this);
        images->back().load(stream, ext);
    };

    switch (mTextureType)
    {
    case TEX_TYPE_1D:
    case TEX_TYPE_2D:
    case TEX_TYPE_3D:
        loadOne(mName);
        // The file's contents override the declared type. This has to happen before the storage is
        // created, since the GL target follows from the type.
        if (images->back().hasFlag(IF_CUBEMAP))
            mTextureType = TEX_TYPE_CUBE_MAP;
        if (images->back().getDepth() > 1)
            mTextureType = TEX_TYPE_3D;
        break;
    case TEX_TYPE_CUBE_MAP:
        if (getSourceFileType() == "dds")
        {
            // All six faces are in the one file.
            loadOne(mName);
        }
        else
        {
            // For "sky.png" this opens sky_rt.png first and sky_bk.png last. loadImpl passes the
            // images on in this order, so changing it would change their positions.
            static const char* const suffixes[6] = {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"};
            for (const char* suffix : suffixes)
                loadOne(baseName + suffix + (ext.empty() ? String() : "." + ext));
        }
        break;
    default:
        VESK_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "**** Unknown texture type ****", "GLTexture::prepare");
    }
    // Assigned only after every file has loaded; a failure above leaves no partial set here.
    mPreparedImages = images;
}

void GLTexture::unprepareImpl() { mPreparedImages.reset(); }

void GLTexture::loadImpl()
{
    if (mUsage & TU_RENDERTARGET)
    {
        createRenderTexture();
        return;
    }
    // Freed when this step ends, whether it succeeds or not.
    std::shared_ptr<ImageList> images = mPreparedImages;
    mPreparedImages.reset();
    // Reached when prepareImpl has not run since the last load, because each load uses up the
    // prepared images.
    if (!images)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Texture " + mName + " has no prepared images to load",
                    "GLTexture::loadImpl");
    // The list only borrows the images, so the shared pointer above must stay alive until
    // _loadImages returns.
    ConstImagePtrList list;
    for (const Image& img : *images)
        list.push_back(&img);
    _loadImages(list);
}

HardwarePixelBufferSharedPtr GLTexture::getBuffer(size_t face, size_t mipmap)
{
    if (face >= getNumFaces())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Face index out of range", "GLTexture::getBuffer");
    // An index equal to mNumMipmaps is valid, as the count leaves out the top level.
    if (mipmap > mNumMipmaps)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Mipmap index out of range", "GLTexture::getBuffer");
    // With 3 mipmaps each face takes 4 entries, so face 2, level 1 is at index 9.
    size_t idx = face * (mNumMipmaps + 1) + mipmap;
    if (idx >= mSurfaces.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Texture " + mName + " has no surfaces; it is not loaded",
                    "GLTexture::getBuffer");
    return mSurfaces[idx];
}

// For "GLID" pData must point to a GLuint, which receives 0 while no GL texture exists. Other
// names leave it untouched.
void GLTexture::getCustomAttribute(const String& name, void* pData)
{
    if (name == "GLID")
        *static_cast<GLuint*>(pData) = mTextureName;
}

}
