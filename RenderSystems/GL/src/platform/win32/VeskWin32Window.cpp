/*
 * Opens, sizes, moves and closes a Win32 window with a WGL context, and switches it to and from
 * full screen. openWindow() settles monitor, placement and display mode, creates the window and
 * sets its pixel format; createContext() depends on the device context it leaves behind.
 * Afterwards windowMovedOrResized() brings the stored position and size in line with what the
 * system reports. An external window's handle comes from the host, so monitor choice and mode
 * change are skipped when it is opened, and closing leaves it alive.
 */
#include "platform/win32/VeskWin32Window.h"

#include "VeskException.h"
#include "platform/VeskGLWindowParams.h"
#include "platform/VeskGLWindowReadback.h"
#include "core/VeskGLRenderSystem.h"
#include "VeskLogManager.h"
#include "VeskRoot.h"
#include "VeskStringConverter.h"
#include "VeskViewport.h"
#include "platform/win32/VeskWin32Context.h"
#include "platform/win32/VeskWin32GLSupport.h"
#include "VeskWindowEventUtilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vesk {

namespace {

// setActive() compares class names to recognise windows made here, so those windows must share
// this name.
const char* const kWindowClass = "VeskGLWindow";
const DWORD kResizableStyle = WS_VISIBLE | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
// Window messages carry positions in a client area as signed 16-bit halves of their lParam
// (WM_MOUSEMOVE and the other mouse messages, WM_MOVE): beyond 32767 a point has no number.
const unsigned int kLargestWin32WindowSide = 32767;

typedef BOOL(WINAPI* SwapIntervalEXT)(int);

MONITORINFO monitorInfo(HMONITOR monitor)
{
    MONITORINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(MONITORINFO);
    GetMonitorInfoA(monitor, &info);
    return info;
}

}

Win32Window::Win32Window(Win32GLSupport& support)
    : GLWindow("Win32Window", parseHandle, kLargestWin32WindowSide), mSupport(support), mWindowHandle(0), mDeviceContext(0), mRenderingContext(0), mDeviceName(0), mMonitor(0)
{
}

// closeWindow() sets mDeviceName to null after freeing it, and delete[] on null does nothing, so
// the name is freed once whether or not the window was closed before.
Win32Window::~Win32Window()
{
    destroy();
    delete[] mDeviceName;
}

