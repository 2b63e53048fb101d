#ifndef VESK_PLUGIN_H
#define VESK_PLUGIN_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

/** A plug-in installed with Root::installPlugin: install creates and registers
    its objects, initialise runs once the engine is up, shutdown and uninstall
    undo them in reverse. */
class _VeskExport Plugin : public AllocatedObject
{
public:
    Plugin() {}
    virtual ~Plugin() {}
    virtual const String& getName() const = 0;
    virtual void install() = 0;
    virtual void initialise() = 0;
    virtual void shutdown() = 0;
    virtual void uninstall() = 0;
};

}

#endif
