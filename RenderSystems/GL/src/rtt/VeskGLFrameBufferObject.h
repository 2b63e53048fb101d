#ifndef VESK_GL_FRAME_BUFFER_OBJECT_H
#define VESK_GL_FRAME_BUFFER_OBJECT_H

#include "rtt/VeskGLRenderTexture.h"

namespace Vesk {

class GLFBOManager;

/** One GL frame buffer object: up to eight colour surfaces of one size and format, and
    the shared depth and stencil render buffers that go with them. With multisampling
    (GL_EXT_framebuffer_multisample and GL_EXT_framebuffer_blit) drawing goes into a
    second, multisampled frame buffer object, resolved into the textures on swapBuffers. */
class GLFrameBufferObject : public AllocatedObject
{
public:
    static constexpr size_t kMaxColourAttachments = 8;

    /// `fsaa` is the number of samples wanted; the driver's maximum caps it.
    GLFrameBufferObject(GLFBOManager* manager, unsigned int fsaa);
    ~GLFrameBufferObject();
    GLFrameBufferObject(const GLFrameBufferObject&) = delete;
    GLFrameBufferObject& operator=(const GLFrameBufferObject&) = delete;

    /** Puts a surface at a colour attachment and rebuilds the object when attachment 0 is
        set. A surface that does not fit raises, and the attachment keeps what it had. */
    void bindSurface(size_t attachment, const GLSurfaceDesc& target);
    /// Takes the surface off an attachment; without attachment 0 the object is left empty.
    void unbindSurface(size_t attachment);

    /// Makes this the frame buffer drawn into (the multisampled one when there is one).
    void bind();
    /// Resolves the multisampled drawing into the textures.
    void swapBuffers();

    GLuint getGLFBOID() const { return mFB; }
    GLuint getGLMultisampleFBOID() const { return mMultisampleFB; }
    /// Size and format of attachment 0; 0 x 0 and PF_UNKNOWN when it has no surface.
    size_t getWidth() const;
    size_t getHeight() const;
    PixelFormat getFormat() const;
    GLsizei getFSAA() const { return mNumSamples; }
    const GLSurfaceDesc& getSurface(size_t attachment) const { return mColour[attachment]; }
    const GLSurfaceDesc& getDepthBuffer() const { return mDepth; }
    const GLSurfaceDesc& getStencilBuffer() const { return mStencil; }
    const GLSurfaceDesc& getMultisampleColourBuffer() const { return mMultisampleColourBuffer; }
    GLFBOManager* getManager() const { return mManager; }

private:
    /// Rebuilds both frame buffer objects from the surfaces; frame buffer 0 is bound after it, raised or not.
    void initialise();
    void releaseRenderBuffers();
    static void checkAttachment(size_t attachment, const char* source);

    GLFBOManager* mManager;
    GLsizei mNumSamples;
    GLuint mFB;
    GLuint mMultisampleFB;
    GLSurfaceDesc mMultisampleColourBuffer;
    GLSurfaceDesc mDepth;
    GLSurfaceDesc mStencil;
    GLSurfaceDesc mColour[kMaxColourAttachments];
};

}

#endif
