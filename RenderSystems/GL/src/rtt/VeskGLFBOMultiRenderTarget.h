#ifndef VESK_GL_FBO_MULTI_RENDER_TARGET_H
#define VESK_GL_FBO_MULTI_RENDER_TARGET_H

#include "rtt/VeskGLFrameBufferObject.h"

namespace Vesk {

/** Several frame-buffer-object render textures written by one draw: their colour
    surfaces become the attachments of one frame buffer object of its own. */
class GLFBOMultiRenderTarget : public MultiRenderTarget
{
public:
    GLFBOMultiRenderTarget(GLFBOManager* manager, const String& name);
    ~GLFBOMultiRenderTarget() override;

    /// "FBO": the frame buffer object.
    void getCustomAttribute(const String& name, void* data) override;
    bool requiresTextureFlipping() const override { return true; }

protected:
    void bindSurfaceImpl(size_t attachment, RenderTexture* target) override;
    void unbindSurfaceImpl(size_t attachment) override;

private:
    GLFrameBufferObject mFB;
};

}

#endif
