#include "core/VeskGLRenderSystem.h"

// Binding and unbinding of GPU programs and their parameters; the draw path and the
// context switches reach bound programs through GLGpuProgram.

#include "core/VeskGLCompilerHints.h"
#include "programs/VeskGLGpuProgram.h"

namespace Vesk {

namespace {

/** Makes `params` the stage's active set, then sends it. The set it replaces is released
    only after the upload: releasing the last reference to a set frees it, and that is no
    work to do before GL has its constants. */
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
    return isProgramStage(gptype) ? mBoundPrograms[gptype] : 0;
}

void GLRenderSystem::_programUnloading(GLGpuProgram* program)
{
    // Told by the program rather than asked on each bind: binds stay as they are, and
    // a program goes far less often than programs are bound.
    for (size_t stage = 0; stage < GPU_PROGRAM_STAGE_COUNT; ++stage)
        if (mBoundPrograms[stage] == program)
            unbindGpuProgram(static_cast<GpuProgramType>(stage));
}

void GLRenderSystem::bindGpuProgram(GpuProgram* prg)
{
    if (!prg)
        return;
    GLGpuProgram* glprg = static_cast<GLGpuProgram*>(prg);
    const GpuProgramType stage = glprg->getType();
    if (!isProgramStage(stage))
    {
        glprg->bindProgram();
        return;
    }
    // The host's flag is noted before the program binds, so that the program's bind is
    // the last thing this does: every draw may bind two programs.
    noteProgramBound(stage, true);
    GLGpuProgram*& slot = mBoundPrograms[stage];
    GLGpuProgram* previous = slot;
    if (previous == glprg)
    {
        // Bound again even when it is the bound one.
        glprg->bindProgram();
        return;
    }
    slot = glprg;
    glprg->bindProgramReplacing(previous);
}

void GLRenderSystem::unbindGpuProgram(GpuProgramType gptype)
{
    if (isProgramStage(gptype) && mBoundPrograms[gptype])
    {
        mActiveGpuProgramParameters[gptype].reset();
        mBoundPrograms[gptype]->unbindProgram();
        mBoundPrograms[gptype] = 0;
    }
    RenderSystem::unbindGpuProgram(gptype);
}

void GLRenderSystem::bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                              uint16 mask)
{
    if (!isProgramStage(gptype))
        return;
    GLGpuProgram* bound = mBoundPrograms[gptype];
    // With no program of the stage bound there is nothing to send them to.
    if (!bound || !params)
        return;
    if ((mask & GPV_GLOBAL) && params->_hasSharedParameters())
    {
        bindGpuProgramParametersWithShared(bound, gptype, params, mask);
        return;
    }
    sendToProgram(bound, mActiveGpuProgramParameters[gptype], params, mask);
}

VESK_GL_RARE void GLRenderSystem::bindGpuProgramParametersWithShared(GLGpuProgram* bound, GpuProgramType gptype,
                                                                    const GpuProgramParametersSharedPtr& params,
                                                                    uint16 mask)
{
    params->_copySharedParams();
    sendToProgram(bound, mActiveGpuProgramParameters[gptype], params, mask);
}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType gptype)
{
    if (!isProgramStage(gptype))
        return;
    GLGpuProgram* bound = mBoundPrograms[gptype];
    const GpuProgramParametersSharedPtr& active = mActiveGpuProgramParameters[gptype];
    if (bound && active)
        bound->bindProgramPassIterationParameters(active);
}

}
