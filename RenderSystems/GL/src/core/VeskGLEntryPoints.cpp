#include "core/VeskGLEntryPoints.h"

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

// GL 2.0 splits the ARB calls that take any object into shader and program variants.
GLboolean isProgramObject(GLhandleARB obj) { return __glewIsProgram && __glewIsProgram(obj); }

void GLAPIENTRY coreGetObjectParameteriv(GLhandleARB obj, GLenum pname, GLint* params)
{
    if (isProgramObject(obj))
        __glewGetProgramiv(obj, pname, params);
    else
        __glewGetShaderiv(obj, pname, params);
}

void GLAPIENTRY coreGetInfoLog(GLhandleARB obj, GLsizei maxLength, GLsizei* length, GLcharARB* infoLog)
{
    if (isProgramObject(obj))
        __glewGetProgramInfoLog(obj, maxLength, length, infoLog);
    else
        __glewGetShaderInfoLog(obj, maxLength, length, infoLog);
}

void GLAPIENTRY coreDeleteObject(GLhandleARB obj)
{
    if (isProgramObject(obj))
        __glewDeleteProgram(obj);
    else
        __glewDeleteShader(obj);
}

}

void useCoreShaderObjectEntryPoints()
{
    // Requires GL 2.0: the shader-object calls of GL_ARB_shader_objects / GL_ARB_vertex_shader under core names.
    if (!__glewCreateShader || !__glewGetProgramiv || !__glewGetShaderiv)
        return;
    redirect(__glewCreateShaderObjectARB, __glewCreateShader);
    redirect(__glewCreateProgramObjectARB, __glewCreateProgram);
    redirect(__glewShaderSourceARB, __glewShaderSource);
    redirect(__glewCompileShaderARB, __glewCompileShader);
    redirect(__glewAttachObjectARB, __glewAttachShader);
    redirect(__glewDetachObjectARB, __glewDetachShader);
    redirect(__glewLinkProgramARB, __glewLinkProgram);
    redirect(__glewUseProgramObjectARB, __glewUseProgram);
    redirect(__glewBindAttribLocationARB, __glewBindAttribLocation);
    redirect(__glewGetAttribLocationARB, __glewGetAttribLocation);
    redirect(__glewGetActiveUniformARB, __glewGetActiveUniform);
    redirect(__glewGetUniformLocationARB, __glewGetUniformLocation);
    redirect(__glewUniform1fvARB, __glewUniform1fv);
    redirect(__glewUniform2fvARB, __glewUniform2fv);
    redirect(__glewUniform3fvARB, __glewUniform3fv);
    redirect(__glewUniform4fvARB, __glewUniform4fv);
    redirect(__glewUniform1ivARB, __glewUniform1iv);
    redirect(__glewUniform2ivARB, __glewUniform2iv);
    redirect(__glewUniform3ivARB, __glewUniform3iv);
    redirect(__glewUniform4ivARB, __glewUniform4iv);
    redirect(__glewUniformMatrix2fvARB, __glewUniformMatrix2fv);
    redirect(__glewUniformMatrix3fvARB, __glewUniformMatrix3fv);
    redirect(__glewUniformMatrix4fvARB, __glewUniformMatrix4fv);
    __glewGetObjectParameterivARB = coreGetObjectParameteriv;
    __glewGetInfoLogARB = coreGetInfoLog;
    __glewDeleteObjectARB = coreDeleteObject;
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

    // GLSL through core GL 2.0 where the driver does not list the ARB shader-object extensions.
    if (caps.isShaderProfileSupported("glsl") && GLEW_VERSION_2_0 && !GLEW_ARB_shader_objects)
        useCoreShaderObjectEntryPoints();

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
