#include "VeskGLRenderSystem.h"

// Binding and unbinding of GPU programs and their parameters; the draw path and the
// context switches reach bound programs through GLGpuProgram.

#include "VeskGLGpuProgram.h"

namespace Vesk {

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
    // One look at the stage for both the program and the parameter slot: this runs per draw.
    GLGpuProgram* bound;
    GpuProgramParametersSharedPtr* active;
    switch (gptype)
    {
    case GPT_VERTEX_PROGRAM:
        bound = mCurrentVertexProgram;
        active = &mActiveVertexGpuProgramParameters;
        break;
    case GPT_FRAGMENT_PROGRAM:
        bound = mCurrentFragmentProgram;
        active = &mActiveFragmentGpuProgramParameters;
        break;
    case GPT_GEOMETRY_PROGRAM:
        bound = mCurrentGeometryProgram;
        active = &mActiveGeometryGpuProgramParameters;
        break;
    default: return;
    }
    // With no program of the stage bound there is nothing to send them to.
    if (!bound || !params)
        return;
    if (mask & GPV_GLOBAL)
        params->_copySharedParams();
    if (*active != params)
        *active = params;
    bound->bindProgramParameters(params, mask);
}

void GLRenderSystem::bindGpuProgramPassIterationParameters(GpuProgramType gptype)
{
    GLGpuProgram* bound = _getBoundProgram(gptype);
    const GpuProgramParametersSharedPtr& active = activeParametersSlot(gptype);
    if (bound && active)
        bound->bindProgramPassIterationParameters(active);
}

}
