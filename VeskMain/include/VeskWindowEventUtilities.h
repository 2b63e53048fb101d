#ifndef VESK_WINDOW_EVENT_UTILITIES_H
#define VESK_WINDOW_EVENT_UTILITIES_H

#include "VeskPrerequisites.h"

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
};

}

#endif
