#include "textures/VeskGLHardwarePixelBuffer.h"

#include "VeskDataStream.h"
#include "VeskException.h"
#include "rtt/VeskGLFBORenderTexture.h"
#include "state/VeskGLStateCache.h"
#include "textures/VeskGLPixelFormat.h"
#include "rtt/VeskGLRenderTexture.h"
#include "VeskImage.h"
#include "VeskRenderSystem.h"
#include "VeskRenderTexture.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskTexture.h"

#include <GL/glu.h>

#include <memory>
#include <optional>

namespace Vesk {

// ---------------------------------------------------------------------------
// Pixel-store rules shared by uploads and downloads.

GLPixelStore GLPixelStore::forBox(const PixelBox& box)
{
    // Starts from GL's own defaults, so a tightly packed box needs no pixel-store calls at all.
    // For a box 100 wide and 50 high with a row pitch of 128 and a slice pitch of 8192, the code
    // below gives a row length of 128 and an image height of 8192 / 128 = 64. Three-byte pixels at
    // a pitch of 5 make 15-byte rows and need alignment 1; at a pitch of 8 they make 24 bytes and
    // keep 4.
    GLPixelStore s = {0, 0, 0, 4};
    const size_t width = box.getWidth(), height = box.getHeight();
    if (box.rowPitch != width)
        s.rowLength = static_cast<GLint>(box.rowPitch);
    // Rows between slices are counted in pitched rows, which is what GL's image height means.
    if (box.rowPitch * height != box.slicePitch && box.rowPitch)
        s.imageHeight = static_cast<GLint>(box.slicePitch / box.rowPitch);
    // The offset is in pixels from the box's data pointer, not in bytes. With left 4, top 2, front
    // 0 and a row pitch of 128 it is 4 + 256 = 260.
    if (box.left || box.top || box.front)
        s.skipPixels = static_cast<GLint>(box.left + box.rowPitch * box.top + box.slicePitch * box.front);
    // The stride GL steps by is the pitched row, so that is what must be a multiple of 4.
    if ((box.rowPitch * PixelUtil::getNumElemBytes(box.format)) & 3)
        s.alignment = 1;
    return s;
}

// ---------------------------------------------------------------------------
// GLHardwarePixelBuffer

GLHardwarePixelBuffer::GLHardwarePixelBuffer(size_t width, size_t height, size_t depth, PixelFormat format,
                                             HardwarePixelBuffer::Usage usage)
    : HardwarePixelBuffer(width, height, depth, format, usage, false, false),
      mLocalCopy(width, height, depth, format), mGLInternalFormat(0), mLockOptions(HBL_NORMAL)
{
}

GLHardwarePixelBuffer::~GLHardwarePixelBuffer() { freeBuffer(); }

// Gives the buffer new extents and format, with tight pitches and no memory behind the box;
// allocateBuffer supplies that on first need. The texture buffer's constructor depends on this,
// because it learns its real size only after the base class has been built with zeros.
void GLHardwarePixelBuffer::resetLocalCopy(size_t width, size_t height, size_t depth, PixelFormat format)
{
    // Must come before mLocalCopy is replaced below, since that box holds the pointer to the old
    // memory.
    freeBuffer();
    mWidth = width;
    mHeight = height;
    mDepth = depth;
    mFormat = format;
    mRowPitch = width;
    mSlicePitch = width * height;
    mSizeInBytes = PixelUtil::getMemorySize(width, height, depth, format);
    mLocalCopy = PixelBox(width, height, depth, format);
}

// Makes sure the system copy has memory, sized for the whole level even when a small box is
// wanted. Calling it again is harmless, and the contents are undefined until something writes
// them.
void GLHardwarePixelBuffer::allocateBuffer()
{
    if (mLocalCopy.data)
        return;
    // An empty level still gets one byte, so that a non-null pointer keeps meaning "allocated".
    mLocalCopy.data = NedPoolingImpl::allocBytes(mSizeInBytes ? mSizeInBytes : 1);
}

void GLHardwarePixelBuffer::freeBuffer()
{
    if (mLocalCopy.data)
    {
        NedPoolingImpl::deallocBytes(mLocalCopy.data);
        // The null pointer is what allocateBuffer tests, and it keeps the destructor from freeing
        // the same memory twice.
        mLocalCopy.data = 0;
    }
}

// Static buffers give their system memory back after each operation, while others keep it to save
// the next allocation. The kept memory is scratch space rather than a cache: reading locks and
// blitToMemory download into it again.
void GLHardwarePixelBuffer::freeBufferIfStatic()
{
    if (mUsage & HBU_STATIC)
        freeBuffer();
}

// Returns a view into the full-size system copy, so its pitches are those of the whole level and
// not of the locked box. Since download handles whole levels, even a small lock reads back
// everything.
PixelBox GLHardwarePixelBuffer::lockImpl(const Box& lockBox, LockOptions options)
{
    allocateBuffer();
    // A discarding lock skips the read-back, so the caller sees undefined pixels and should write
    // the whole locked box: unlockImpl uploads all of it.
    if (options != HBL_DISCARD)
        download(mLocalCopy);
    // Both values are kept for unlockImpl, which needs to know whether to write back and where.
    mLockOptions = options;
    mLockedBox = lockBox;
    return mLocalCopy.getSubVolume(lockBox);
}

void GLHardwarePixelBuffer::unlockImpl()
{
    // Just the locked box goes back to GL, not the whole level; a read-only lock costs no upload.
    if (mLockOptions != HBL_READ_ONLY)
        upload(mCurrentLock, mLockedBox);
    // Has to follow the upload, which reads from this memory.
    freeBufferIfStatic();
}

// Brings the source to the size of the destination box and to a format GL accepts, then calls
// upload once. Scaling and conversion write into the matching part of mLocalCopy, so the result
// has the buffer's own format.
void GLHardwarePixelBuffer::blitFromMemory(const PixelBox& src, const Box& dstBox)
{
    // The box's extents are valid even while it has no memory, so this test needs no allocation.
    if (!mLocalCopy.contains(dstBox))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "destination box out of range",
                    "GLHardwarePixelBuffer::blitFromMemory");
    PixelBox scaled;
    if (src.getWidth() != dstBox.getWidth() || src.getHeight() != dstBox.getHeight() ||
        src.getDepth() != dstBox.getDepth())
    {
        // Blocks of compressed data are not pixels: nothing can resample them.
        if (PixelUtil::isCompressed(src.format))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Compressed images cannot be scaled: the source must be the size of the destination box",
                        "GLHardwarePixelBuffer::blitFromMemory");
        allocateBuffer();
        scaled = mLocalCopy.getSubVolume(dstBox);
        Image::scale(src, scaled, Image::FILTER_BILINEAR);
    }
    else if (GLPixelUtil::getGLOriginFormat(src.format) == 0)
    {
        // Same size, but GL has no matching client format: the pixels are converted to mFormat in
        // the staging copy.
        allocateBuffer();
        scaled = mLocalCopy.getSubVolume(dstBox);
        PixelUtil::bulkPixelConversion(src, scaled);
    }
    else
    {
        // GL takes these pixels as they are: no staging copy.
        scaled = src;
    }
    // A failed upload must not leave a static buffer holding its staging memory, so it is released
    // before the exception travels on.
    try
    {
        upload(scaled, dstBox);
    }
    catch (...)
    {
        freeBufferIfStatic();
        throw;
    }
    freeBufferIfStatic();
}

