#ifndef VESK_GL_RENDER_TEXTURE_H
#define VESK_GL_RENDER_TEXTURE_H

#include "core/VeskGLPrerequisites.h"
#include "VeskMemoryAllocator.h"
#include "VeskPixelFormat.h"
#include "VeskRenderTexture.h"
#include "VeskSingleton.h"

namespace Vesk {

class GLHardwarePixelBuffer;
class GLRenderTexture;

/// One renderable surface: a texture level (or a render buffer), a slice of it, a sample count.
struct GLSurfaceDesc
{
    GLHardwarePixelBuffer* pixelBuffer;
    uint32 depthSlice;
    /// Samples wanted for the surface; 0 means no multisampling.
    uint32 sampleCount;

    GLSurfaceDesc() : pixelBuffer(0), depthSlice(0), sampleCount(0) {}
    GLSurfaceDesc(GLHardwarePixelBuffer* buffer, uint32 slice, uint32 samples)
        : pixelBuffer(buffer), depthSlice(slice), sampleCount(samples)
    {
    }
};

/** The render-to-texture strategy: frame buffer objects, PBuffers or framebuffer
    copies, chosen once at bring-up. Exactly one manager exists while GL is up; the
    texture buffers and the render system reach it as a singleton.

    The render system calls unbind on the old target, switches to the new target's
    "GLCONTEXT" if it names another context, then calls bind on the new target. */
class GLRTTManager : public Singleton<GLRTTManager>, public AllocatedObject
{
public:
    // Out of line, beside the singleton's pointer: an inline constructor would need that
    // pointer's definition in every file constructing a manager.
    GLRTTManager();
    virtual ~GLRTTManager();

    /// A render texture over the surface; the caller owns it (it hands it to the render system).
    virtual GLRenderTexture* createRenderTexture(const String& name, const GLSurfaceDesc& target,
                                                 bool writeGamma, unsigned int fsaa) = 0;
    /// Whether this manager can render into the format.
    virtual bool checkFormat(PixelFormat format) = 0;
    /// After the target became current.
    virtual void bind(RenderTarget* target) = 0;
    /// Before another target becomes current.
    virtual void unbind(RenderTarget* target) = 0;
    /// Several surfaces written by one draw; only frame buffer objects can do that.
    virtual MultiRenderTarget* createMultiRenderTarget(const String& name);
    /** The format itself when it can be rendered to; else the four-channel format of the
        same channel type when that can; else A8R8G8B8. */
    virtual PixelFormat getSupportedAlternative(PixelFormat format);

    /// The four-channel format of a channel type (A8R8G8B8, RGBA16, float16 or float32 RGBA).
    static PixelFormat fourChannelFormat(PixelComponentType type, PixelFormat otherwise);

    static GLRTTManager& getSingleton();
    static GLRTTManager* getSingletonPtr();
};

/// A render texture over one face, mip level and slice of a texture.
class GLRenderTexture : public RenderTexture
{
public:
    GLRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma, unsigned int fsaa);
    ~GLRenderTexture() override;

    bool requiresTextureFlipping() const override { return true; }

protected:
    /// "TARGET" of the render textures whose picture is copied into the level: surface and slice.
    void writeTarget(void* data) const;
};

/// A render texture drawn in the current window's back buffer and copied into the texture.
class GLCopyingRenderTexture : public GLRenderTexture
{
public:
    GLCopyingRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma,
                           unsigned int fsaa);
    /// "TARGET": the surface and slice behind this render texture.
    void getCustomAttribute(const String& name, void* data) override;
};

/** The strategy of last resort: draw in the window, then copy the drawn region into
    the texture when the target is left. Render textures can be no larger than the window. */
class GLCopyingRTTManager : public GLRTTManager
{
public:
    GLCopyingRTTManager();
    ~GLCopyingRTTManager() override;

    GLRenderTexture* createRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma,
                                         unsigned int fsaa) override;
    bool checkFormat(PixelFormat format) override;
    void bind(RenderTarget* target) override;
    void unbind(RenderTarget* target) override;

    /** Copies the lower-left region of the current read framebuffer into the texture
        surface behind the target ("TARGET"); targets without one (windows, frame
        buffer objects) are left alone. */
    static void copyFramebufferToTarget(RenderTarget* target);
};

}

#endif
