/*
 * Draws into textures through GL_EXT_framebuffer_object and manages what that needs. On
 * construction the manager probes the driver, trying each pixel format with the depth and stencil
 * formats and keeping the combinations that work; getBestDepthStencil() later picks from that
 * record. Render textures and multiple render targets are created here, and bind() reaches their
 * frame buffer objects through the "FBO" attribute. Depth and stencil render buffers are shared
 * between users by format, size and sample count, with a reference count deciding when each is
 * deleted.
 */
#include "rtt/VeskGLFBORenderTexture.h"

#include "core/VeskGLErrors.h"
#include "rtt/VeskGLFBOMultiRenderTarget.h"
#include "textures/VeskGLHardwarePixelBuffer.h"
#include "textures/VeskGLPixelFormat.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"

#include <tuple>

namespace Vesk {

// ---------------------------------------------------------------------------
// GLFBORenderTexture

GLFBORenderTexture::GLFBORenderTexture(GLFBOManager* manager, const String& name, const GLSurfaceDesc& target,
                                       bool writeGamma, unsigned int fsaa)
    : GLRenderTexture(name, target, writeGamma, fsaa), mFB(manager, fsaa)
{
    // Raises when the surface cannot be completed; the frame buffer object then cleans up after itself.
    mFB.bindSurface(0, target);
    // The size is known to the frame buffer object only once a surface is bound, so these lines
    // must follow bindSurface().
    mWidth = static_cast<unsigned int>(mFB.getWidth());
    mHeight = static_cast<unsigned int>(mFB.getHeight());
}

// The caller must pass a pointer to the type that matches the name: a GLFrameBufferObject* for
// "FBO", a GLuint for the two ids. An unknown name leaves the data untouched, which is why callers
// set their variable to null first.
void GLFBORenderTexture::getCustomAttribute(const String& name, void* data)
{
    if (name == "FBO")
        *static_cast<GLFrameBufferObject**>(data) = &mFB;
    else if (name == "GL_FBOID")
        *static_cast<GLuint*>(data) = mFB.getGLFBOID();
    else if (name == "GL_MULTISAMPLEFBOID")
        *static_cast<GLuint*>(data) = mFB.getGLMultisampleFBOID();
}

void GLFBORenderTexture::swapBuffers(bool) { mFB.swapBuffers(); }

// ---------------------------------------------------------------------------
// GLFBOManager

const GLenum GLFBOManager::depthFormats[kDepthFormatCount] = {0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24,
                                                              GL_DEPTH_COMPONENT32, GL_DEPTH24_STENCIL8_EXT};
// Runs parallel to depthFormats: Mode::depth indexes both, and entry 0 means no depth buffer. The
// packed format counts its 24 depth bits here.
const size_t GLFBOManager::depthBits[kDepthFormatCount] = {0, 16, 24, 32, 24};
const GLenum GLFBOManager::stencilFormats[kStencilFormatCount] = {0, GL_STENCIL_INDEX1_EXT, GL_STENCIL_INDEX4_EXT,
                                                                  GL_STENCIL_INDEX8_EXT, GL_STENCIL_INDEX16_EXT};
// Runs parallel to stencilFormats in the same way, indexed by Mode::stencil, with 0 for no stencil
// buffer.
const size_t GLFBOManager::stencilBits[kStencilFormatCount] = {0, 1, 4, 8, 16};

// Orders the keys of the render buffer map. All four fields take part, so buffers that differ just
// in sample count are kept apart and never shared.
bool GLFBOManager::RBFormat::operator<(const RBFormat& other) const
{
    return std::tie(format, width, height, samples) <
           std::tie(other.format, other.width, other.height, other.samples);
}

GLFBOManager::GLFBOManager(bool atiMode) : mTempFBO(0), mATIMode(atiMode)
{
    // Requires GL_EXT_framebuffer_object and a current context.
    for (FormatProperties& p : mProps)
        p.valid = false;
    // Reads mATIMode, which the initializer list has already set.
    detectFBOFormats();
    glGenFramebuffersEXT(1, &mTempFBO);
}

// Makes GL calls, so the context must still be current. Render buffers should all have been
// released by now; those that were not are logged and deleted.
GLFBOManager::~GLFBOManager()
{
    if (!mRenderBufferMap.empty())
    {
        LogManager::getSingleton().logMessage(
            "GL: Warning! GLFBOManager destructor called, but not all renderbuffers were released.");
        // Their holders can no longer give them back; the manager made them, so it deletes them.
        for (auto& kv : mRenderBufferMap)
            delete kv.second.buffer;
        mRenderBufferMap.clear();
    }
    glDeleteFramebuffersEXT(1, &mTempFBO);
}

GLRenderTexture* GLFBOManager::createRenderTexture(const String& name, const GLSurfaceDesc& target,
                                                   bool writeGamma, unsigned int fsaa)
{
    return new GLFBORenderTexture(this, name, target, writeGamma, fsaa);
}

MultiRenderTarget* GLFBOManager::createMultiRenderTarget(const String& name)
{
    return new GLFBOMultiRenderTarget(this, name);
}

// Out-of-range formats get a shared entry that is invalid and has no modes, so callers need no
// check of their own.
const GLFBOManager::FormatProperties& GLFBOManager::getFormatProperties(PixelFormat format) const
{
    static const FormatProperties none = {false, {}};
    const size_t index = static_cast<size_t>(format);
    return index < PF_COUNT ? mProps[index] : none;
}

bool GLFBOManager::checkFormat(PixelFormat format) { return getFormatProperties(format).valid; }

// Targets that do not answer to "FBO" leave the pointer null and get framebuffer 0, the window's.
// The target itself must not be null.
void GLFBOManager::bind(RenderTarget* target)
{
    GLFrameBufferObject* fbo = 0;
    target->getCustomAttribute("FBO", &fbo);
    if (fbo)
        fbo->bind();
    else
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void GLFBOManager::unbind(RenderTarget*)
{
    // What is drawn is in the texture already; multisampled drawing is resolved on swap.
}

// ---------------------------------------------------------------------------
// The probe

bool GLFBOManager::_tryFormat(GLuint depthRB, GLuint stencilRB)
{
    // Works on whichever framebuffer is bound, so the caller must have set up its colour part
    // already. A 0 for either buffer means trying without it.
    bool failed = false;
    if (depthRB)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthRB);
    if (stencilRB)
    {
        // Clears older errors, so that the next check reports on the stencil attachment alone. A
        // driver may refuse the attachment with an error while the status still reads complete.
        discardGLErrors();
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, stencilRB);
        failed = discardGLErrors();
    }
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    // Both points are detached after the status is read, so that the next combination does not
    // inherit buffers from this one.
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    return status == GL_FRAMEBUFFER_COMPLETE_EXT && !failed;
}

