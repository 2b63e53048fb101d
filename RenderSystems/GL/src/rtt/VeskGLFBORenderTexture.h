#ifndef VESK_GL_FBO_RENDER_TEXTURE_H
#define VESK_GL_FBO_RENDER_TEXTURE_H

#include "rtt/VeskGLFrameBufferObject.h"

#include <map>
#include <vector>

namespace Vesk {

class GLRenderBuffer;

/// A render texture drawn through a frame buffer object of its own.
class GLFBORenderTexture : public GLRenderTexture
{
public:
    GLFBORenderTexture(GLFBOManager* manager, const String& name, const GLSurfaceDesc& target, bool writeGamma,
                       unsigned int fsaa);

    /// "FBO": the frame buffer object; "GL_FBOID", "GL_MULTISAMPLEFBOID": their GL names.
    void getCustomAttribute(const String& name, void* data) override;
    /// Resolves multisampled drawing into the texture.
    void swapBuffers(bool waitForVSync = true) override;

protected:
    GLFrameBufferObject mFB;
};

/** Frame buffer objects as render targets. At construction it finds out which pixel
    formats the driver can draw into and which depth/stencil render buffers complete
    each of them; frame buffer objects of one size, format and sample count share their
    depth, stencil and multisample colour render buffers. */
class GLFBOManager : public GLRTTManager
{
public:
    /// Depth and stencil render-buffer formats tried by the probe, as indices of depthFormats/stencilFormats.
    struct Mode
    {
        size_t depth;
        size_t stencil;
    };
    struct FormatProperties
    {
        /// Colour attachment 0 of a frame buffer object can be of this format.
        bool valid;
        /// The depth/stencil combinations that complete it, in probe order.
        std::vector<Mode> modes;
    };
    /// The key of a shared render buffer.
    struct RBFormat
    {
        GLenum format;
        size_t width;
        size_t height;
        uint32 samples;
        bool operator<(const RBFormat& other) const;
    };
    struct RBRef
    {
        GLRenderBuffer* buffer;
        size_t refCount;
    };

    static constexpr size_t kDepthFormatCount = 5;
    static constexpr size_t kStencilFormatCount = 5;
    /// Index 0 is "none"; GL_DEPTH24_STENCIL8_EXT (index 4) is depth and stencil in one.
    static const GLenum depthFormats[kDepthFormatCount];
    static const size_t depthBits[kDepthFormatCount];
    static const GLenum stencilFormats[kStencilFormatCount];
    static const size_t stencilBits[kStencilFormatCount];
    static constexpr size_t kPackedDepthIndex = 4;

    /// Probes the formats on the current context. `atiMode` skips formats without red, green or blue.
    explicit GLFBOManager(bool atiMode);
    /// Deletes the probe's frame buffer object and every render buffer still held.
    ~GLFBOManager() override;

    GLRenderTexture* createRenderTexture(const String& name, const GLSurfaceDesc& target, bool writeGamma,
                                         unsigned int fsaa) override;
    bool checkFormat(PixelFormat format) override;
    /// Binds the target's frame buffer object, or the window's frame buffer for other targets.
    void bind(RenderTarget* target) override;
    void unbind(RenderTarget* target) override;
    MultiRenderTarget* createMultiRenderTarget(const String& name) override;

    /// The depth and stencil formats of the best combination the probe found for the format (0 for none).
    void getBestDepthStencil(PixelFormat format, GLenum* depthFormat, GLenum* stencilFormat) const;
    /** The best of a list of combinations: packed depth-stencil first, then 24-bit depth with
        stencil, other depths with stencil, depth alone, stencil alone; the earliest among
        equals. An empty list gives neither depth nor stencil. */
    static void chooseBestDepthStencil(const std::vector<Mode>& modes, GLenum* depthFormat, GLenum* stencilFormat);

    /// A counted share of the render buffer of this format, size and sample count; none for format 0.
    GLSurfaceDesc requestRenderBuffer(GLenum format, size_t width, size_t height, uint32 samples);
    /// One more reference to the buffer of a surface the manager handed out.
    void requestRenderBuffer(const GLSurfaceDesc& surface);
    /// One reference less; the last takes the render buffer with it. Unknown surfaces are ignored.
    void releaseRenderBuffer(const GLSurfaceDesc& surface);

    /// The frame buffer object the texture buffers draw through when blitting.
    GLuint getTemporaryFBO() const { return mTempFBO; }
    /// What the probe found for a format; formats outside the table are invalid with no modes.
    const FormatProperties& getFormatProperties(PixelFormat format) const;
    /// The number of references to the shared render buffer of a key (0 when there is none).
    size_t getRenderBufferRefCount(GLenum format, size_t width, size_t height, uint32 samples) const;
    size_t getRenderBufferCount() const { return mRenderBufferMap.size(); }

private:
    void detectFBOFormats();
    /// Whether the bound frame buffer object completes with these depth and stencil render buffers (0 for none).
    bool _tryFormat(GLuint depthRenderBuffer, GLuint stencilRenderBuffer);
    /// Whether it completes with one packed depth-stencil render buffer at both points.
    bool _tryPackedFormat(GLuint packedRenderBuffer);

    FormatProperties mProps[PF_COUNT];
    std::map<RBFormat, RBRef> mRenderBufferMap;
    GLuint mTempFBO;
    bool mATIMode;
};

}

#endif
