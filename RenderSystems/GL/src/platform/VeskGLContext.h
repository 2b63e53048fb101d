#ifndef VESK_GL_CONTEXT_H
#define VESK_GL_CONTEXT_H

#include "core/VeskGLPrerequisites.h"
#include "VeskMemoryAllocator.h"

namespace Vesk {

/** A GL rendering context the render system can make current. Windows,
    PBuffers and background threads own one each. */
class GLContext : public AllocatedObject
{
public:
    GLContext() : initialized(false) {}
    virtual ~GLContext() {}

    /// Makes this context current on the calling thread.
    virtual void setCurrent() = 0;
    /// Releases this context from the calling thread; platforms may call this base, which does nothing.
    virtual void endCurrent() = 0;
    /// A new context of the same kind sharing GL objects with this one; the caller owns it.
    virtual GLContext* clone() const = 0;
    /** As `clone`, on a drawable the new context owns, so that it stays usable after this
        context's window is gone (the render system's shutdown needs one). */
    virtual GLContext* cloneIndependent() const { return clone(); }
    /// Frees the platform resources before deletion.
    virtual void releaseContext() {}

    bool getInitialized() const { return initialized; }
    void setInitialized() { initialized = true; }

protected:
    /// The render system has given this context its one-time state.
    bool initialized;
};

inline void GLContext::endCurrent() {}

}

#endif