// Reads a box of the level into the caller's memory, scaling or converting when the sizes or
// formats differ. The direct route needs the full level, an equally large destination and a GL
// format; anything else passes through the system copy.
void GLHardwarePixelBuffer::blitToMemory(const Box& srcBox, const PixelBox& dst)
{
    if (!mLocalCopy.contains(srcBox))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "source box out of range",
                    "GLHardwarePixelBuffer::blitToMemory");
    if (srcBox.left == 0 && srcBox.right == mWidth && srcBox.top == 0 && srcBox.bottom == mHeight &&
        srcBox.front == 0 && srcBox.back == mDepth && dst.getWidth() == mWidth && dst.getHeight() == mHeight &&
        dst.getDepth() == mDepth && GLPixelUtil::getGLOriginFormat(dst.format) != 0)
    {
        // The whole surface in a format GL writes: straight into the caller's memory.
        download(dst);
        return;
    }
    allocateBuffer();
    try
    {
        // GL reads back whole levels, so the full surface is fetched first and the wanted part cut
        // out of it. A 16 x 16 box of a 1024 x 1024 level therefore costs the full transfer.
        download(mLocalCopy);
        PixelBox part = mLocalCopy.getSubVolume(srcBox);
        if (srcBox.getWidth() == dst.getWidth() && srcBox.getHeight() == dst.getHeight() &&
            srcBox.getDepth() == dst.getDepth())
            PixelUtil::bulkPixelConversion(part, dst);
        else
            Image::scale(part, dst, Image::FILTER_BILINEAR);
    }
    catch (...)
    {
        freeBufferIfStatic();
        throw;
    }
    freeBufferIfStatic();
}

// This and the next two methods are the defaults for buffer types that lack the operation.
// GLRenderBuffer overrides just bindToFramebuffer, so locking it for reading, or blitting through
// it to or from memory, ends in one of these exceptions.
void GLHardwarePixelBuffer::upload(const PixelBox&, const Box&)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Upload not possible for this pixelbuffer type",
                "GLHardwarePixelBuffer::upload");
}

void GLHardwarePixelBuffer::download(const PixelBox&)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Download not possible for this pixelbuffer type",
                "GLHardwarePixelBuffer::download");
}

void GLHardwarePixelBuffer::bindToFramebuffer(GLenum, size_t)
{
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "Framebuffer bind not possible for this pixelbuffer type",
                "GLHardwarePixelBuffer::bindToFramebuffer");
}

// ---------------------------------------------------------------------------
// GLTextureBuffer