unsigned int Win32Window::desktopColourDepth() const
{
    HDC screen = GetDC(0);
    const unsigned int depth = static_cast<unsigned int>(GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(0, screen);
    return depth;
}

// Tries the real window first, then the monitor picked by chooseMonitor(), then the primary one,
// which holds the desktop's origin. The second case matters while the window is being placed and
// has no handle yet.
HMONITOR Win32Window::nearestMonitor() const
{
    if (mWindowHandle)
        return MonitorFromWindow(mWindowHandle, MONITOR_DEFAULTTONEAREST);
    if (mMonitor)
        return mMonitor;
    POINT origin = {0, 0};
    return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
}

// Works out the outer size for a client area and limits it to the work area. If the frame adds 16
// by 39 pixels, 800 x 600 becomes 816 x 639. The rectangle grows to negative left and top, so the
// size is taken as a difference.
void Win32Window::adjustWindow(unsigned int clientWidth, unsigned int clientHeight, unsigned int* outWidth,
                               unsigned int* outHeight)
{
    RECT rc;
    SetRect(&rc, 0, 0, static_cast<int>(clientWidth), static_cast<int>(clientHeight));
    AdjustWindowRect(&rc, kResizableStyle, FALSE);
    *outWidth = static_cast<unsigned int>(rc.right - rc.left);
    *outHeight = static_cast<unsigned int>(rc.bottom - rc.top);

    MONITORINFO info = monitorInfo(nearestMonitor());
    unsigned int workWidth = static_cast<unsigned int>(info.rcWork.right - info.rcWork.left);
    unsigned int workHeight = static_cast<unsigned int>(info.rcWork.bottom - info.rcWork.top);
    *outWidth = std::min(*outWidth, workWidth);
    *outHeight = std::min(*outHeight, workHeight);
}

// The order matters: the monitor gives placeWindow() its work area, placeWindow() stores the size
// that the mode change uses, and the mode changes before a full-screen window is created to fit
// it. The pixel format needs the device context and has to be set before createContext() runs;
// with external GL control it is left to the host.
void Win32Window::openWindow(const CreationParams& params, unsigned int width, unsigned int height,
                             const NameValuePairList* miscParams)
{
    if (mExternalWindow)
        mWindowHandle = reinterpret_cast<HWND>(static_cast<uintptr_t>(params.externalWindow));
    else
    {
        chooseMonitor(params, miscParams);
        bool outerSize = false;
        if (const String* v = GLWindowParams::find(miscParams, "outerDimensions"))
            outerSize = StringConverter::parseBool(*v);
        const Placement placement = placeWindow(params, width, height, outerSize);
        if (mIsFullScreen)
            changeModeForFullScreen();
        createNativeWindow(params, placement);
    }

    // What the system made, which may differ from what was asked.
    RECT rc;
    GetWindowRect(mWindowHandle, &rc);
    mLeft = rc.left;
    mTop = rc.top;
    GetClientRect(mWindowHandle, &rc);
    mWidth = static_cast<unsigned int>(rc.right);
    mHeight = static_cast<unsigned int>(rc.bottom);
    mDeviceContext = GetDC(mWindowHandle);
    if (!mExternalGLControl)
        choosePixelFormat(params);
}

// A monitorHandle that is absent or reads as 0 falls back to the monitor nearest to the asked
// position. The device name is copied because later mode changes address this monitor by name,
// when info is long gone.
void Win32Window::chooseMonitor(const CreationParams& params, const NameValuePairList* miscParams)
{
    HMONITOR monitor = 0;
    if (const String* v = GLWindowParams::find(miscParams, "monitorHandle"))
        monitor = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(parseHandle(*v)));
    if (!monitor)
    {
        POINT point = {params.left, params.top};
        monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    }
    mMonitor = monitor;
    MONITORINFOEXA info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(MONITORINFOEXA);
    GetMonitorInfoA(monitor, &info);
    delete[] mDeviceName;
    const size_t nameLength = std::strlen(info.szDevice);
    mDeviceName = new char[nameLength + 1];
    std::memcpy(mDeviceName, info.szDevice, nameLength + 1);
}

// The tests go from strongest to weakest: full screen overrides a parent, and a parent overrides
// the border. Border values other than none and fixed give the resizable style.
DWORD Win32Window::windowStyle(const CreationParams& params) const
{
    if (mIsFullScreen)
        return WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    if (params.parentWindow)
        return WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    if (params.border == "none")
        return WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    if (params.border == "fixed")
        return WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return kResizableStyle;
}

DWORD Win32Window::windowStyleShown(const CreationParams& params) const
{
    // A hidden window is created without being shown; its context works all the same.
    const DWORD style = windowStyle(params);
    return params.hidden && !mIsFullScreen ? style & ~static_cast<DWORD>(WS_VISIBLE) : style;
}

// Fills mLeft, mTop, mWidth and mHeight, which placeWindow() and changeModeForFullScreen() read
// next. The two axes are handled separately: with left -1 and top 50, left is centred and top
// stays 50 unless a monitor index was given.
void Win32Window::placeInWorkArea(const CreationParams& params, unsigned int width, unsigned int height)
{
    // Centred for -1; explicit coordinates are relative to the monitor's work area only
    // when the monitor was named by index.
    const RECT work = monitorInfo(mMonitor).rcWork;
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    int left = params.left, top = params.top;
    if (left == -1 || top == -1)
    {
        unsigned int outerW = 0, outerH = 0;
        adjustWindow(width, height, &outerW, &outerH);
        const int w = std::min(static_cast<int>(outerW), workWidth);
        const int h = std::min(static_cast<int>(outerH), workHeight);
        // For a work area 1920 wide starting at 0 and an outer width of 816, left becomes (1920 -
        // 816) / 2 = 552.
        if (left == -1)
            left = work.left + (workWidth - w) / 2;
        else if (params.monitorIndexGiven)
            left += work.left;
        if (top == -1)
            top = work.top + (workHeight - h) / 2;
        else if (params.monitorIndexGiven)
            top += work.top;
    }
    else if (params.monitorIndexGiven)
    {
        // On a monitor whose work area starts at x 1920, an asked left of 100 becomes 2020.
        left += work.left;
        top += work.top;
    }
    mWidth = width;
    mHeight = height;
    mLeft = left;
    mTop = top;
}

