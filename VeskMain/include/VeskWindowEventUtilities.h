#ifndef VESK_WINDOW_EVENT_UTILITIES_H
#define VESK_WINDOW_EVENT_UTILITIES_H

#include "VeskPrerequisites.h"

#if defined(VESK_PLATFORM_WIN32)
#   ifndef NOMINMAX
#       define NOMINMAX
#   endif
#   ifndef WIN32_LEAN_AND_MEAN
#       define WIN32_LEAN_AND_MEAN
#   endif
#   include <windows.h>
#endif

namespace Vesk {

/// Keeps the engine's windows so that platform window messages reach them.
class _VeskExport WindowEventUtilities
{
public:
    static void _addRenderWindow(RenderWindow* window);
    static void _removeRenderWindow(RenderWindow* window);
    static const std::vector<RenderWindow*>& getRenderWindows();
    /// Dispatches pending window messages of the platform (Win32); elsewhere nothing to do.
    static void messagePump();

#if defined(VESK_PLATFORM_WIN32)
    /** The window procedure of the render windows' class. The window is the
        last argument of CreateWindowEx; it is kept in the window's user data. */
    static LRESULT CALLBACK _WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
#endif
};

}

#endif