GLTextureBuffer::GLTextureBuffer(GLStateCache& stateCache, const String& baseName, GLenum target,
                                 GLuint textureName, GLint face, GLint level, HardwarePixelBuffer::Usage usage,
                                 bool softwareMipmap, bool writeGamma, unsigned int fsaa)
    : GLHardwarePixelBuffer(0, 0, 0, PF_UNKNOWN, usage), mStateCache(stateCache), mTarget(target), mFaceTarget(0),
      mTextureName(textureName), mFace(face), mLevel(level), mSoftwareMipmap(softwareMipmap)
{
    // The level queries below act on the bound texture, so this must come first. Going through the
    // cache keeps its record of the binding true.
    mStateCache.bindTextureOnActiveUnit(mTarget, mTextureName);
    // GL queries and updates cube maps face by face, and the face enums are consecutive: face 3
    // becomes GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. Other targets use the same value for binding and for
    // level calls.
    mFaceTarget = mTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face)
                                                 : mTarget;

    // What the driver really allocated, which may differ from what was asked for.
    GLint value = 0;
    glGetTexLevelParameteriv(mFaceTarget, level, GL_TEXTURE_WIDTH, &value);
    size_t width = static_cast<size_t>(value), height = 1, depth = 1;
    if (mTarget != GL_TEXTURE_1D)
    {
        // Cleared before each query, because a query that fails writes nothing and would otherwise
        // pass on the previous answer.
        value = 0;
        glGetTexLevelParameteriv(mFaceTarget, level, GL_TEXTURE_HEIGHT, &value);
        height = static_cast<size_t>(value);
        if (mTarget == GL_TEXTURE_3D)
        {
            value = 0;
            glGetTexLevelParameteriv(mFaceTarget, level, GL_TEXTURE_DEPTH, &value);
            depth = static_cast<size_t>(value);
        }
    }
    value = 0;
    glGetTexLevelParameteriv(mFaceTarget, level, GL_TEXTURE_INTERNAL_FORMAT, &value);
    mGLInternalFormat = static_cast<GLenum>(value);
    // The engine format is derived from the internal format GL reports, so mFormat can differ from
    // the one the texture was requested with.
    resetLocalCopy(width, height, depth, GLPixelUtil::getClosestVESKFormat(mGLInternalFormat));

    if (width == 0 || height == 0 || depth == 0)
        return; // the owning texture reports the refused level

    if (mUsage & TU_RENDERTARGET)
        createSliceTargets(baseName, writeGamma, fsaa);
}

// The buffer's own address keeps apart the faces and levels of textures sharing a base name. Slice
// 0 has no suffix and slice 2 ends in "/2".
String GLTextureBuffer::sliceTargetName(const String& baseName, size_t slice) const
{
    // The render system keeps its targets by name: every slice needs a name of its own.
    String name = "rtt/" + StringConverter::toString(static_cast<unsigned long long>(
                               reinterpret_cast<uintptr_t>(this))) + "/" + baseName;
    if (slice > 0)
        name += "/" + StringConverter::toString(static_cast<unsigned long long>(slice));
    return name;
}

// Makes one render texture per depth slice: one for a 1D, 2D or cube face level, and mDepth of
// them for a volume. It runs inside the constructor, after the level's size is known.
void GLTextureBuffer::createSliceTargets(const String& baseName, bool writeGamma, unsigned int fsaa)
{
    GLRTTManager* manager = GLRTTManager::getSingletonPtr();
    if (!manager)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "No render-to-texture manager: GL is not up",
                    "GLTextureBuffer::GLTextureBuffer");
    RenderSystem* rs = Root::getSingleton().getRenderSystem();
    try
    {
        for (size_t z = 0; z < mDepth; ++z)
        {
            GLSurfaceDesc surface(this, static_cast<uint32>(z), 0);
            RenderTexture* rt = manager->createRenderTexture(sliceTargetName(baseName, z), surface, writeGamma, fsaa);
            // Recorded before it is attached, so that if attaching throws, destroySliceTargets
            // still finds this target.
            mSliceTargets.push_back(rt);
            rs->attachRenderTarget(*rt);
        }
    }
    catch (...)
    {
        // This buffer is not made, so its destructor will not run: take back the slices made so far.
        destroySliceTargets();
        throw;
    }
}

// Destroys the slice targets that still exist. It serves both the destructor and the rollback of a
// half-finished constructor, so it copes with targets that were never attached and with a Root
// that is already gone.
void GLTextureBuffer::destroySliceTargets()
{
    // Each render texture clears its own entry as it goes (_clearSliceRTT).
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
    // Walks by index and leaves the vector's size alone, because destroying a target sets its
    // entry to null during the loop.
    for (size_t z = 0; z < mSliceTargets.size(); ++z)
    {
        RenderTexture* rt = mSliceTargets[z];
        if (!rt)
            continue;
        // A target the render system has registered must be destroyed through it, or its list
        // would keep a dangling pointer. The pointer comparison makes sure that the name really
        // stands for this target; otherwise it is deleted directly.
        if (rs && rs->getRenderTarget(rt->getName()) == rt)
            rs->destroyRenderTarget(rt->getName());
        else
            delete rt;
    }
    mSliceTargets.clear();
}

GLTextureBuffer::~GLTextureBuffer()
{
    destroySliceTargets();
}

// Throws for a slice beyond the level's depth, but returns null for a valid slice without a
// target, as when the texture is no render target or the target has already been destroyed.
RenderTexture* GLTextureBuffer::getRenderTarget(size_t slice)
{
    if (slice >= mDepth)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Slice index out of range", "GLTextureBuffer::getRenderTarget");
    return slice < mSliceTargets.size() ? mSliceTargets[slice] : 0;
}

void GLTextureBuffer::_clearSliceRTT(size_t zoffset)
{
    if (zoffset < mSliceTargets.size())
        mSliceTargets[zoffset] = 0;
}

namespace {

// Sets just the values that differ from GL's defaults, so it relies on the defaults being in force
// beforehand. Every upload that reaches its end restores them with restoreUnpack.
void setUnpack(const GLPixelStore& s)
{
    if (s.rowLength)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, s.rowLength);
    if (s.imageHeight)
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, s.imageHeight);
    if (s.skipPixels)
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, s.skipPixels);
    if (s.alignment != 4)
        glPixelStorei(GL_UNPACK_ALIGNMENT, s.alignment);
}