bool GLFBOManager::_tryPackedFormat(GLuint packedRB)
{
    // Attaches one buffer to both the depth and the stencil point. Each attachment is checked for
    // errors separately, and both must succeed along with the completeness status.
    discardGLErrors();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, packedRB);
    const bool depthOk = !discardGLErrors();
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, packedRB);
    const bool stencilOk = !discardGLErrors();
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    return status == GL_FRAMEBUFFER_COMPLETE_EXT && depthOk && stencilOk;
}

namespace {

/** The probe's depth and stencil render buffers, 16 x 16, made once for every format: the
    answer is the same as with buffers made per try, at a fraction of the cost. A storage the
    driver refuses with an error leaves its buffer out (0). */
struct ProbeBuffers
{
    // Indexed like GLFBOManager::depthFormats. Entry 0 stays 0 and so means no attachment, while a
    // 0 at a higher index marks a refused format that the probe must skip.
    GLuint depth[GLFBOManager::kDepthFormatCount] = {};
    GLuint stencil[GLFBOManager::kStencilFormatCount] = {};

    ProbeBuffers()
    {
        make(depth, GLFBOManager::depthFormats, GLFBOManager::kDepthFormatCount);
        make(stencil, GLFBOManager::stencilFormats, GLFBOManager::kStencilFormatCount);
    }
    ~ProbeBuffers()
    {
        for (GLuint rb : depth)
            if (rb)
                glDeleteRenderbuffersEXT(1, &rb);
        for (GLuint rb : stencil)
            if (rb)
                glDeleteRenderbuffersEXT(1, &rb);
    }
    static void make(GLuint* names, const GLenum* formats, size_t count)
    {
        // Starts at 1 because index 0 stands for no format and needs no buffer.
        for (size_t i = 1; i < count; ++i)
        {
            glGenRenderbuffersEXT(1, &names[i]);
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, names[i]);
            // Some drivers refuse stencil-only (or packed) storage outright, with an error rather than a status.
            discardGLErrors();
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, formats[i], 16, 16);
            if (discardGLErrors())
            {
                glDeleteRenderbuffersEXT(1, &names[i]);
                names[i] = 0;
            }
        }
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    }
};

}

