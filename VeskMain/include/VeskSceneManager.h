#ifndef VESK_SCENE_MANAGER_H
#define VESK_SCENE_MANAGER_H

#include "VeskPass.h"

namespace Vesk {

class RenderSystem;

/** The part of a scene manager that prepares the render system for a pass: each stage
    gets the pass's program bound with its parameters, or the fixed pipeline. Scene
    graph and culling are the application's. */
class _VeskExport SceneManager : public AllocatedObject
{
public:
    /// Draws through the render system given, or the active one of Root when null.
    explicit SceneManager(const String& name, RenderSystem* renderSystem = 0);
    virtual ~SceneManager() {}

    const String& getName() const { return mName; }
    RenderSystem* getDestinationRenderSystem() const;

    /** Binds the pass's programs (their binding delegates) and sends their parameters;
        stages without a program are unbound. Returns the pass used. evenIfSuppressed and
        shadowDerivation are kept for the callers' sake: this scene manager has no
        suppressed render states and no shadow passes to derive. */
    virtual const Pass* _setPass(const Pass* pass, bool evenIfSuppressed = false, bool shadowDerivation = true);

private:
    String mName;
    RenderSystem* mRenderSystem;
};

}

#endif
