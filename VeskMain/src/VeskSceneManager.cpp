/*
 * Binds the shader programs of a pass to a render system. _setPass() gets the system from
 * getDestinationRenderSystem(), then binds or clears the vertex, geometry and fragment stages in
 * turn.
 */
#include "VeskSceneManager.h"

#include "VeskException.h"
#include "VeskRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

SceneManager::SceneManager(const String& name, RenderSystem* renderSystem)
    : mName(name), mRenderSystem(renderSystem)
{
}

RenderSystem* SceneManager::getDestinationRenderSystem() const
{
    if (mRenderSystem)
        return mRenderSystem;
    // getSingleton() asserts that a root exists, so the pointer is tested first. The result is not
    // stored, so a later change of renderer is noticed.
    RenderSystem* rs = Root::getSingletonPtr() ? Root::getSingleton().getRenderSystem() : 0;
    if (!rs)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "No render system to draw with",
                    "SceneManager::getDestinationRenderSystem");
    return rs;
}

const Pass* SceneManager::_setPass(const Pass* pass, bool, bool)
{
    if (!pass)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "No pass to set", "SceneManager::_setPass");
    RenderSystem* rs = getDestinationRenderSystem();
    static const GpuProgramType stages[] = {GPT_VERTEX_PROGRAM, GPT_GEOMETRY_PROGRAM, GPT_FRAGMENT_PROGRAM};
    for (GpuProgramType stage : stages)
    {
        // The delegate can be null even when the pass has a program; the stage then counts as
        // empty.
        GpuProgram* program = pass->hasGpuProgram(stage) ? pass->getGpuProgram(stage)->_getBindingDelegate() : 0;
        if (program)
        {
            rs->bindGpuProgram(program);
            rs->bindGpuProgramParameters(stage, pass->getGpuProgramParameters(stage), GPV_ALL);
        }
        else if (rs->isGpuProgramBound(stage))
        {
            // Otherwise a geometry program from the previous pass would stay bound for a pass that
            // has none.
            rs->unbindGpuProgram(stage);
        }
    }
    return pass;
}

}