// Fills mProps by trial: for each pixel format it builds a small framebuffer and tests the depth
// and stencil choices on it. It changes the draw and read buffers and the texture and render
// buffer bindings, so these are saved first and put back at the end. Framebuffer 0 is bound when
// it returns.
void GLFBOManager::detectFBOFormats()
{
    LogManager& log = LogManager::getSingleton();
    GLint oldDrawBuffer = 0, oldReadBuffer = 0, oldTexture = 0, oldRenderbuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &oldDrawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &oldRenderbuffer);
    // Must come after the old render buffer binding is read, because creating these buffers ends
    // with that binding set to 0.
    const ProbeBuffers buffers;

    for (size_t x = 0; x < PF_COUNT; ++x)
    {
        const PixelFormat format = static_cast<PixelFormat>(x);
        FormatProperties& props = mProps[x];
        props.valid = false;
        props.modes.clear();

        const GLenum internalFormat = GLPixelUtil::getGLInternalFormat(format, false, GLPixelUtil::driverHasRGB565());
        // Index 0 passes without an internal format and becomes the case with no colour buffer
        // below. Any other format without one, and every compressed format, stays invalid.
        if ((x != 0 && internalFormat == 0) || PixelUtil::isCompressed(format))
            continue;
        int bits[4];
        PixelUtil::getBitDepths(format, bits);

        GLuint fb = 0, tex = 0;
        if (internalFormat == 0)
        {
            // No colour buffer at all: depth or stencil alone.
            glGenFramebuffersEXT(1, &fb);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
            // With no colour attachment, the default draw and read buffers would name a missing
            // image and make the framebuffer incomplete.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
            glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        }
        else
        {
            // In this mode a colour format lacking red, green or blue bits is not tried and stays
            // invalid. The test precedes the creation of any GL object, so there is nothing to
            // free.
            if (mATIMode && (!bits[0] || !bits[1] || !bits[2]))
                continue;
            glGenFramebuffersEXT(1, &fb);
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            // Requires GL 1.2: one level makes the texture complete.
            if (GLEW_VERSION_1_2)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            // The default minifying filter expects mipmaps, and this texture has just one level.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Only storage is allocated, with no pixels uploaded, so the RGBA byte layout given
            // here need not match the format under test.
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 16, 16, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, 0);
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, tex, 0);
            // The colour texture has to be complete by itself before depth and stencil are tried;
            // otherwise the format is dropped and its objects are freed here, since continue skips
            // the cleanup at the end of the loop.
            if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
            {
                glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
                glDeleteFramebuffersEXT(1, &fb);
                glFinish();
                glDeleteTextures(1, &tex);
                continue;
            }
        }

        // Index 0 arrives without a completeness test, so it is always marked valid; what it can
        // really be used with is recorded in modes alone.
        props.valid = true;
        String line = "FBO " + PixelUtil::getFormatName(format) + " depth/stencil support: ";
        for (size_t d = 0; d < kDepthFormatCount; ++d)
        {
            // A format whose storage was refused cannot complete anything.
            if (d != 0 && !buffers.depth[d])
                continue;
            // The packed buffer already supplies stencil, so it is not combined with the separate
            // stencil formats. It is stored with stencil index 0, and chooseBestDepthStencil() has
            // to recognise it by its depth index.
            if (d == kPackedDepthIndex)
            {
                if (_tryPackedFormat(buffers.depth[d]))
                {
                    line += "Packed-D" + StringConverter::toString(depthBits[d]) + "S8 ";
                    props.modes.push_back(Mode{d, 0});
                }
                continue;
            }
            // Index 0 tries the depth buffer without stencil. Each working pair is kept as table
            // indices, not as GL enums.
            for (size_t s = 0; s < kStencilFormatCount; ++s)
            {
                if (s != 0 && !buffers.stencil[s])
                    continue;
                if (_tryFormat(buffers.depth[d], buffers.stencil[s]))
                {
                    line += "D" + StringConverter::toString(depthBits[d]) + "S" +
                            StringConverter::toString(stencilBits[s]) + " ";
                    props.modes.push_back(Mode{d, s});
                }
            }
        }
        log.logMessage(line);

        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteFramebuffersEXT(1, &fb);
        glFinish();
        if (tex)
            glDeleteTextures(1, &tex);
    }

    // Back to the window's buffers and bindings; what the refused formats raised is no one's error.
    glDrawBuffer(static_cast<GLenum>(oldDrawBuffer));
    // Framebuffer 0 is bound by now on every path through the loop, so the draw and read buffers
    // are restored on it and not on a probe framebuffer.
    glReadBuffer(static_cast<GLenum>(oldReadBuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(oldRenderbuffer));
    discardGLErrors();

    String valid = "[GL] : Valid FBO targets ";
    for (size_t x = 0; x < PF_COUNT; ++x)
        if (mProps[x].valid)
            valid += PixelUtil::getFormatName(static_cast<PixelFormat>(x)) + " ";
    log.logMessage(valid);
}

// ---------------------------------------------------------------------------
// Depth and stencil

