#ifndef VESK_DYNLIB_H
#define VESK_DYNLIB_H

#include "VeskMemoryAllocator.h"

namespace Vesk {

/// A module loaded with the platform's loader (dlopen, LoadLibrary).
class _VeskExport DynLib : public AllocatedObject
{
public:
    explicit DynLib(const String& name);
    ~DynLib();

    /// Opens the module; raises InternalErrorException with the loader's error text.
    void load();
    void unload();
    const String& getName() const { return mName; }
    /// The address of an exported symbol, or null.
    void* getSymbol(const String& name) const;
    /// The loader's text for the last failure.
    static String dynlibError();

private:
    String mName;
    void* mHandle;
};

}

#endif
