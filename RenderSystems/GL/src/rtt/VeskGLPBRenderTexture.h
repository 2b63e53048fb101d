#ifndef VESK_GL_PB_RENDER_TEXTURE_H
#define VESK_GL_PB_RENDER_TEXTURE_H

#include "rtt/VeskGLRenderTexture.h"

namespace Vesk {

class GLPBRTTManager;

/// A render texture drawn in the PBuffer of its channel type and copied into the texture.
class GLPBRenderTexture : public GLRenderTexture
{
public:
    GLPBRenderTexture(GLPBRTTManager* manager, const String& name, const GLSurfaceDesc& target,
                      bool writeGamma, unsigned int fsaa);
    ~GLPBRenderTexture() override;

    /// "TARGET": the surface and slice; "GLCONTEXT": the context to draw it in.
    void getCustomAttribute(const String& name, void* data) override;
    PixelComponentType getPBufferFormat() const { return mPBufferFormat; }

protected:
    GLPBRTTManager* mManager;
    PixelComponentType mPBufferFormat;
};

/** PBuffers as render targets: one off-screen PBuffer per channel type, shared by the
    render textures of that type and as large as the largest of them; what is drawn
    is copied into the texture when the target is left. Render textures with 8-bit
    channels that fit the main window are drawn in the window instead. */
class GLPBRTTManager : public GLRTTManager
{
public:
    /// One shared PBuffer and the number of render textures counted on it.
    struct PBufferEntry
    {
        GLPBuffer* pbuffer;
        uint32 refCount;
    };

    GLPBRTTManager(GLSupport* support, RenderTarget* mainWindow);
    /// Deletes every PBuffer, whatever its count.
    ~GLPBRTTManager() override;

    GLRenderTexture* createRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma,
                                         unsigned int fsaa) override;
    bool checkFormat(PixelFormat format) override;
    void bind(RenderTarget* target) override;
    void unbind(RenderTarget* target) override;

    /** Counts one more render texture of a channel type on its PBuffer. A missing or
        too small PBuffer is replaced by one covering both the old and the new size;
        the old one stays when that fails, and nothing is counted. */
    void requestPBuffer(PixelComponentType type, size_t width, size_t height);
    /// Counts one render texture less; the last one takes the PBuffer with it.
    void releasePBuffer(PixelComponentType type);
    /// The context a render texture of this type and size is drawn in.
    GLContext* getContextFor(PixelComponentType type, size_t width, size_t height);

    /** A target leaves the render system. When it is the primary window, render textures are
        drawn in their PBuffers from then on: the window's size and context are gone with it. */
    void _notifyTargetDetached(RenderTarget* target);
    /// The primary window while it lives, else null.
    RenderTarget* getMainWindow() const { return mMainWindow; }

    const PBufferEntry& getPBufferEntry(PixelComponentType type) const { return mPBuffers[type]; }
    GLContext* getMainContext() const { return mMainContext; }

protected:
    GLSupport* mSupport;
    RenderTarget* mMainWindow;
    GLContext* mMainContext;
    PBufferEntry mPBuffers[PCT_COUNT];
};

}

#endif