// Resets all values whether or not setUnpack changed them. A leftover row length or skip would
// shift the pixels of the next texture upload anywhere in the program.
void restoreUnpack()
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (GLEW_VERSION_1_2)
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}

// Writes the pixels of data into the box dest of this level and does no scaling, so both must have
// the same size; blitFromMemory sees to that. The exceptions are thrown before any unpack value is
// changed, so they leave nothing to restore.
void GLTextureBuffer::upload(const PixelBox& data, const Box& dest)
{
    mStateCache.bindTextureOnActiveUnit(mTarget, mTextureName);
    const GLsizei w = static_cast<GLsizei>(dest.getWidth()), h = static_cast<GLsizei>(dest.getHeight()),
                  d = static_cast<GLsizei>(dest.getDepth());
    const GLint x = static_cast<GLint>(dest.left), y = static_cast<GLint>(dest.top),
                z = static_cast<GLint>(dest.front);

    if (PixelUtil::isCompressed(data.format))
    {
        if (data.format != mFormat || !data.isConsecutive())
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Compressed images must be consecutive, in the source format",
                        "GLTextureBuffer::upload");
        // S3TC (GL_EXT_texture_compression_s3tc) replaces whole 4 x 4 blocks: a box must
        // start on a block and end on one or at the level's edge, or GL refuses it and
        // leaves the surface as it was.
        const auto blockAligned = [](size_t start, size_t end, size_t extent) {
            // On a level 10 wide, the range 4 to 10 passes because it ends at the edge, while 4 to
            // 9 is refused. Levels smaller than a block, such as 2 x 2, pass when taken whole.
            return start % 4 == 0 && (end % 4 == 0 || end == extent);
        };
        if (!blockAligned(dest.left, dest.right, mWidth) ||
            (mTarget != GL_TEXTURE_1D && !blockAligned(dest.top, dest.bottom, mHeight)))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Compressed sub-images must start on a 4 x 4 block and end on one or at the edge of the level",
                        "GLTextureBuffer::upload");
        // Compressed data is never decoded to sRGB on its way in.
        const GLenum format = GLPixelUtil::getClosestGLInternalFormat(mFormat, false);
        const GLsizei size = static_cast<GLsizei>(data.getConsecutiveSize());
        // glCompressedTexImage* redefines the level at the box's size: only a box that is
        // the whole level may go through it; any smaller one, at the origin too, is a sub-image.
        const bool wholeLevel = dest.left == 0 && dest.top == 0 && dest.front == 0 && dest.right == mWidth &&
                                dest.bottom == mHeight && dest.back == mDepth;
        switch (mTarget)
        {
        case GL_TEXTURE_1D:
            if (wholeLevel)
                glCompressedTexImage1DARB(GL_TEXTURE_1D, mLevel, format, w, 0, size, data.data);
            else
                glCompressedTexSubImage1DARB(GL_TEXTURE_1D, mLevel, x, w, format, size, data.data);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP:
            if (wholeLevel)
                glCompressedTexImage2DARB(mFaceTarget, mLevel, format, w, h, 0, size, data.data);
            else
                glCompressedTexSubImage2DARB(mFaceTarget, mLevel, x, y, w, h, format, size, data.data);
            break;
        case GL_TEXTURE_3D:
            if (wholeLevel)
                glCompressedTexImage3DARB(GL_TEXTURE_3D, mLevel, format, w, h, d, 0, size, data.data);
            else
                glCompressedTexSubImage3DARB(GL_TEXTURE_3D, mLevel, x, y, z, w, h, d, format, size, data.data);
            break;
        default: break;
        }
    }
    else
    {
        // blitFromMemory has already converted formats without a GL equivalent, so the lookup has
        // an answer for what it passes on.
        const GLenum originFormat = GLPixelUtil::getGLOriginFormat(data.format);
        const GLenum originType = GLPixelUtil::getGLOriginDataType(data.format);
        GLPixelStore store = GLPixelStore::forBox(data);
        if (mSoftwareMipmap)
        {
            // GLU rebuilds every level from this one.
            store.alignment = 1;
            setUnpack(store);
            const GLint components = static_cast<GLint>(PixelUtil::getComponentCount(mFormat));
            switch (mTarget)
            {
            case GL_TEXTURE_1D:
                gluBuild1DMipmaps(GL_TEXTURE_1D, components, w, originFormat, originType, data.data);
                break;
            case GL_TEXTURE_2D:
            case GL_TEXTURE_CUBE_MAP:
                gluBuild2DMipmaps(mFaceTarget, components, w, h, originFormat, originType, data.data);
                break;
            case GL_TEXTURE_3D:
                // GLU has no volume mipmaps: the top level only.
                glTexImage3D(GL_TEXTURE_3D, 0, components, w, h, d, 0, originFormat, originType, data.data);
                break;
            default: break;
            }
        }
        else
        {
            setUnpack(store);
            switch (mTarget)
            {
            case GL_TEXTURE_1D:
                glTexSubImage1D(GL_TEXTURE_1D, mLevel, x, w, originFormat, originType, data.data);
                break;
            case GL_TEXTURE_2D:
            case GL_TEXTURE_CUBE_MAP:
                glTexSubImage2D(mFaceTarget, mLevel, x, y, w, h, originFormat, originType, data.data);
                break;
            case GL_TEXTURE_3D:
                glTexSubImage3D(GL_TEXTURE_3D, mLevel, x, y, z, w, h, d, originFormat, originType, data.data);
                break;
            default: break;
            }
        }
    }
    restoreUnpack();
}

