#ifndef VESK_GL_HARDWARE_PIXEL_BUFFER_H
#define VESK_GL_HARDWARE_PIXEL_BUFFER_H

#include "core/VeskGLPrerequisites.h"
#include "VeskHardwarePixelBuffer.h"

namespace Vesk {

/** The GL pixel buffers' common part: the system-memory copy used while locked and for
    memory blits that need conversion or scaling, and the GL hooks the subclasses implement. */
class GLHardwarePixelBuffer : public HardwarePixelBuffer
{
public:
    GLHardwarePixelBuffer(size_t width, size_t height, size_t depth, PixelFormat format,
                          HardwarePixelBuffer::Usage usage);
    ~GLHardwarePixelBuffer() override;

    void blitFromMemory(const PixelBox& src, const Box& dstBox) override;
    void blitToMemory(const Box& srcBox, const PixelBox& dst) override;
    using HardwarePixelBuffer::blitFromMemory;
    using HardwarePixelBuffer::blitToMemory;

    /// Attaches the surface to the bound frame buffer object.
    virtual void bindToFramebuffer(GLenum attachment, size_t zoffset);
    /// The surface's GL internal format (0 until known).
    GLenum getGLInternalFormat() const { return mGLInternalFormat; }
    /// Whether the system-memory copy exists (static buffers drop it after each transfer).
    bool hasLocalCopy() const { return mLocalCopy.data != 0; }

protected:
    PixelBox lockImpl(const Box& lockBox, LockOptions options) override;
    using HardwarePixelBuffer::lockImpl;
    void unlockImpl() override;

    /// Writes data (a box in system memory) into dest of the surface.
    virtual void upload(const PixelBox& data, const Box& dest);
    /// Reads the whole surface into data.
    virtual void download(const PixelBox& data);

    void allocateBuffer();
    void freeBuffer();
    /// Drops the system-memory copy when the usage says the buffer is static.
    void freeBufferIfStatic();
    /// Sets the size, format and pitches, and an empty system-memory copy for them.
    void resetLocalCopy(size_t width, size_t height, size_t depth, PixelFormat format);

    PixelBox mLocalCopy;
    GLenum mGLInternalFormat;
    LockOptions mLockOptions;
};

/// One face and mip level of a GL texture.
class GLTextureBuffer : public GLHardwarePixelBuffer
{
public:
    /// Binds and deletes through `stateCache`, the record of the render system its texture was made for.
    GLTextureBuffer(GLStateCache& stateCache, const String& baseName, GLenum target, GLuint textureName, GLint face,
                    GLint level, HardwarePixelBuffer::Usage usage, bool softwareMipmap, bool writeGamma,
                    unsigned int fsaa);
    ~GLTextureBuffer() override;

    void bindToFramebuffer(GLenum attachment, size_t zoffset) override;
    RenderTexture* getRenderTarget(size_t slice = 0) override;
    void _clearSliceRTT(size_t zoffset) override;
    /// Copies the current read frame buffer into this level.
    void copyFromFramebuffer(size_t zoffset);

    void blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox) override;
    using HardwarePixelBuffer::blit;
    /// Draws a box of another texture into a box of this level through a frame buffer object.
    void blitFromTexture(GLTextureBuffer* src, const Box& srcBox, const Box& dstBox);
    void blitFromMemory(const PixelBox& src, const Box& dstBox) override;
    using HardwarePixelBuffer::blitFromMemory;

    GLenum getTarget() const { return mTarget; }
    GLenum getFaceTarget() const { return mFaceTarget; }
    GLuint getTextureName() const { return mTextureName; }
    GLint getFace() const { return mFace; }
    GLint getLevel() const { return mLevel; }
    bool isSoftwareMipmap() const { return mSoftwareMipmap; }

protected:
    void upload(const PixelBox& data, const Box& dest) override;
    void download(const PixelBox& data) override;

    /// "rtt/<this buffer's address>/<baseName>", and "/<slice>" after it for later slices.
    String sliceTargetName(const String& baseName, size_t slice) const;
    /// One render texture per slice from the render-to-texture manager, attached to the render system.
    void createSliceTargets(const String& baseName, bool writeGamma, unsigned int fsaa);
    void destroySliceTargets();
    /// Copies a blit's stand-in texture, drawn for slice z, into the destination box of this level.
    void copyStandInToSlice(const Box& dstBox, size_t z);

    GLStateCache& mStateCache;
    GLenum mTarget;
    GLenum mFaceTarget;
    GLuint mTextureName;
    GLint mFace;
    GLint mLevel;
    bool mSoftwareMipmap;
    std::vector<RenderTexture*> mSliceTargets;
};

/// A GL render buffer, used as a frame buffer object attachment only.
class GLRenderBuffer : public GLHardwarePixelBuffer
{
public:
    GLRenderBuffer(GLenum format, size_t width, size_t height, GLsizei numSamples);
    ~GLRenderBuffer() override;

    void bindToFramebuffer(GLenum attachment, size_t zoffset) override;
    GLuint getRenderbufferName() const { return mRenderbufferName; }

protected:
    GLuint mRenderbufferName;
};

/** Pixel-store values for a box in system memory, by the rules GL transfers use:
    row length and image height for pitched boxes, skip for offset boxes, alignment 1
    for rows that are not a multiple of 4 bytes. Zero fields mean "leave the default". */
struct GLPixelStore
{
    GLint rowLength;
    GLint imageHeight;
    GLint skipPixels;
    GLint alignment;
    static GLPixelStore forBox(const PixelBox& box);
};

}

#endif
