#ifndef VESK_X11_CONTEXT_H
#define VESK_X11_CONTEXT_H

#include "platform/VeskGLContext.h"

#include "platform/x11/VeskX11Prerequisites.h"

namespace Vesk {

/// A GLX context bound to a drawable (a window, or a PBuffer of its own for clones).
class X11Context : public GLContext
{
public:
    /// `ownsDrawable`: the drawable is a PBuffer this context created and destroys.
    X11Context(Display* display, GLXDrawable drawable, GLXContext context, GLXFBConfig fbConfig,
               bool ownsDrawable = false);
    ~X11Context() override;

    void setCurrent() override;
    void endCurrent() override;
    GLContext* clone() const override;
    void releaseContext() override;

    GLXContext getGLXContext() const { return mContext; }
    GLXDrawable getDrawable() const { return mDrawable; }

private:
    Display* mDisplay;
    GLXDrawable mDrawable;
    GLXContext mContext;
    GLXFBConfig mFBConfig;
    bool mOwnsDrawable;
};

}

#endif
