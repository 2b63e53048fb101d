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
    // Asked once: the type is a virtual call and every draw may bind two programs.
    const GpuProgramType type = glprg->getType();
    GLGpuProgram** slot = 0;
    switch (type)
    {
    case GPT_VERTEX_PROGRAM: slot = &mCurrentVertexProgram; break;
    case GPT_FRAGMENT_PROGRAM: slot = &mCurrentFragmentProgram; break;
    case GPT_GEOMETRY_PROGRAM: slot = &mCurrentGeometryProgram; break;
    }
    if (slot && *slot != glprg)
    {
        GLGpuProgram* previous = *slot;
        *slot = glprg;
        glprg->bindProgramReplacing(previous);
    }
    else
    {
        // Bound again even when it is the bound one.
        glprg->bindProgram();
    }
    noteProgramBound(type, true);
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