// Reads the whole level into data, which must have the level's dimensions but may have padded rows
// or slices. glGetTexImage has no parameters for a sub-box, hence the size check; blitToMemory
// cuts smaller boxes out afterwards.
void GLTextureBuffer::download(const PixelBox& data)
{
    if (data.getWidth() != mWidth || data.getHeight() != mHeight || data.getDepth() != mDepth)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "only download of entire buffer is supported by GL",
                    "GLTextureBuffer::download");
    mStateCache.bindTextureOnActiveUnit(mTarget, mTextureName);
    if (PixelUtil::isCompressed(data.format))
    {
        if (data.format != mFormat || !data.isConsecutive())
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Compressed images must be consecutive, in the source format",
                        "GLTextureBuffer::download");
        glGetCompressedTexImageARB(mFaceTarget, mLevel, data.data);
        return;
    }
    // The same layout rules as for uploads, applied to the pack values because GL now writes to
    // client memory.
    const GLPixelStore s = GLPixelStore::forBox(data);
    if (s.rowLength)
        glPixelStorei(GL_PACK_ROW_LENGTH, s.rowLength);
    if (s.imageHeight)
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, s.imageHeight);
    if (s.skipPixels)
        glPixelStorei(GL_PACK_SKIP_PIXELS, s.skipPixels);
    if (s.alignment != 4)
        glPixelStorei(GL_PACK_ALIGNMENT, s.alignment);
    glGetTexImage(mFaceTarget, mLevel, GLPixelUtil::getGLOriginFormat(data.format),
                  GLPixelUtil::getGLOriginDataType(data.format), data.data);
    // Back to GL's defaults, so that the next read-back starts from the state that the conditional
    // calls above assume.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Attaches this level to whichever framebuffer object is currently bound; the caller binds it
// first. The offset selects a slice of a volume and is ignored by the other targets, which have a
// single one.
void GLTextureBuffer::bindToFramebuffer(GLenum attachment, size_t zoffset)
{
    switch (mTarget)
    {
    case GL_TEXTURE_1D:
        glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, mFaceTarget, mTextureName, mLevel);
        break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP:
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, mFaceTarget, mTextureName, mLevel);
        break;
    case GL_TEXTURE_3D:
        glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, mFaceTarget, mTextureName, mLevel,
                                  static_cast<GLint>(zoffset));
        break;
    default: break;
    }
}

// Fills the whole level, or one slice of a volume, from the lower left corner of the framebuffer
// being read. That framebuffer must be bound by the caller and be at least as large as the level
// for every texel to be defined.
void GLTextureBuffer::copyFromFramebuffer(size_t zoffset)
{
    mStateCache.bindTextureOnActiveUnit(mTarget, mTextureName);
    const GLsizei w = static_cast<GLsizei>(mWidth), h = static_cast<GLsizei>(mHeight);
    switch (mTarget)
    {
    case GL_TEXTURE_1D: glCopyTexSubImage1D(mFaceTarget, mLevel, 0, 0, 0, w); break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP: glCopyTexSubImage2D(mFaceTarget, mLevel, 0, 0, 0, 0, w, h); break;
    case GL_TEXTURE_3D:
        glCopyTexSubImage3D(mFaceTarget, mLevel, 0, 0, static_cast<GLint>(zoffset), 0, 0, w, h);
        break;
    default: break;
    }
}

// Copies on the GPU when the source is a 1D, 2D or 3D texture that is not a render target, and
// otherwise leaves the work to the base class. Cube map sources are left out because the quad's
// coordinates address a flat image, whereas a cube map is sampled by direction.
void GLTextureBuffer::blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox)
{
    // Null when the source is another kind of buffer, such as a renderbuffer, which then takes the
    // base class route.
    GLTextureBuffer* srct = dynamic_cast<GLTextureBuffer*>(src.get());
    if (GLEW_EXT_framebuffer_object && srct && !(src->getUsage() & TU_RENDERTARGET) &&
        (srct->mTarget == GL_TEXTURE_1D || srct->mTarget == GL_TEXTURE_2D || srct->mTarget == GL_TEXTURE_3D))
    {
        if (!srct->mLocalCopy.contains(srcBox))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "source box out of range", "GLTextureBuffer::blit");
        if (!mLocalCopy.contains(dstBox))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "destination box out of range", "GLTextureBuffer::blit");
        blitFromTexture(srct, srcBox, dstBox);
    }
    else
        GLHardwarePixelBuffer::blit(src, srcBox, dstBox);
}

