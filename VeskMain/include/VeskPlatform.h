#ifndef VESK_PLATFORM_H
#define VESK_PLATFORM_H

#if defined(_WIN32)
#   define VESK_PLATFORM_WIN32 1
#else
#   define VESK_PLATFORM_LINUX 1
#endif

// Symbols of the host library are exported from VeskMain and imported by
// everything that links against it (the plug-in, applications, tests).
#if defined(VESK_PLATFORM_WIN32)
#   if defined(VESK_MAIN_BUILD)
#       define _VeskExport __declspec(dllexport)
#   else
#       define _VeskExport __declspec(dllimport)
#   endif
#   define _VeskPluginExport __declspec(dllexport)
#else
#   define _VeskExport __attribute__((visibility("default")))
#   define _VeskPluginExport __attribute__((visibility("default")))
#endif

#endif
