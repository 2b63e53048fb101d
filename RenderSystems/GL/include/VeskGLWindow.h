#ifndef VESK_GL_WINDOW_H
#define VESK_GL_WINDOW_H

#include "VeskGLWindowParams.h"
#include "VeskRenderWindow.h"

namespace Vesk {

/** What every platform's window keeps and reads alike: whether it wraps a window or
    a context made elsewhere, its refresh rate, and the creation parameters that are
    not the platform's own. */
class GLWindow : public RenderWindow
{
public:
    bool isClosed() const override { return mClosed; }

protected:
    GLWindow();

    /// The parameters every platform reads, handles still as numbers.
    struct CreationParams : GLWindowParams
    {
        unsigned long long externalWindow = 0;
        unsigned long long externalContext = 0;
        unsigned long long parentWindow = 0;
        bool monitorIndexGiven = false;
        int monitorIndex = -1;
    };

    /** Starts a create: resets the state every window starts from (not closed,
        name, full screen, depth buffered, colour depth from the desktop's) and reads
        the shared parameters. Handles are parsed with the platform's `parseHandle`,
        as their width is the platform's. */
    CreationParams beginCreate(const String& name, bool fullScreen, unsigned int desktopDepth,
                               const NameValuePairList* miscParams,
                               unsigned long long (*parseHandle)(const String&));

    bool mExternalWindow;
    bool mExternalGLControl;
    bool mExternalGLContext;
    bool mClosed;
    unsigned int mDisplayFrequency;
};

}

#endif
