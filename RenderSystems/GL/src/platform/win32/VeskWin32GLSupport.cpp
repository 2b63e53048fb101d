/*
 * Sets up OpenGL on Windows through WGL: finds out what the driver offers, lists display modes and
 * monitors, and creates windows and pbuffers. The constructor probes the driver through a
 * throw-away window and keeps the answers in flags and in two of GLEW's function pointers. Windows
 * come back to selectPixelFormat(), which reads both, so the probe has to run before the first
 * window is opened. initialiseExtensions() comes later, with a real context current, and completes
 * GLEW's pointers and the extension list.
 */
#include "platform/win32/VeskWin32GLSupport.h"

#include "VeskException.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"
#include "platform/win32/VeskWin32PBuffer.h"
#include "platform/win32/VeskWin32Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vesk {

GLSupport* createGLSupport() { return new Win32GLSupport(); }

namespace {
const char* const kSource = "Win32GLSupport";
const char* const kDummyClass = "VeskWglDummy";
}

// Turns the calling thread's last error into text. GetLastError() is read before anything else, as
// later system calls may overwrite it. When the system has no text for the code, n is 0 and the
// result is empty.
String translateWGLError()
{
    DWORD code = GetLastError();
    char buffer[255];
    // System texts can hold placeholders such as %1, and no arguments are passed here, so inserts
    // have to be ignored.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof(buffer), NULL);
    String text(buffer, n);
    // The system's texts end with a line break, which would split the log line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reads the decimal digits that handleToString() writes, so "1234" gives the handle value 1234.
// Text without leading digits gives 0, which Win32Window::chooseMonitor() takes as no monitor
// given.
unsigned long long parseHandle(const String& text)
{
    return std::strtoull(text.c_str(), 0, 10);
}

String handleToString(const void* handle)
{
    return StringConverter::toString(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
}

// Neither lookup raises the module's reference count, so callers have nothing to free. Registering
// a window class and creating windows of it must use the same handle, since Windows finds a class
// by name and module together.
HINSTANCE Win32GLSupport::moduleHandle()
{
    HINSTANCE module = GetModuleHandleA("RenderSystem_GL.dll");
    if (!module)
    {
        // The plug-in's code linked into a program directly (tests): the module holding this code.
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&Win32GLSupport::moduleHandle), &module);
    }
    return module;
}

Win32GLSupport::Win32GLSupport()
    : GLWindowingSupport(kSource, "Win32GL"), mHasPixelFormatARB(false)
{
    initialiseWGL();
}

Win32GLSupport::~Win32GLSupport() {}

LRESULT CALLBACK Win32GLSupport::dummyWndProc(HWND hwnd, UINT umsg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(hwnd, umsg, wp, lp);
}