namespace {

/** The fixed-function state a blit's quad draws with, for the time of the blit: GL's
    attribute and matrix stacks keep what the render system set (so its record of it stays
    true) and give it back at the end; programs of every kind sit out the blit through the
    state record, and are back for the next draw. */
class BlitState
{
public:
    explicit BlitState(GLStateCache& cache)
    {
        glPushAttrib(GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_FOG_BIT | GL_DEPTH_BUFFER_BIT |
                     GL_STENCIL_BUFFER_BIT | GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT |
                     GL_TEXTURE_BIT | GL_SCISSOR_BIT);
        // Inside the attribute stack, so that the record's own restore of the program
        // enables comes first and the stack's gives back the same.
        mNoPrograms.emplace(cache);
        // Also leaves unit 0 active, which matters for the matrix loop below: each texture unit
        // has a texture matrix stack of its own.
        disableTextureUnits();
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        // White leaves texel colours unchanged where the texture environment multiplies them by
        // the current colour.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        // With identity matrices the quad's corners at -1 and 1 are clip coordinates, so it covers
        // exactly the viewport, and texture coordinates arrive unaltered.
        for (GLenum m : kMatrices)
        {
            glMatrixMode(m);
            glPushMatrix();
            glLoadIdentity();
        }
    }
    ~BlitState()
    {
        // The matrices are popped before the attributes, because glPopAttrib brings back the
        // caller's active unit and the texture matrix was pushed on unit 0. Going backwards leaves
        // GL_MODELVIEW as the current mode.
        for (int i = 2; i >= 0; --i)
        {
            glMatrixMode(kMatrices[i]);
            glPopMatrix();
        }
        mNoPrograms.reset();
        glPopAttrib();
    }
    BlitState(const BlitState&) = delete;
    BlitState& operator=(const BlitState&) = delete;

private:
    /// Nothing but the source may texture the quad; the attribute stack restores every
    /// unit's enables afterwards. Requires GL 1.3 for more than one unit.
    static void disableTextureUnits()
    {
        if (GLEW_VERSION_1_3)
        {
            GLint units = 1;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
            for (GLint i = 0; i < units; ++i)
            {
                glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(i));
                glDisable(GL_TEXTURE_1D);
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_TEXTURE_3D);
                glDisable(GL_TEXTURE_CUBE_MAP);
            }
        }
        if (GLEW_VERSION_1_2)
            glActiveTextureARB(GL_TEXTURE0);
    }

    static constexpr GLenum kMatrices[3] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
    // Optional so that its lifetime can begin after glPushAttrib and end before glPopAttrib. A
    // plain member would start before the constructor's body and end after the destructor's.
    std::optional<GLStateCache::NoProgramsScope> mNoPrograms;
};

constexpr GLenum BlitState::kMatrices[3];

/** The source level as the quad samples it: texel for texel when the boxes are the same
    size, filtered otherwise; clamped at its edges; from its own level. */
void sampleBlitSource(const GLTextureBuffer& src, bool scaled)
{
    const GLenum target = src.getTarget();
    glBindTexture(target, src.getTextureName());
    // Trilinear filtering needs a complete mip chain, which an automatically mipmapped source has;
    // any other scaled source is filtered within its one level.
    const GLint minFilter =
        !scaled ? GL_NEAREST : (src.getUsage() & TU_AUTOMIPMAP) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, scaled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // Makes the wanted level act as the top of the chain, so the quad samples it even when it is a
    // lower mip level. blitFromTexture sets it back to 0.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, src.getLevel());
}

/** The frame buffer object a blit draws through, bound for its time: the frame buffer
    object manager keeps one for every blit; with another strategy chosen (the driver
    still has frame buffer objects) the blit makes its own. The previous binding comes
    back at the end. Requires GL_EXT_framebuffer_object. */
class BlitFramebuffer
{
public:
    BlitFramebuffer()
    {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &mPrevious);
        // The cast gives null when another render-to-texture strategy is active or no manager
        // exists.
        GLFBOManager* fboManager = dynamic_cast<GLFBOManager*>(GLRTTManager::getSingletonPtr());
        mName = fboManager ? fboManager->getTemporaryFBO() : 0;
        // Only a framebuffer object generated here may be deleted at the end; the manager's is
        // reused by later blits.
        mOwned = !mName;
        if (mOwned)
            glGenFramebuffersEXT(1, &mName);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mName);
    }
    ~BlitFramebuffer()
    {
        // Attaching renderbuffer 0 detaches whatever is there, textures included. Without it the
        // manager's shared object would keep referring to a texture of a finished blit.
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(mPrevious));
        if (mOwned)
            glDeleteFramebuffersEXT(1, &mName);
    }
    BlitFramebuffer(const BlitFramebuffer&) = delete;
    BlitFramebuffer& operator=(const BlitFramebuffer&) = delete;

private:
    GLint mPrevious = 0;
    GLuint mName = 0;
    bool mOwned = false;
};

/** A colour-renderable 2D texture of `w` x `h` attached to the bound frame buffer object,
    to draw into when the destination's own format cannot be drawn into: of the
    destination's precision where the driver has one (what the render-to-texture strategy
    offers, else the four-channel format of the same channel type), 8-bit RGBA as the last
    resort. Returns its name. */