Win32Window::Placement Win32Window::placeWindow(const CreationParams& params, unsigned int width, unsigned int height,
                                                bool outerSize)
{
    placeInWorkArea(params, width, height);
    const MONITORINFO info = monitorInfo(mMonitor);
    Placement p;
    p.style = windowStyleShown(params);
    p.exStyle = mIsFullScreen ? WS_EX_TOPMOST : 0;
    p.left = mLeft;
    p.top = mTop;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    if (mIsFullScreen)
    {
        // The full monitor counts here, not the work area, so the window covers the taskbar. Its
        // size stays as asked because the display mode is set to match.
        mLeft = p.left = info.rcMonitor.left;
        mTop = p.top = info.rcMonitor.top;
    }
    else if (!outerSize)
    {
        const RECT& work = info.rcWork;
        RECT rc;
        SetRect(&rc, 0, 0, p.width, p.height);
        AdjustWindowRect(&rc, p.style, FALSE);
        // At most the work area, and moved back into it rather than cut down: a window
        // asked for beyond the right edge keeps its size (it used to come out 0 wide).
        p.width = std::min(static_cast<int>(rc.right - rc.left), static_cast<int>(work.right - work.left));
        p.height = std::min(static_cast<int>(rc.bottom - rc.top), static_cast<int>(work.bottom - work.top));
        // With a work area from 0 to 1920, a window 816 wide asked for at 1800 moves to 1920 - 816
        // = 1104. The outer max stops a window from being pushed past the left edge.
        p.left = std::max(std::min(p.left, static_cast<int>(work.right) - p.width), static_cast<int>(work.left));
        p.top = std::max(std::min(p.top, static_cast<int>(work.bottom) - p.height), static_cast<int>(work.top));
    }
    return p;
}

void Win32Window::changeModeForFullScreen()
{
    DEVMODEA mode = displayMode(mWidth, mHeight);
    if (mDisplayFrequency)
    {
        mode.dmDisplayFrequency = mDisplayFrequency;
        mode.dmFields |= DM_DISPLAYFREQUENCY;
        // CDS_TEST asks whether the mode would work without switching to it.
        if (ChangeDisplaySettingsExA(mDeviceName, &mode, NULL, CDS_FULLSCREEN | CDS_TEST, NULL) !=
            DISP_CHANGE_SUCCESSFUL)
        {
            LogManager::getSingleton().logMessage("ChangeDisplaySettings with user display frequency failed");
            // The bit was set just above, so the exclusive or clears it and the system picks the
            // rate.
            mode.dmFields ^= DM_DISPLAYFREQUENCY;
        }
    }
    if (!changeDisplayMode(mode))
        LogManager::getSingleton().logMessage("ChangeDisplaySettings failed", LML_CRITICAL);
}

void Win32Window::createNativeWindow(const CreationParams& params, const Placement& placement)
{
    HINSTANCE module = Win32GLSupport::moduleHandle();
    // Its window procedure is the host's, which routes messages back to this window.
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    // A private device context keeps its pixel format and is the one GetDC() returns for the
    // window's whole life, so openWindow() can store it.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = WindowEventUtilities::_WndProc;
    wc.hInstance = module;
    wc.hIcon = LoadIconA(0, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = LoadCursorA(0, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // Registered once per module; later windows find it there.
    RegisterClassA(&wc);

    HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(params.parentWindow));
    // The last argument travels to the window procedure as an untyped pointer, so it is cast to
    // RenderWindow here; reading it back as another type could give a wrong address.
    mWindowHandle = CreateWindowExA(placement.exStyle, kWindowClass, params.title.c_str(), placement.style,
                                    placement.left, placement.top, placement.width, placement.height, parent, 0,
                                    module, static_cast<RenderWindow*>(this));
    if (!mWindowHandle)
    {
        // Without a window GetDC would hand out the screen's device context.
        String error = translateWGLError();
        // The mode was changed before the window was tried, so it is undone here. The error text
        // is fetched first, as this call could replace the last error.
        if (mIsFullScreen)
            restoreDisplayMode();
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "CreateWindowEx failed: " + error, source("create"));
    }
    WindowEventUtilities::_addRenderWindow(this);
    LogManager::getSingleton().logMessage("Created Win32Window '" + mName + "' : " +
                                          StringConverter::toString(mWidth) + "x" +
                                          StringConverter::toString(mHeight) + ", " +
                                          StringConverter::toString(mColourDepth) + "bpp");
}