// The flags set here decide which requests selectPixelFormat() refuses at once, and mFSAALevels
// receives the sample counts found. If no context can be made, the questions are skipped, the
// flags keep their earlier values and the window is still removed.
void Win32GLSupport::initialiseWGL()
{
    // What the driver offers is only known with a context current: make a
    // throw-away window and context, ask, and remove both.
    HINSTANCE module = moduleHandle();
    WNDCLASSA dummyClass;
    std::memset(&dummyClass, 0, sizeof(dummyClass));
    dummyClass.style = CS_OWNDC;
    dummyClass.lpfnWndProc = dummyWndProc;
    dummyClass.hInstance = module;
    dummyClass.lpszClassName = kDummyClass;
    RegisterClassA(&dummyClass);

    HWND hwnd = CreateWindowExA(0, kDummyClass, kDummyClass, WS_POPUP | WS_CLIPCHILDREN, 0, 0, 32, 32, 0, 0,
                                module, 0);
    if (!hwnd)
    {
        UnregisterClassA(kDummyClass, module);
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "CreateWindow() failed", "Win32GLSupport::initializeWGL");
    }

    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 16;
    pfd.cDepthBits = 15;
    // ChoosePixelFormat() looks for the nearest match, so these modest values are a request, not a
    // condition. The DC needs a pixel format before wglCreateContext() can succeed on it.
    int format = ChoosePixelFormat(hdc, &pfd);
    if (format)
        SetPixelFormat(hdc, format, &pfd);

    HGLRC hrc = wglCreateContext(hdc);
    if (hrc)
    {
        HGLRC oldrc = wglGetCurrentContext();
        HDC oldhdc = wglGetCurrentDC();
        wglMakeCurrent(hdc, hrc);

        PFNWGLGETEXTENSIONSSTRINGARBPROC getExtensions =
            wglProc<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
        if (getExtensions)
        {
            const char* text = getExtensions(hdc);
            for (const String& ext : StringUtil::split(text ? text : ""))
            {
                if (ext == "WGL_ARB_pixel_format")
                    mHasPixelFormatARB = true;
                else if (ext == "WGL_ARB_multisample")
                    mHasMultisample = true;
                else if (ext == "WGL_EXT_framebuffer_sRGB")
                    mHasHardwareGamma = true;
                else if (ext == "WGL_ARB_create_context")
                    // Kept in the loader's pointer, as the pixel-format chooser below, for
                    // windows that ask for debug contexts before the loader is initialised.
                    __wglewCreateContextAttribsARB =
                        wglProc<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
            }
        }

        if (mHasPixelFormatARB && mHasMultisample)
        {
            // Stored in the loader's own pointer so that windows can choose formats
            // before the loader has been initialised for a real context.
            __wglewChoosePixelFormatARB =
                wglProc<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
            if (__wglewChoosePixelFormatARB)
            {
                const int attribs[] = {WGL_DRAW_TO_WINDOW_ARB, GL_TRUE, WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                                       WGL_DOUBLE_BUFFER_ARB,  GL_TRUE, WGL_SAMPLE_BUFFERS_ARB, GL_TRUE,
                                       WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
                                       WGL_SAMPLES_ARB,        2,       0};
                int formats[256];
                UINT count = 0;
                if (__wglewChoosePixelFormatARB(hdc, attribs, NULL, 256, formats, &count))
                {
                    PFNWGLGETPIXELFORMATATTRIBIVARBPROC getAttrib =
                        wglProc<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>("wglGetPixelFormatAttribivARB");
                    const int query = WGL_SAMPLES_ARB;
                    // The loop stops at both count and 256, so it stays inside the array whatever
                    // number of matches the driver reports.
                    for (UINT i = 0; i < count && i < 256 && getAttrib; ++i)
                    {
                        int samples = 0;
                        if (getAttrib(hdc, formats[i], 0, 1, &query, &samples))
                            mFSAALevels.push_back(samples);
                    }
                    // Several formats can share a sample count. Sorting puts equal values side by
                    // side, which unique() needs: 4, 2, 8, 4 becomes 2, 4, 4, 8 and then 2, 4, 8.
                    std::sort(mFSAALevels.begin(), mFSAALevels.end());
                    mFSAALevels.erase(std::unique(mFSAALevels.begin(), mFSAALevels.end()), mFSAALevels.end());
                }
            }
        }

        // The context that was current on entry is put back before the temporary one is deleted,
        // so the deletion does not hit a current context. The window goes after its DC is
        // released.
        wglMakeCurrent(oldhdc, oldrc);
        wglDeleteContext(hrc);
    }

    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
    UnregisterClassA(kDummyClass, module);
}

// The full list of modes goes to buildConfig(), while mDevModes keeps those with at least 16 bits
// and 480 lines: 1024 x 768 at 32 bits is kept, 640 x 400 is not. Clearing first lets it be called
// again without doubling entries.
void Win32GLSupport::addConfig()
{
    mDevModes.clear();
    DisplayModeList all;
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(DEVMODEA);
    for (DWORD i = 0; EnumDisplaySettingsA(NULL, i, &mode); ++i)
    {
        if (mode.dmBitsPerPel >= 16 && mode.dmPelsHeight >= 480)
            mDevModes.push_back(mode);
        all.push_back(DisplayMode{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel, mode.dmDisplayFrequency});
    }
    buildConfig(all);
}

// Enumerates on first use and keeps the list, so a later change of monitors is not picked up once
// it is filled.
const Win32GLSupport::DisplayMonitorInfoList& Win32GLSupport::getMonitors() const
{
    if (mMonitorInfoList.empty())
        EnumDisplayMonitors(NULL, NULL, sCreateMonitorsInfoEnumProc, reinterpret_cast<LPARAM>(&mMonitorInfoList));
    return mMonitorInfoList;
}

// Settles the monitor before the window exists and passes it on as decimal text in monitorHandle,
// which Win32Window::chooseMonitor() reads. An index in range wins; otherwise the monitor nearest
// to left and top is taken, with -1 for a missing coordinate. The caller's list is copied, not
// changed. Without a list no monitor is passed and the window chooses.
RenderWindow* Win32GLSupport::newWindow(const String& name, unsigned int width, unsigned int height,
                                        bool fullScreen, const NameValuePairList* miscParams)
{
    NameValuePairList params;
    if (miscParams)
    {
        params = *miscParams;
        HMONITOR monitor = 0;
        NameValuePairList::const_iterator it = params.find("monitorIndex");
        if (it != params.end())
        {
            const DisplayMonitorInfoList& monitors = getMonitors();
            // The fallback of -1 fails the range test, so unreadable text is handled like a
            // missing index. With two monitors, 0 and 1 are accepted and 2 is not.
            int index = StringConverter::parseInt(it->second, -1);
            if (index >= 0 && index < static_cast<int>(monitors.size()))
                monitor = monitors[static_cast<size_t>(index)].handle;
        }
        if (!monitor)
        {
            POINT point;
            it = params.find("left");
            point.x = it != params.end() ? StringConverter::parseInt(it->second) : -1;
            it = params.find("top");
            point.y = it != params.end() ? StringConverter::parseInt(it->second) : -1;
            monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
        }
        params["monitorHandle"] = handleToString(monitor);
    }

    return createNewWindow(new Win32Window(*this), name, width, height, fullScreen,
                           miscParams ? &params : 0);
}