void GLFBOManager::chooseBestDepthStencil(const std::vector<Mode>& modes, GLenum* depthFormat,
                                          GLenum* stencilFormat)
{
    *depthFormat = 0;
    *stencilFormat = 0;
    // Lower than any real score, so even the mode with neither depth nor stencil, which scores 0,
    // can be chosen when nothing better exists.
    int bestScore = -1;
    const Mode* best = 0;
    for (const Mode& mode : modes)
    {
        // Guards the table lookups below against indices outside the tables.
        if (mode.depth >= kDepthFormatCount || mode.stencil >= kStencilFormatCount)
            continue;
        const int db = static_cast<int>(depthBits[mode.depth]), sb = static_cast<int>(stencilBits[mode.stencil]);
        // Worked scores: packed gives 3000 - 1000 + 500 + 5000 + 24 = 7524, D24S8 gives 3000 + 500
        // + 24 + 8 = 3532, D32S8 gives 3040, D24 without stencil gives 2524, and S8 without depth
        // gives 1008. The bit counts merely break ties within a group.
        int score;
        if (mode.depth == 0)
            score = (mode.stencil ? 1000 : 0) + sb;
        else
        {
            // Packed first, then 24-bit depth, then any depth; stencil above none.
            score = 3000 - (mode.stencil == 0 ? 1000 : 0) + (db == 24 ? 500 : 0) +
                    (mode.depth == kPackedDepthIndex ? 5000 : 0) + db + sb;
        }
        // Strictly greater, so of two equal scores the earlier mode wins.
        if (score > bestScore)
        {
            bestScore = score;
            best = &mode;
        }
    }
    // With no usable mode both outputs keep the 0 set at the top. A packed choice returns the
    // packed format as depth and 0 as stencil.
    if (!best)
        return;
    *depthFormat = depthFormats[best->depth];
    *stencilFormat = stencilFormats[best->stencil];
}

void GLFBOManager::getBestDepthStencil(PixelFormat format, GLenum* depthFormat, GLenum* stencilFormat) const
{
    chooseBestDepthStencil(getFormatProperties(format).modes, depthFormat, stencilFormat);
}

// Hands out a shared render buffer: a match on all four values adds a reference, otherwise a new
// buffer starts with a count of 1. Each request must be paired with one releaseRenderBuffer().
// Format 0 means no buffer is wanted and creates nothing.
GLSurfaceDesc GLFBOManager::requestRenderBuffer(GLenum format, size_t width, size_t height, uint32 samples)
{
    if (format == 0)
        return GLSurfaceDesc();
    const RBFormat key{format, width, height, samples};
    auto it = mRenderBufferMap.find(key);
    if (it != mRenderBufferMap.end())
    {
        ++it->second.refCount;
        return GLSurfaceDesc(it->second.buffer, 0, samples);
    }
    GLRenderBuffer* buffer = new GLRenderBuffer(format, width, height, static_cast<GLsizei>(samples));
    mRenderBufferMap.insert(std::make_pair(key, RBRef{buffer, 1}));
    return GLSurfaceDesc(buffer, 0, samples);
}

void GLFBOManager::requestRenderBuffer(const GLSurfaceDesc& surface)
{
    if (!surface.pixelBuffer)
        return;
    // The key is rebuilt from the buffer itself, so it finds the entry only if the buffer reports
    // the format and size it was requested with. A surface that is not in the map gains no
    // reference.
    const RBFormat key{surface.pixelBuffer->getGLInternalFormat(), surface.pixelBuffer->getWidth(),
                       surface.pixelBuffer->getHeight(), surface.sampleCount};
    auto it = mRenderBufferMap.find(key);
    if (it != mRenderBufferMap.end())
        ++it->second.refCount;
}

// Drops one reference and deletes the buffer with the last one. The buffer is read to build the
// key, so it must still be alive when this is called. Surfaces that are not in the map are
// ignored.
void GLFBOManager::releaseRenderBuffer(const GLSurfaceDesc& surface)
{
    if (!surface.pixelBuffer)
        return;
    const RBFormat key{surface.pixelBuffer->getGLInternalFormat(), surface.pixelBuffer->getWidth(),
                       surface.pixelBuffer->getHeight(), surface.sampleCount};
    auto it = mRenderBufferMap.find(key);
    if (it == mRenderBufferMap.end())
        return;
    if (--it->second.refCount == 0)
    {
        delete it->second.buffer;
        mRenderBufferMap.erase(it);
    }
}

// Looks up without inserting, so asking about a buffer that does not exist returns 0 and leaves
// the map unchanged.
size_t GLFBOManager::getRenderBufferRefCount(GLenum format, size_t width, size_t height, uint32 samples) const
{
    auto it = mRenderBufferMap.find(RBFormat{format, width, height, samples});
    return it == mRenderBufferMap.end() ? 0 : it->second.refCount;
}

}