// Takes the first combination the driver accepts and records it, so mFSAA and mHwGamma tell what
// was obtained, which may differ from what was asked. It throws when the list runs out.
void Win32Window::choosePixelFormat(const CreationParams& params)
{
    for (const GLWindowParams::PixelFormatTry& t : params.pixelFormatTries())
    {
        if (mSupport.selectPixelFormat(mDeviceContext, static_cast<int>(mColourDepth), static_cast<int>(t.fsaa),
                                       t.gamma))
        {
            mFSAA = t.fsaa;
            mHwGamma = t.gamma;
            return;
        }
    }
    VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "selectPixelFormat failed", source("create"));
}

// Creates or adopts the rendering context; one created here shares objects with the context
// current on entry, if there is one. The device context must already have its pixel format.
void Win32Window::createContext(const CreationParams& params)
{
    HDC previousDC = wglGetCurrentDC();
    HGLRC previousContext = wglGetCurrentContext();
    if (mExternalGLContext)
        mRenderingContext = reinterpret_cast<HGLRC>(static_cast<uintptr_t>(params.externalContext));
    else
    {
        mRenderingContext = 0;
        bool shared = false;
        if (mSupport.debugOutputRequested() && __wglewCreateContextAttribsARB)
        {
            // Requires WGL_ARB_create_context: a debug context, sharing from its creation.
            const int attribs[] = {WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_DEBUG_BIT_ARB, 0};
            // The second argument joins the sharing at creation, so wglShareLists() is skipped for
            // this context. If the call fails, shared stays false and the plain path below takes
            // over.
            mRenderingContext = __wglewCreateContextAttribsARB(mDeviceContext, previousContext, attribs);
            shared = mRenderingContext != 0;
        }
        if (!mRenderingContext)
            mRenderingContext = wglCreateContext(mDeviceContext);
        if (!mRenderingContext)
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglCreateContext failed: " + translateWGLError(),
                        source("create"));
        // Shared before the new context is ever current: WGL implementations may
        // refuse to share into a context that has been current (Wine does).
        if (!shared && previousContext && previousContext != mRenderingContext &&
            !wglShareLists(previousContext, mRenderingContext))
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglShareLists() failed", " Win32Window::create");
    }

    if (!wglMakeCurrent(mDeviceContext, mRenderingContext))
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglMakeCurrent", source("create"));

    if (!mExternalGLControl)
    {
        // The swap interval applies to the current context's window, so it is set before the
        // previous context comes back. A null pointer means the driver has no such control; an
        // interval of 0 turns waiting off.
        if (SwapIntervalEXT swapInterval = wglProc<SwapIntervalEXT>("wglSwapIntervalEXT"))
            swapInterval(params.vsync ? static_cast<int>(params.vsyncInterval) : 0);
        readSampleCount();
    }

    // The first window's context stays current; later windows leave the previous one current.
    if (previousContext && previousContext != mRenderingContext)
    {
        if (!wglMakeCurrent(previousDC, previousContext))
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, "wglMakeCurrent() failed", source("create"));
    }
    mContext = new Win32Context(mDeviceContext, mRenderingContext);
}

DEVMODEA Win32Window::displayMode(unsigned int width, unsigned int height) const
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmBitsPerPel = mColourDepth;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return mode;
}

bool Win32Window::changeDisplayMode(DEVMODEA& mode)
{
    return ChangeDisplaySettingsExA(mDeviceName, &mode, NULL, CDS_FULLSCREEN, NULL) == DISP_CHANGE_SUCCESSFUL;
}