// The flag is filled by wglewInit(), so the answer is false until initialiseExtensions() has run.
bool Win32GLSupport::supportsPBuffers()
{
    return WGLEW_ARB_pbuffer != GL_FALSE;
}

GLPBuffer* Win32GLSupport::createPBuffer(PixelComponentType format, size_t width, size_t height)
{
    return new Win32PBuffer(format, width, height);
}

void* Win32GLSupport::getProcAddress(const String& procname)
{
    return reinterpret_cast<void*>(wglGetProcAddress(procname.c_str()));
}

// Needs a current context, since both wglewInit() and the lookup below ask the driver through it.
void Win32GLSupport::initialiseExtensions()
{
    GLSupport::initialiseExtensions();
    wglewInit();

    PFNWGLGETEXTENSIONSSTRINGARBPROC getExtensions =
        wglProc<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
    if (getExtensions)
    {
        HDC hdc = mInitialWindow ? static_cast<Win32Window*>(mInitialWindow)->getDeviceContext() : wglGetCurrentDC();
        const char* text = getExtensions(hdc);
        String exts = text ? text : "";
        LogManager::getSingleton().logMessage("Supported WGL extensions: " + exts);
        for (const String& ext : StringUtil::split(exts))
            mExtensionList.insert(ext);
    }
}

// Called once for each monitor. Returning TRUE asks the system to go on, and dwData carries the
// list to fill, as a static callback has no object.
BOOL CALLBACK Win32GLSupport::sCreateMonitorsInfoEnumProc(HMONITOR hMonitor, HDC, LPRECT, LPARAM dwData)
{
    DisplayMonitorInfoList* list = reinterpret_cast<DisplayMonitorInfoList*>(dwData);
    DisplayMonitorInfo info;
    info.handle = hMonitor;
    std::memset(&info.info, 0, sizeof(info.info));
    info.info.cbSize = sizeof(MONITORINFOEXA);
    GetMonitorInfoA(hMonitor, &info.info);
    list->push_back(info);
    return TRUE;
}

unsigned int Win32GLSupport::getDisplayMonitorCount() const
{
    return static_cast<unsigned int>(getMonitors().size());
}

// Asks for a double-buffered RGBA format and sets it on hdc. A false result from before
// SetPixelFormat() leaves the DC untouched, so Win32Window::choosePixelFormat() can call again
// with other demands. After a success there is no way back, as Windows lets a window's pixel
// format be set once.
bool Win32GLSupport::selectPixelFormat(HDC hdc, int colourDepth, int multisample, bool hwGamma)
{
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    // Depths above 16 are split into colour and alpha: 32 becomes 24 plus 8, while 16 stays 16
    // without alpha.
    pfd.cColorBits = static_cast<BYTE>(colourDepth > 16 ? 24 : colourDepth);
    pfd.cAlphaBits = static_cast<BYTE>(colourDepth > 16 ? 8 : 0);
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;

    if (multisample && (!mHasMultisample || !mHasPixelFormatARB))
        return false;
    if (hwGamma && !mHasHardwareGamma)
        return false;

    int format = 0;
    if ((!multisample && !hwGamma) || !__wglewChoosePixelFormatARB)
    {
        format = ChoosePixelFormat(hdc, &pfd);
    }
    else
    {
        // Sample buffers only when samples are asked: it is a minimum, so "true"
        // would hand a gamma-only window a multisampled format.
        std::vector<int> attribs = {WGL_DRAW_TO_WINDOW_ARB, GL_TRUE,
                                    WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                                    WGL_DOUBLE_BUFFER_ARB,  GL_TRUE,
                                    WGL_SAMPLE_BUFFERS_ARB, multisample ? GL_TRUE : GL_FALSE,
                                    WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
                                    WGL_COLOR_BITS_ARB,     pfd.cColorBits,
                                    WGL_ALPHA_BITS_ARB,     pfd.cAlphaBits,
                                    WGL_DEPTH_BITS_ARB,     24,
                                    WGL_STENCIL_BITS_ARB,   8,
                                    WGL_SAMPLES_ARB,        multisample};
        // The probe saw WGL_EXT_framebuffer_sRGB; the extension list has the WGL
        // names only once the first window is up, so it alone cannot be the test.
        if (hwGamma && (mHasHardwareGamma || checkExtension("WGL_EXT_framebuffer_sRGB")))
            attribs.insert(attribs.end(), {WGL_FRAMEBUFFER_SRGB_CAPABLE_EXT, GL_TRUE});
        // A zero ends the attribute list, so it must come after the optional sRGB pair.
        attribs.push_back(0);
        UINT count = 0;
        // The call can succeed and still match nothing, so count is tested too.
        if (!__wglewChoosePixelFormatARB(hdc, attribs.data(), NULL, 1, &format, &count) || count == 0)
            return false;
    }
    return format != 0 && SetPixelFormat(hdc, format, &pfd);
}

}