GLuint attachStandIn(PixelFormat destination, size_t w, size_t h)
{
    // Tried in order. The first entry is a placeholder unless a manager offers an alternative;
    // while it equals the destination's format the loop passes over it.
    PixelFormat candidates[3] = {
        destination, GLRTTManager::fourChannelFormat(PixelUtil::getComponentType(destination), PF_A8R8G8B8),
        PF_A8R8G8B8};
    if (GLRTTManager* rtt = GLRTTManager::getSingletonPtr())
        candidates[0] = rtt->getSupportedAlternative(destination);
    GLuint tex = 0;
    for (size_t i = 0; i < 3 && !tex; ++i)
    {
        // The destination's own format was refused just now.
        if (candidates[i] == destination && i < 2)
            continue;
        const GLenum fmt = GLPixelUtil::getClosestGLInternalFormat(candidates[i], false, GLPixelUtil::driverHasRGB565());
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // The default minification filter expects a full mip chain; limiting the range to level 0
        // makes this one-level texture complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The size may be rounded up to a power of two. That does no harm, because the viewport
        // and the copy back both use just the w x h corner at the origin.
        glTexImage2D(GL_TEXTURE_2D, 0, fmt, static_cast<GLsizei>(GLPixelUtil::optionalPO2(w)),
                     static_cast<GLsizei>(GLPixelUtil::optionalPO2(h)), 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, tex, 0);
        // The first two candidates must prove drawable, or they are deleted and the zero name
        // keeps the loop going. The third is kept without a test, as nothing is left to fall back
        // on.
        if (i < 2 && glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        {
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
            glDeleteTextures(1, &tex);
            tex = 0;
        }
    }
    return tex;
}

/** One slice of the source over the whole viewport: texture coordinates (s, t) cover the
    source box, r is the centre of the source slice that destination slice z stands for,
    r = (srcFront + (z - dstFront) / dstDepth * srcDepth + 1/2) / srcDepth-of-texture. */
void drawSourceSlice(const GLTextureBuffer& src, const Box& srcBox, const Box& dstBox, size_t z)
{
    const float sw = static_cast<float>(src.getWidth()), sh = static_cast<float>(src.getHeight()),
                sd = static_cast<float>(src.getDepth());
    // Box edges become fractions of the full texture: a box from 32 to 96 in a 128-wide source
    // runs from 0.25 to 0.75. The box's top row goes to the lowest y of the viewport, which is the
    // destination's first row, so the image is not flipped.
    const float s0 = static_cast<float>(srcBox.left) / sw, s1 = static_cast<float>(srcBox.right) / sw;
    const float t0 = static_cast<float>(srcBox.top) / sh, t1 = static_cast<float>(srcBox.bottom) / sh;
    // Shrinking a whole 8-slice source to 4 slices, destination slice 1 samples (0 + 1/4 * 8 +
    // 0.5) / 8 = 0.3125, the centre of source slice 2.
    const float r = (static_cast<float>(srcBox.front) +
                     static_cast<float>(z - dstBox.front) / static_cast<float>(dstBox.getDepth()) *
                         static_cast<float>(srcBox.getDepth()) +
                     0.5f) /
                    sd;
    glBindTexture(src.getTarget(), src.getTextureName());
    glEnable(src.getTarget());
    glBegin(GL_QUADS);
    glTexCoord3f(s0, t0, r);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord3f(s1, t0, r);
    glVertex2f(1.0f, -1.0f);
    glTexCoord3f(s1, t1, r);
    glVertex2f(1.0f, 1.0f);
    glTexCoord3f(s0, t1, r);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glDisable(src.getTarget());
}

}

void GLTextureBuffer::copyStandInToSlice(const Box& dstBox, size_t z)
{
    glBindTexture(mTarget, mTextureName);
    const GLint x = static_cast<GLint>(dstBox.left), y = static_cast<GLint>(dstBox.top);
    const GLsizei w = static_cast<GLsizei>(dstBox.getWidth()), h = static_cast<GLsizei>(dstBox.getHeight());
    switch (mTarget)
    {
    case GL_TEXTURE_1D: glCopyTexSubImage1D(mFaceTarget, mLevel, x, 0, 0, w); break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP: glCopyTexSubImage2D(mFaceTarget, mLevel, x, y, 0, 0, w, h); break;
    case GL_TEXTURE_3D: glCopyTexSubImage3D(mFaceTarget, mLevel, x, y, static_cast<GLint>(z), 0, 0, w, h); break;
    default: break;
    }
}

void GLTextureBuffer::blitFromTexture(GLTextureBuffer* src, const Box& srcBox, const Box& dstBox)
{
    // Requires GL_EXT_framebuffer_object.
    GLuint standIn = 0;
    {
        BlitState state(mStateCache);
        const bool scaled = srcBox.getWidth() != dstBox.getWidth() || srcBox.getHeight() != dstBox.getHeight() ||
                            srcBox.getDepth() != dstBox.getDepth();
        sampleBlitSource(*src, scaled);

        BlitFramebuffer framebuffer;
        const GLsizei dw = static_cast<GLsizei>(dstBox.getWidth()), dh = static_cast<GLsizei>(dstBox.getHeight());
        // Can this level be drawn into directly? Otherwise into a stand-in, copied from.
        bindToFramebuffer(GL_COLOR_ATTACHMENT0_EXT, dstBox.front);
        if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT)
            glViewport(static_cast<GLint>(dstBox.left), static_cast<GLint>(dstBox.top), dw, dh);
        else
        {
            standIn = attachStandIn(mFormat, dstBox.getWidth(), dstBox.getHeight());
            glViewport(0, 0, dw, dh);
        }

        for (size_t z = dstBox.front; z < dstBox.back; ++z)
        {
            if (!standIn)
                bindToFramebuffer(GL_COLOR_ATTACHMENT0_EXT, z);
            drawSourceSlice(*src, srcBox, dstBox, z);
            if (standIn)
                copyStandInToSlice(dstBox, z);
        }
        // Rendering into a level does not trigger GL's automatic mipmap generation as an upload
        // would, so the chain is rebuilt explicitly.
        if (!standIn && (mUsage & TU_AUTOMIPMAP))
        {
            glBindTexture(mTarget, mTextureName);
            glGenerateMipmapEXT(mTarget);
        }
        // The destination may be the texture bound now, so the source is bound again before its
        // base level is reset. Left at a lower level, that setting would hide the larger levels
        // from later draws.
        glBindTexture(src->mTarget, src->mTextureName);
        glTexParameteri(src->mTarget, GL_TEXTURE_BASE_LEVEL, 0);
    }
    // The stacks put bindings, enables and the active unit back, but not the source's own
    // parameters, and the matrix mode was set by hand.
    mStateCache.forgetTexture(src->mTextureName);
    mStateCache.forgetMatrixMode();
    if (standIn)
        mStateCache.deleteTexture(standIn);
}

