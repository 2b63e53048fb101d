#include "core/VeskGLPlugin.h"
#include "VeskRoot.h"

namespace Vesk {
static GLPlugin* plugin;
}

extern "C" _VeskPluginExport void dllStartPlugin(void);
extern "C" _VeskPluginExport void dllStopPlugin(void);

extern "C" void dllStartPlugin(void)
{
    Vesk::plugin = new Vesk::GLPlugin();
    Vesk::Root::getSingleton().installPlugin(Vesk::plugin);
}

extern "C" void dllStopPlugin(void)
{
    // Cleared so that a second stop without a start does nothing instead of freeing twice.
    if (!Vesk::plugin)
        return;
    Vesk::Root::getSingleton().uninstallPlugin(Vesk::plugin);
    delete Vesk::plugin;
    Vesk::plugin = 0;
}
