#include "VeskGLEntryPoints.h"

namespace Vesk {

namespace {

/// Replaces an entry point with its twin; a missing twin keeps what was there, so
/// capabilities that claim more than the driver has never null a working pointer.
template <typename To, typename From>
void redirect(To& entry, From twin)
{
    if (twin)
        entry = reinterpret_cast<To>(twin);
}

}

void useCoreBufferObjectEntryPoints()
{
    // Requires GL 1.5.
    redirect(__glewBindBufferARB, __glewBindBuffer);
    redirect(__glewBufferDataARB, __glewBufferData);
    redirect(__glewBufferSubDataARB, __glewBufferSubData);
    redirect(__glewDeleteBuffersARB, __glewDeleteBuffers);
    redirect(__glewGenBuffersARB, __glewGenBuffers);
    redirect(__glewGetBufferParameterivARB, __glewGetBufferParameteriv);
    redirect(__glewGetBufferPointervARB, __glewGetBufferPointerv);
    redirect(__glewGetBufferSubDataARB, __glewGetBufferSubData);
    redirect(__glewIsBufferARB, __glewIsBuffer);
    redirect(__glewMapBufferARB, __glewMapBuffer);
    redirect(__glewUnmapBufferARB, __glewUnmapBuffer);
}

void useCoreOcclusionQueryEntryPoints()
{
    // Requires GL 1.5.
    redirect(__glewBeginQueryARB, __glewBeginQuery);
    redirect(__glewDeleteQueriesARB, __glewDeleteQueries);
    redirect(__glewEndQueryARB, __glewEndQuery);
    redirect(__glewGenQueriesARB, __glewGenQueries);
    redirect(__glewGetQueryObjectivARB, __glewGetQueryObjectiv);
    redirect(__glewGetQueryObjectuivARB, __glewGetQueryObjectuiv);
    redirect(__glewGetQueryivARB, __glewGetQueryiv);
    redirect(__glewIsQueryARB, __glewIsQuery);
}

void useCoreFramebufferEntryPoints()
{
    // Requires GL_ARB_framebuffer_object or GL 3.0: the same calls under core names.
    redirect(__glewBindFramebufferEXT, __glewBindFramebuffer);
    redirect(__glewBindRenderbufferEXT, __glewBindRenderbuffer);
    redirect(__glewCheckFramebufferStatusEXT, __glewCheckFramebufferStatus);
    redirect(__glewDeleteFramebuffersEXT, __glewDeleteFramebuffers);
    redirect(__glewDeleteRenderbuffersEXT, __glewDeleteRenderbuffers);
    redirect(__glewFramebufferRenderbufferEXT, __glewFramebufferRenderbuffer);
    redirect(__glewFramebufferTexture1DEXT, __glewFramebufferTexture1D);
    redirect(__glewFramebufferTexture2DEXT, __glewFramebufferTexture2D);
    redirect(__glewFramebufferTexture3DEXT, __glewFramebufferTexture3D);
    redirect(__glewGenFramebuffersEXT, __glewGenFramebuffers);
    redirect(__glewGenRenderbuffersEXT, __glewGenRenderbuffers);
    redirect(__glewGenerateMipmapEXT, __glewGenerateMipmap);
    redirect(__glewGetFramebufferAttachmentParameterivEXT, __glewGetFramebufferAttachmentParameteriv);
    redirect(__glewGetRenderbufferParameterivEXT, __glewGetRenderbufferParameteriv);
    redirect(__glewIsFramebufferEXT, __glewIsFramebuffer);
    redirect(__glewIsRenderbufferEXT, __glewIsRenderbuffer);
    redirect(__glewRenderbufferStorageEXT, __glewRenderbufferStorage);
}

void useCoreFramebufferBlitEntryPoints()
{
    // Requires GL_ARB_framebuffer_object or GL 3.0 (multisampled render buffers and the resolve blit).
    redirect(__glewBlitFramebufferEXT, __glewBlitFramebuffer);
    redirect(__glewRenderbufferStorageMultisampleEXT, __glewRenderbufferStorageMultisample);
}

void useEXTTransformFeedbackEntryPoints()
{
    // Requires GL_EXT_transform_feedback: the GL 3.0 calls under their EXT names.
    redirect(__glewBeginTransformFeedback, __glewBeginTransformFeedbackEXT);
    // Requires GL_EXT_transform_feedback.
    redirect(__glewEndTransformFeedback, __glewEndTransformFeedbackEXT);
    // Requires GL_EXT_transform_feedback.
    redirect(__glewBindBufferBase, __glewBindBufferBaseEXT);
    // Requires GL_EXT_transform_feedback.
    redirect(__glewBindBufferRange, __glewBindBufferRangeEXT);
    // Requires GL_EXT_transform_feedback.
    redirect(__glewTransformFeedbackVaryings, __glewTransformFeedbackVaryingsEXT);
    // Requires GL_EXT_transform_feedback.
    redirect(__glewGetTransformFeedbackVarying, __glewGetTransformFeedbackVaryingEXT);
}

void chooseGLEntryPoints(const RenderSystemCapabilities& caps, int renderToTextureMode)
{
    // Buffer objects in core GL 1.5 without the ARB extension.
    if (caps.hasCapability(CAP_GL1_5_NOVBO))
        useCoreBufferObjectEntryPoints();

    // Occlusion queries in core GL 1.5 without the ARB extension.
    if (caps.hasCapability(CAP_HWOCCLUSION) && caps.hasCapability(CAP_GL1_5_NOHWOCCLUSION))
        useCoreOcclusionQueryEntryPoints();

    // Frame buffer objects of GL_ARB_framebuffer_object / GL 3.0 behind the EXT names the
    // render-to-texture code calls, where the driver lacks the EXT extensions themselves.
    if (caps.hasCapability(CAP_FBO) && !GLEW_EXT_framebuffer_object &&
        (GLEW_ARB_framebuffer_object || GLEW_VERSION_3_0))
        useCoreFramebufferEntryPoints();
    if (!(GLEW_EXT_framebuffer_blit && GLEW_EXT_framebuffer_multisample) &&
        (GLEW_ARB_framebuffer_object || GLEW_VERSION_3_0))
        useCoreFramebufferBlitEntryPoints();

    // Render to vertex buffer calls the GL 3.0 names; a driver with only the EXT extension
    // answers under the EXT ones (NV transform feedback has entry points of its own).
    if (caps.hasCapability(CAP_HWRENDER_TO_VERTEX_BUFFER) && !GLEW_VERSION_3_0 && GLEW_EXT_transform_feedback)
        useEXTTransformFeedbackEntryPoints();

    if (renderToTextureMode == 0 && caps.hasCapability(CAP_FBO))
    {
        // Multiple render targets through GL_ARB_draw_buffers.
        if (caps.hasCapability(CAP_FBO_ARB))
            redirect(__glewDrawBuffers, __glewDrawBuffersARB);
        // Multiple render targets through GL_ATI_draw_buffers.
        else if (caps.hasCapability(CAP_FBO_ATI))
            redirect(__glewDrawBuffers, __glewDrawBuffersATI);
    }
}

}
