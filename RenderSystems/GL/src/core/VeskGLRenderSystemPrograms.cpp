#include "core/VeskGLRenderSystem.h"

// Binding and unbinding of GPU programs and their parameters; the draw path and the
// context switches reach bound programs through GLGpuProgram.

#include "core/VeskGLCompilerHints.h"
#include "programs/VeskGLGpuProgram.h"


namespace Vesk {

namespace {

/** Makes `params` the stage's active set, then sends it. The set it replaces is released
    only after the upload, so that nothing has to be kept in registers across a release
    before the call. */
inline void sendToProgram(GLGpuProgram* bound, GpuProgramParametersSharedPtr& active,
                          const GpuProgramParametersSharedPtr& params, uint16 mask)
{
    GpuProgramParametersSharedPtr previous;
    if (active.get() != params.get())
    {
        previous = params;
        active.swap(previous);
    }
    bound->bindProgramParameters(params, mask);
}

}

GLGpuProgram* GLRenderSystem::_getBoundProgram(GpuProgramType gptype) const
{
    switch (gptype)
    {
    case GPT_VERTEX_PROGRAM: return mCurrentVertexProgram;
    case GPT_FRAGMENT_PROGRAM: return mCurrentFragmentProgram;
    case GPT_GEOMETRY_PROGRAM: return mCurrentGeometryProgram;
    }
    return 0;
}

const GLRenderSystem::ProgramStage GLRenderSystem::msProgramStages[3] = {
    {&GLRenderSystem::mCurrentVertexProgram, &GLRenderSystem::mActiveVertexGpuProgramParameters},
    {&GLRenderSystem::mCurrentFragmentProgram, &GLRenderSystem::mActiveFragmentGpuProgramParameters},
    {&GLRenderSystem::mCurrentGeometryProgram, &GLRenderSystem::mActiveGeometryGpuProgramParameters}};
static_assert(GPT_VERTEX_PROGRAM == 0 && GPT_FRAGMENT_PROGRAM == 1 && GPT_GEOMETRY_PROGRAM == 2,
              "msProgramStages is indexed by program type");

void GLRenderSystem::bindGpuProgram(GpuProgram* prg)
{
    if (!prg)
        return;
    GLGpuProgram* glprg = static_cast<GLGpuProgram*>(prg);
    // The host's flag is noted before the program binds, so that the program's bind is
    // the last thing this does: every draw may bind two programs.
    GLGpuProgram** slot;
    switch (glprg->getType())
    {
    case GPT_VERTEX_PROGRAM:
        slot = &mCurrentVertexProgram;
        noteProgramBound(GPT_VERTEX_PROGRAM, true);
        break;
    case GPT_FRAGMENT_PROGRAM:
        slot = &mCurrentFragmentProgram;
        noteProgramBound(GPT_FRAGMENT_PROGRAM, true);
        break;
    case GPT_GEOMETRY_PROGRAM:
        slot = &mCurrentGeometryProgram;
        noteProgramBound(GPT_GEOMETRY_PROGRAM, true);
        break;
    default:
        glprg->bindProgram();
        return;
    }
    GLGpuProgram* previous = *slot;
    if (previous == glprg)
    {
        // Bound again even when it is the bound one.
        glprg->bindProgram();
        return;
    }
    *slot = glprg;
    glprg->bindProgramReplacing(previous);
}

void GLRenderSystem::unbindGpuProgram(GpuProgramType gptype)
{
    GLGpuProgram** slot = 0;
    switch (gptype)
    {
    case GPT_VERTEX_PROGRAM: slot = &mCurrentVertexProgram; break;
    case GPT_FRAGMENT_PROGRAM: slot = &mCurrentFragmentProgram; break;
    case GPT_GEOMETRY_PROGRAM: slot = &mCurrentGeometryProgram; break;
    }
    if (slot && *slot)
    {
        activeParametersSlot(gptype).reset();
        (*slot)->unbindProgram();
        *slot = 0;
    }
    RenderSystem::unbindGpuProgram(gptype);
}

void GLRenderSystem::bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                              uint16 mask)
{
    if (static_cast<unsigned>(gptype) > 2)
        return;
    const ProgramStage& stage = msProgramStages[gptype];
    GLGpuProgram* bound = this->*stage.program;
    // With no program of the stage bound there is nothing to send them to.
    if (!bound || !params)
        return;
    if ((mask & GPV_GLOBAL) && params->_hasSharedParameters())
    {
        bindGpuProgramParametersWithShared(bound, gptype, params, mask);
        return;
    }
    sendToProgram(bound, this->*stage.active, params, mask);
}

VESK_GL_RARE void GLRenderSystem::bindGpuProgramParametersWithShared(GLGpuProgram* bound, GpuProgramType gptype,
                                                                    const GpuProgramParametersSharedPtr& params,
                                                                    uint16 mask)
{
    params->_copySharedParams();
    sendToProgram(bound, this->*msProgramStages[gptype].active, params, mask);
}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType gptype)
{
    GLGpuProgram* bound = _getBoundProgram(gptype);
    const GpuProgramParametersSharedPtr& active = activeParametersSlot(gptype);
    if (bound && active)
        bound->bindProgramPassIterationParameters(active);
}

}
