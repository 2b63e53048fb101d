#include "VeskDynLib.h"

#include "VeskException.h"
#include "VeskLogManager.h"

#if defined(VESK_PLATFORM_WIN32)
#   define WIN32_LEAN_AND_MEAN
#   include <windows.h>
#else
#   include <dlfcn.h>
#   include <unistd.h>
#endif

namespace Vesk {

namespace {

String platformName(const String& name)
{
#if defined(VESK_PLATFORM_WIN32)
    const char* ext = ".dll";
#else
    const char* ext = ".so";
#endif
    // A bare module name gets the platform's extension; a name with one is used as given.
    size_t slash = name.find_last_of("/\\");
    size_t dot = name.find_last_of('.');
    if (dot == String::npos || (slash != String::npos && dot < slash))
        return name + ext;
    return name;
}

}

DynLib::DynLib(const String& name) : mName(name), mHandle(0) {}

DynLib::~DynLib() {}

void DynLib::load()
{
    String file = platformName(mName);
    LogManager::getSingleton().logMessage("Loading library " + file);
#if defined(VESK_PLATFORM_WIN32)
    // A module named by its path finds the DLLs it needs beside itself (an installed
    // plug-in next to its GLEW), not only beside the program.
    const bool hasPath = file.find_first_of("/\\") != String::npos;
    mHandle = reinterpret_cast<void*>(LoadLibraryExA(file.c_str(), NULL, hasPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0));
#else
    // A bare name is looked for next to the executable first, as Windows does; the
    // loader's own search would depend on who calls dlopen (sanitizers intercept it).
    if (file.find('/') == String::npos)
    {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n > 0)
        {
            String dir(exe, static_cast<size_t>(n));
            String candidate = dir.substr(0, dir.find_last_of('/') + 1) + file;
            if (access(candidate.c_str(), F_OK) == 0)
                mHandle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (!mHandle)
        mHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!mHandle)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Could not load dynamic library " + mName + ".  System Error: " + dynlibError(),
                    "DynLib::load");
}

void DynLib::unload()
{
    if (!mHandle)
        return;
    LogManager::getSingleton().logMessage("Unloading library " + mName);
#if defined(VESK_PLATFORM_WIN32)
    bool failed = !FreeLibrary(reinterpret_cast<HMODULE>(mHandle));
#else
    bool failed = dlclose(mHandle) != 0;
#endif
    mHandle = 0;
    if (failed)
        VESK_EXCEPT(Exception::ERR_INTERNAL_ERROR,
                    "Could not unload dynamic library " + mName + ".  System Error: " + dynlibError(),
                    "DynLib::unload");
}

void* DynLib::getSymbol(const String& name) const
{
    if (!mHandle)
        return 0;
#if defined(VESK_PLATFORM_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(mHandle), name.c_str()));
#else
    return dlsym(mHandle, name.c_str());
#endif
}

String DynLib::dynlibError()
{
#if defined(VESK_PLATFORM_WIN32)
    DWORD code = GetLastError();
    char* buffer = 0;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPSTR>(&buffer), 0, NULL);
    String ret = buffer ? buffer : "error " + std::to_string(code);
    if (buffer)
        LocalFree(buffer);
    while (!ret.empty() && (ret.back() == '\n' || ret.back() == '\r'))
        ret.pop_back();
    return ret;
#else
    const char* e = dlerror();
    return e ? e : "";
#endif
}

}
