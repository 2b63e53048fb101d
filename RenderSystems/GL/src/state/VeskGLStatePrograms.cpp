#include "state/VeskGLStateCache.h"

// The program domain of the state record: ARB assembly targets (enable and bound name),
// the GLSL program object in use, the ATI fragment shader's enable and binding, and the
// enables of nvparse's register combiners and texture shaders. Each is per context, like
// the rest of the record, so a context switch selects them with it and forgetting the
// record forgets them too.

#include "VeskStringConverter.h"

namespace Vesk {

namespace {

const GLenum kArbTargets[GLStateCache::ARB_TARGET_COUNT] = {GL_VERTEX_PROGRAM_ARB, GL_FRAGMENT_PROGRAM_ARB,
                                                             GL_GEOMETRY_PROGRAM_NV};
const char* const kArbTargetNames[GLStateCache::ARB_TARGET_COUNT] = {"vertex program", "fragment program",
                                                                      "geometry program"};
const GLenum kNVCombinerCaps[3] = {GL_TEXTURE_SHADER_NV, GL_REGISTER_COMBINERS_NV, GL_PER_STAGE_CONSTANTS_NV};

bool hasArbTarget(GLStateCache::ArbTarget t)
{
    switch (t)
    {
    case GLStateCache::ARB_VERTEX: return GLEW_ARB_vertex_program != 0;
    case GLStateCache::ARB_FRAGMENT: return GLEW_ARB_fragment_program != 0;
    case GLStateCache::ARB_GEOMETRY: return GLEW_NV_gpu_program4 != 0;
    default: return false;
    }
}

bool hasGLSL() { return (GLEW_ARB_shader_objects || GLEW_VERSION_2_0) && glUseProgramObjectARB; }
bool hasATIFragmentShader() { return GLEW_ATI_fragment_shader != 0; }
// An nvparse program needs both halves; the record follows their enables only together.
bool hasNVCombiners() { return GLEW_NV_register_combiners2 && GLEW_NV_texture_shader; }

}

void GLStateCache::setArbTargetEnabled(ArbTarget t, bool on)
{
    const GLenum target = kArbTargets[t];
    update(programs().arb[t].enabled, on, [&] {
        if (on)
            glEnable(target);
        else
            glDisable(target);
    }, [&] { checkArbTarget(t); });
}

void GLStateCache::sendUseArbProgram(ArbTarget t, GLenum target, GLuint name)
{
    // The enable is the bind's own step: one read-back of the target checks both.
    sendIfChanged(programs().arb[t].enabled, true, [&] { glEnable(target); });
    update(programs().arb[t].bound, name, [&] { glBindProgramARB(target, name); }, [&] { checkArbTarget(t); });
}

void GLStateCache::bindArbProgram(ArbTarget t, GLenum target, GLuint name)
{
    update(programs().arb[t].bound, name, [&] { glBindProgramARB(target, name); }, [&] { checkArbTarget(t); });
}

void GLStateCache::releaseArbTarget(ArbTarget t, GLenum target)
{
    sendIfChanged(programs().arb[t].bound, GLuint(0), [&] { glBindProgramARB(target, 0); });
    setArbTargetEnabled(t, false);
}

void GLStateCache::arbProgramDeleted(GLuint name)
{
    // GL binds 0 in place of a deleted program in the context that deletes it; what other
    // contexts hold of the name is not known any more.
    forEachRecord([name](GLStateRecord& r, bool current) {
        for (GLArbTargetState& s : r.programs.arb)
            if (s.bound.known && s.bound.value == name)
            {
                if (current)
                    s.bound.value = 0;
                else
                    s.forgetBound();
            }
    });
}

void GLStateCache::sendUseGLSLProgram(GLhandleARB handle)
{
    update(programs().glsl, handle, [&] { glUseProgramObjectARB(handle); }, [&] { checkGLSLProgram(); });
}

void GLStateCache::glslProgramDeleting(GLhandleARB handle)
{
    if (programs().glsl.known && programs().glsl.value == handle)
        useGLSLProgram(0);
    // Other contexts may still use it until they switch; its name may come back for
    // another program, so their records forget it.
    forEachRecord([handle](GLStateRecord& r, bool current) {
        if (!current && r.programs.glsl.known && r.programs.glsl.value == handle)
            r.programs.forgetGLSL();
    });
}

void GLStateCache::setATIFragmentShaderEnabled(bool on)
{
    // Requires GL_ATI_fragment_shader.
    update(programs().atiEnabled, on, [&] {
        if (on)
            glEnable(GL_FRAGMENT_SHADER_ATI);
        else
            glDisable(GL_FRAGMENT_SHADER_ATI);
    }, [&] { checkATIFragmentShader(); });
}

void GLStateCache::bindATIFragmentShader(GLuint name)
{
    // GL_ATI_fragment_shader has no query of the bound shader: nothing to read back.
    sendIfChanged(programs().atiBound, name, [&] { glBindFragmentShaderATI(name); });
}

void GLStateCache::atiFragmentShaderDeleted(GLuint name)
{
    forEachRecord([name](GLStateRecord& r, bool) {
        if (r.programs.atiBound.known && r.programs.atiBound.value == name)
            r.programs.atiBound.known = false;
    });
}

void GLStateCache::setNVCombinersEnabled(bool on)
{
    // Requires GL_NV_register_combiners2 and GL_NV_texture_shader.
    update(programs().nvCombiners, on, [&] {
        for (GLenum cap : kNVCombinerCaps)
        {
            if (on)
                glEnable(cap);
            else
                glDisable(cap);
        }
    }, [&] { checkNVCombiners(); });
}

void GLStateCache::checkArbTarget(ArbTarget t)
{
    if (!hasArbTarget(t))
        return;
    const GLArbTargetState& s = programs().arb[t];
    if (s.enabled.known)
        checkEnabled(kArbTargets[t], s.enabled.value, String("ARB ") + kArbTargetNames[t] + " target");
    if (s.bound.known)
    {
        GLint bound = 0;
        glGetProgramivARB(kArbTargets[t], GL_PROGRAM_BINDING_ARB, &bound);
        if (static_cast<GLuint>(bound) != s.bound.value)
            fail(String("ARB ") + kArbTargetNames[t] + " binding", StringConverter::toString(s.bound.value),
                 StringConverter::toString(bound));
    }
}

void GLStateCache::checkGLSLProgram()
{
    const GLCached<GLhandleARB>& c = programs().glsl;
    if (!c.known || !hasGLSL())
        return;
    GLint current = 0;
    if (GLEW_VERSION_2_0)
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    else
        current = static_cast<GLint>(glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
    if (static_cast<GLhandleARB>(current) != c.value)
        fail("GLSL program in use", StringConverter::toString(static_cast<size_t>(c.value)),
             StringConverter::toString(current));
}

void GLStateCache::checkATIFragmentShader()
{
    // GL_ATI_fragment_shader has no query of the bound shader: only the enable is read back.
    const GLCached<bool>& c = programs().atiEnabled;
    if (c.known && hasATIFragmentShader())
        checkEnabled(GL_FRAGMENT_SHADER_ATI, c.value, "ATI fragment shader");
}

void GLStateCache::checkNVCombiners()
{
    const GLCached<bool>& c = programs().nvCombiners;
    if (!c.known || !hasNVCombiners())
        return;
    for (GLenum cap : kNVCombinerCaps)
    {
        const bool on = glIsEnabled(cap) == GL_TRUE;
        // A driver only described as having the extensions (the tests' driver seam) does
        // not know the enables: there is nothing to read back.
        if (glGetError() == GL_INVALID_ENUM)
            return;
        if (on != c.value)
            fail("nvparse combiners and texture shaders", c.value ? "enabled" : "disabled",
                 on ? "enabled" : "disabled");
    }
}

void GLStateCache::checkProgramState()
{
    for (int i = 0; i < ARB_TARGET_COUNT; ++i)
        checkArbTarget(static_cast<ArbTarget>(i));
    checkGLSLProgram();
    checkATIFragmentShader();
    checkNVCombiners();
}

GLStateCache::NoProgramsScope::NoProgramsScope(GLStateCache& cache) : mCache(cache), mSaved(cache.programs())
{
    for (int i = 0; i < ARB_TARGET_COUNT; ++i)
        if (hasArbTarget(static_cast<ArbTarget>(i)))
            mCache.setArbTargetEnabled(static_cast<ArbTarget>(i), false);
    if (hasGLSL())
        mCache.useGLSLProgram(0);
    if (hasATIFragmentShader())
        mCache.setATIFragmentShaderEnabled(false);
    if (hasNVCombiners())
        mCache.setNVCombinersEnabled(false);
    if (mCache.mCheck)
        mCache.checkProgramState();
}

GLStateCache::NoProgramsScope::~NoProgramsScope()
{
    // Put back what was known; what was not known stays unknown, as GL's own state
    // (restored by the caller's attribute stack, or left off) is then not the record's.
    GLProgramState& now = mCache.programs();
    for (int i = 0; i < ARB_TARGET_COUNT; ++i)
    {
        const ArbTarget t = static_cast<ArbTarget>(i);
        if (!hasArbTarget(t))
            continue;
        if (mSaved.arb[i].enabled.known)
            mCache.setArbTargetEnabled(t, mSaved.arb[i].enabled.value);
        else
            now.arb[i].enabled.known = false;
    }
    if (hasGLSL())
    {
        if (mSaved.glsl.known)
            mCache.useGLSLProgram(mSaved.glsl.value);
        else
            now.forgetGLSL();
    }
    if (hasATIFragmentShader())
    {
        if (mSaved.atiEnabled.known)
            mCache.setATIFragmentShaderEnabled(mSaved.atiEnabled.value);
        else
            now.atiEnabled.known = false;
    }
    if (hasNVCombiners())
    {
        if (mSaved.nvCombiners.known)
            mCache.setNVCombinersEnabled(mSaved.nvCombiners.value);
        else
            now.nvCombiners.known = false;
    }
}

}