// Uses the GPU only when the size changes and neither format is luminance nor the source
// compressed; all else goes to the base class, which uploads directly or scales on the CPU.
void GLTextureBuffer::blitFromMemory(const PixelBox& src, const Box& dstBox)
{
    // A compressed source of another size is refused there rather than drawn scaled.
    if (!GLEW_EXT_framebuffer_object || PixelUtil::isLuminance(src.format) || PixelUtil::isLuminance(mFormat) ||
        PixelUtil::isCompressed(src.format) ||
        (src.getWidth() == dstBox.getWidth() && src.getHeight() == dstBox.getHeight() &&
         src.getDepth() == dstBox.getDepth()))
    {
        GLHardwarePixelBuffer::blitFromMemory(src, dstBox);
        return;
    }
    if (!mLocalCopy.contains(dstBox))
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "destination box out of range",
                    "GLTextureBuffer::blitFromMemory");

    // Scaling on the GPU: the source goes into a temporary texture with its own mip chain,
    // which is drawn into this level.
    std::unique_ptr<MemoryDataStream> converted;
    PixelBox source = src;
    if (GLPixelUtil::getGLOriginFormat(src.format) == 0)
    {
        // Formats GL cannot read are converted to this buffer's format at the source's size. The
        // stream owns that memory and source merely points into it, so it has to outlive the
        // upload below.
        converted.reset(new MemoryDataStream(
            PixelUtil::getMemorySize(src.getWidth(), src.getHeight(), src.getDepth(), mFormat)));
        source = PixelBox(src.getWidth(), src.getHeight(), src.getDepth(), mFormat, converted->getPtr());
        PixelUtil::bulkPixelConversion(src, source);
    }

    const GLenum target = source.getDepth() != 1 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    // The texture may be larger than the image. A 100 x 60 source placed in 128 x 64 fills one
    // corner, and the box passed to the blit limits sampling to s up to 0.78125 and t up to
    // 0.9375.
    const GLsizei width = static_cast<GLsizei>(GLPixelUtil::optionalPO2(source.getWidth()));
    const GLsizei height = static_cast<GLsizei>(GLPixelUtil::optionalPO2(source.getHeight()));
    const GLsizei depth = static_cast<GLsizei>(GLPixelUtil::optionalPO2(source.getDepth()));
    GLuint id = 0;
    glGenTextures(1, &id);
    mStateCache.bindTextureOnActiveUnit(target, id);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
    // Set before the pixels arrive, so that uploading level 0 fills the smaller levels too.
    // Shrinking by a large factor then averages many texels rather than picking a few.
    glTexParameteri(target, GL_GENERATE_MIPMAP, GL_TRUE);
    const GLenum internal = GLPixelUtil::getClosestGLInternalFormat(source.format, false, GLPixelUtil::driverHasRGB565());
    // The null pointer reserves storage without contents; the format and type beside it describe
    // no data here.
    if (target == GL_TEXTURE_2D)
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);
    else
        glTexImage3D(GL_TEXTURE_3D, 0, internal, width, height, depth, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0);

    try
    {
        // Wraps the temporary texture so that upload and blitFromTexture can be used on it. The
        // automipmap usage selects the trilinear filter in sampleBlitSource, and without the
        // render target flag no slice targets are made. The wrapper does not delete the texture,
        // so this function does so on both ways out.
        GLTextureBuffer tex(mStateCache, String(), target, id, 0, 0,
                            static_cast<HardwarePixelBuffer::Usage>(TU_AUTOMIPMAP | HBU_STATIC_WRITE_ONLY), false, false, 0);
        const Box box(0, 0, 0, source.getWidth(), source.getHeight(), source.getDepth());
        tex.upload(source, box);
        blitFromTexture(&tex, box, dstBox);
    }
    catch (...)
    {
        mStateCache.deleteTexture(id);
        throw;
    }
    mStateCache.deleteTexture(id);
}

// ---------------------------------------------------------------------------
// GLRenderBuffer

GLRenderBuffer::GLRenderBuffer(GLenum format, size_t width, size_t height, GLsizei numSamples)
    : GLHardwarePixelBuffer(width, height, 1, GLPixelUtil::getClosestVESKFormat(format), HBU_WRITE_ONLY),
      mRenderbufferName(0)
{
    // Keeps the exact GL format requested, while the engine format passed to the base class is
    // merely the closest match.
    mGLInternalFormat = format;
    glGenRenderbuffersEXT(1, &mRenderbufferName);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, mRenderbufferName);
    // A sample count of 0 gives ordinary single-sampled storage. Either way the storage belongs to
    // the renderbuffer bound just above, and its contents start out undefined.
    if (numSamples > 0)
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, numSamples, format, static_cast<GLsizei>(width),
                                            static_cast<GLsizei>(height));
    else
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, static_cast<GLsizei>(width),
                                 static_cast<GLsizei>(height));
}

GLRenderBuffer::~GLRenderBuffer() { glDeleteRenderbuffersEXT(1, &mRenderbufferName); }

// Attaches the renderbuffer to the framebuffer object bound by the caller. The slice argument is
// ignored because the depth is fixed at 1.
void GLRenderBuffer::bindToFramebuffer(GLenum attachment, size_t)
{
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, mRenderbufferName);
}

}
