/*
 * Ties a GLX context to a drawable, makes the pair current on the calling thread or unbinds it,
 * and produces clones for other threads. A clone owns the PBuffer it draws to, while a context
 * that does not own its drawable never destroys it. releaseContext zeroes the handles it has dealt
 * with, so a second call or a later destructor does not destroy the same PBuffer twice.
 */
#include "platform/x11/VeskX11Context.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

X11Context::X11Context(Display* display, GLXDrawable drawable, GLXContext context, GLXFBConfig fbConfig,
                       bool ownsDrawable)
    : mDisplay(display), mDrawable(drawable), mContext(context), mFBConfig(fbConfig),
      mOwnsDrawable(ownsDrawable)
{
}

X11Context::~X11Context()
{
    // The render system must stop using this context before it goes.
    if (Root* root = Root::getSingletonPtr())
        if (GLRenderSystem* rs = dynamic_cast<GLRenderSystem*>(root->getRenderSystem()))
            rs->_unregisterContext(this);
    if (mOwnsDrawable && mDrawable)
        glXDestroyPbuffer(mDisplay, mDrawable);
}

void X11Context::setCurrent()
{
    glXMakeCurrent(mDisplay, mDrawable, mContext);
}

void X11Context::endCurrent()
{
    glXMakeCurrent(mDisplay, None, 0);
}

GLContext* X11Context::clone() const
{
    // A clone lives on another thread, which cannot share the window as its drawable
    // safely; it gets a 1 x 1 PBuffer of the same configuration.
    const int attribs[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    GLXPbuffer pbuffer = glXCreatePbuffer(mDisplay, mFBConfig, attribs);
    if (!pbuffer)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Error creating a PBuffer for the cloned context",
                    "X11Context::clone");
    // Passing mContext as the share context lets the clone's thread use textures and buffers
    // created here.
    GLXContext newContext = glXCreateNewContext(mDisplay, mFBConfig, GLX_RGBA_TYPE, mContext, True);
    if (!newContext)
    {
        // No X11Context owns the PBuffer yet, so it has to go before the throw.
        glXDestroyPbuffer(mDisplay, pbuffer);
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR, "Error calling glXCreateNewContext", "X11Context::clone");
    }
    return new X11Context(mDisplay, pbuffer, newContext, mFBConfig, true);
}

void X11Context::releaseContext()
{
    if (mContext)
    {
        // GLX puts off destroying a context that is still current, so it is unbound first.
        if (glXGetCurrentContext() == mContext)
            glXMakeCurrent(mDisplay, None, 0);
        glXDestroyContext(mDisplay, mContext);
        mContext = 0;
        if (mOwnsDrawable && mDrawable)
            glXDestroyPbuffer(mDisplay, mDrawable);
        mDrawable = 0;
    }
}

}
