#ifndef VESK_WIN32_PREREQUISITES_H
#define VESK_WIN32_PREREQUISITES_H

// windows.h defines min/max macros that break std::min/std::max, and near/far.
#ifndef NOMINMAX
#   define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#   define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "core/VeskGLPrerequisites.h"

#include <GL/wglew.h>

namespace Vesk {

class Win32Context;
class Win32GLSupport;
class Win32PBuffer;
class Win32Window;

/// The system's text for GetLastError(); empty when it has none.
String translateWGLError();

/// Handles travel through window parameters as decimal text; they are pointer-sized
/// while `long` is 32 bits on 64-bit Windows.
unsigned long long parseHandle(const String& text);
String handleToString(const void* handle);

/// A WGL entry point as its own type; null when the driver has none.
template <typename T> T wglProc(const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

}

#endif