// A null mode returns the monitor to the settings stored in the registry, so no copy of the old
// mode is kept.
void Win32Window::restoreDisplayMode()
{
    ChangeDisplaySettingsExA(mDeviceName, NULL, NULL, 0, NULL);
}

// The mode changes before the style and the final position: the monitor's corner is read
// afterwards, as a mode change can move it. mWidth and mHeight are updated last, since the first
// SetWindowPos() still uses the old size.
void Win32Window::enterFullScreen(unsigned int width, unsigned int height)
{
    DEVMODEA mode = displayMode(width, height);
    mode.dmFields |= DM_DISPLAYFREQUENCY;
    auto test = [&](DEVMODEA& m) {
        return ChangeDisplaySettingsExA(mDeviceName, &m, NULL, CDS_FULLSCREEN | CDS_TEST, NULL) ==
               DISP_CHANGE_SUCCESSFUL;
    };
    if (mDisplayFrequency)
    {
        mode.dmDisplayFrequency = mDisplayFrequency;
        if (!test(mode))
        {
            LogManager::getSingleton().logMessage("ChangeDisplaySettings with user display frequency failed");
            mode.dmFields ^= DM_DISPLAYFREQUENCY;
        }
    }
    else
    {
        // Without a rate asked for, prefer a flicker-free one the monitor accepts.
        mode.dmDisplayFrequency = 100;
        // 100 Hz is tried, then 75, and if both are refused the rate is dropped from the request
        // and the system chooses.
        if (!test(mode))
        {
            mode.dmDisplayFrequency = 75;
            if (!test(mode))
                mode.dmFields ^= DM_DISPLAYFREQUENCY;
        }
    }
    SetWindowPos(mWindowHandle, HWND_TOPMOST, 0, 0, static_cast<int>(mWidth), static_cast<int>(mHeight),
                 SWP_NOACTIVATE);
    if (!changeDisplayMode(mode))
        LogManager::getSingleton().logMessage("ChangeDisplaySettings failed", LML_CRITICAL);

    MONITORINFO info = monitorInfo(MonitorFromWindow(mWindowHandle, MONITOR_DEFAULTTONEAREST));
    mLeft = info.rcMonitor.left;
    mTop = info.rcMonitor.top;
    SetWindowLongA(mWindowHandle, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    SetWindowPos(mWindowHandle, HWND_TOPMOST, mLeft, mTop, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOACTIVATE);
    mWidth = width;
    mHeight = height;
}

// The desktop mode returns first, because adjustWindow() limits the size to the work area, which
// depends on the mode in force.
void Win32Window::leaveFullScreen(unsigned int width, unsigned int height)
{
    restoreDisplayMode();
    unsigned int outerW = 0, outerH = 0;
    adjustWindow(width, height, &outerW, &outerH);
    MONITORINFO info = monitorInfo(MonitorFromWindow(mWindowHandle, MONITOR_DEFAULTTONEAREST));
    int workWidth = info.rcWork.right - info.rcWork.left;
    int workHeight = info.rcWork.bottom - info.rcWork.top;
    int left = static_cast<int>(outerW) < workWidth ? (workWidth - static_cast<int>(outerW)) / 2 : 0;
    int top = static_cast<int>(outerH) < workHeight ? (workHeight - static_cast<int>(outerH)) / 2 : 0;
    SetWindowLongA(mWindowHandle, GWL_STYLE, kResizableStyle);
    // SWP_FRAMECHANGED makes Windows apply the style set above; without it the window could keep
    // its frameless look.
    SetWindowPos(mWindowHandle, HWND_NOTOPMOST, left, top, static_cast<int>(outerW), static_cast<int>(outerH),
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
    mWidth = width;
    mHeight = height;
    // Reads the real client size back, which is smaller than asked when the work area limited the
    // window.
    windowMovedOrResized();
}

// Records whether the window counts as active and, in full screen, gives the desktop its mode back
// while it does not. An external window has no mDeviceName, so the class check is skipped for it.
void Win32Window::setActive(bool state)
{
    if (mDeviceName && !state)
    {
        // Focus moving to another window of this class keeps the render loop going.
        char ours[128] = {0}, active[128] = {0};
        HWND activeWindow = GetActiveWindow();
        if (activeWindow && GetClassNameA(mWindowHandle, ours, sizeof(ours)) &&
            GetClassNameA(activeWindow, active, sizeof(active)) && std::strcmp(ours, active) == 0)
            state = true;
    }
    mActive = state;
    if (!mIsFullScreen)
        return;

    if (!state)
    {
        restoreDisplayMode();
        ShowWindow(mWindowHandle, SW_SHOWMINNOACTIVE);
    }
    else
    {
        ShowWindow(mWindowHandle, SW_SHOWNORMAL);
        // windowMovedOrResized() ignores a minimised window, which keeps the full-screen size in
        // mWidth and mHeight for this mode.
        DEVMODEA mode = displayMode(mWidth, mHeight);
        if (mDisplayFrequency)
        {
            mode.dmDisplayFrequency = mDisplayFrequency;
            mode.dmFields |= DM_DISPLAYFREQUENCY;
        }
        changeDisplayMode(mode);
    }
}

// Hands the rendering context over to the returned object; clearing mRenderingContext marks that
// the window no longer has it. Returns null when there is no context.
GLContext* Win32Window::detachGLContext()
{
    if (!mRenderingContext)
        return 0;
    if (wglGetCurrentContext() == mRenderingContext)
        wglMakeCurrent(0, 0);
    // Released with wglDeleteContext; it is never made current again, so the window's device
    // context going with the window does not matter.
    GLContext* detached = new Win32Context(0, mRenderingContext);
    mRenderingContext = 0;
    return detached;
}

// An external window belongs to the host, so its device context is given back and the window
// stays. A window made here has a private device context that goes with DestroyWindow().
void Win32Window::closeWindow()
{
    HWND handle = mWindowHandle;
    // Cleared first: DestroyWindow sends messages that come back here.
    mWindowHandle = 0;
    if (mExternalWindow)
        ReleaseDC(handle, mDeviceContext);
    else
        DestroyWindow(handle);
    mRenderingContext = 0;
    mDeviceContext = 0;
    delete[] mDeviceName;
    mDeviceName = 0;
}

bool Win32Window::isVisible() const
{
    return mWindowHandle && !IsIconic(mWindowHandle);
}

void Win32Window::reposition(int left, int top)
{
    if (mWindowHandle && !mIsFullScreen)
        SetWindowPos(mWindowHandle, 0, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The style is read from the window itself, so a frameless window asked to be 800 x 600 gets
// exactly that as its outer size, while a framed one grows by its frame.
void Win32Window::resizeWindow(unsigned int width, unsigned int height)
{
    RECT rc;
    SetRect(&rc, 0, 0, static_cast<int>(width), static_cast<int>(height));
    AdjustWindowRect(&rc, static_cast<DWORD>(GetWindowLongA(mWindowHandle, GWL_STYLE)), FALSE);
    SetWindowPos(mWindowHandle, 0, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Does nothing once closeWindow() has cleared the handle, which covers messages sent during
// DestroyWindow(). A minimised window is skipped because its client area is empty, and taking that
// size would shrink the viewports to nothing.
void Win32Window::windowMovedOrResized()
{
    if (!mWindowHandle || IsIconic(mWindowHandle))
        return;
    RECT rc;
    GetWindowRect(mWindowHandle, &rc);
    mLeft = rc.left;
    mTop = rc.top;
    GetClientRect(mWindowHandle, &rc);
    unsigned int width = static_cast<unsigned int>(rc.right - rc.left);
    unsigned int height = static_cast<unsigned int>(rc.bottom - rc.top);
    if (width != mWidth || height != mHeight)
    {
        mWidth = width;
        mHeight = height;
        for (auto& kv : mViewports)
            kv.second->_updateDimensions();
    }
}

// With external GL control swapping is left to the host. After closeWindow() the device context is
// null and the call does nothing.
void Win32Window::swapBuffers(bool)
{
    if (!mExternalGLControl && mDeviceContext)
        SwapBuffers(mDeviceContext);
}

void Win32Window::getCustomAttribute(const String& name, void* data)
{
    if (name == "WINDOW")
        *static_cast<HWND*>(data) = mWindowHandle;
    else
        GLWindow::getCustomAttribute(name, data);
}

}
