/*
 * Keeps a list of render windows and, on Windows, passes system messages to them. messagePump()
 * takes messages off the queue and dispatches them; _WndProc() then fetches the RenderWindow
 * stored with the window handle and calls it only if it is still in the list.
 */
#include "VeskWindowEventUtilities.h"

#include "VeskRenderWindow.h"

#include <algorithm>

namespace Vesk {

namespace {
std::vector<RenderWindow*>& windows()
{
    static std::vector<RenderWindow*> list;
    return list;
}
}

void WindowEventUtilities::_addRenderWindow(RenderWindow* window)
{
    // A window is listed once, however often it is added.
    if (std::find(windows().begin(), windows().end(), window) == windows().end())
        windows().push_back(window);
}

void WindowEventUtilities::_removeRenderWindow(RenderWindow* window)
{
    windows().erase(std::remove(windows().begin(), windows().end(), window), windows().end());
}

const std::vector<RenderWindow*>& WindowEventUtilities::getRenderWindows() { return windows(); }

#if defined(VESK_PLATFORM_WIN32)

void WindowEventUtilities::messagePump()
{
    MSG msg;
    // Handles what is queued and returns without waiting for more, so a render loop can call it
    // between frames.
    while (PeekMessageA(&msg, NULL, 0U, 0U, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT CALLBACK WindowEventUtilities::_WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CREATE)
    {
        // The creator must pass the RenderWindow pointer as the creation parameter; it is stored
        // here for the messages that follow.
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }

    // The pointer is compared with the list before it is used, since the handle may outlive its
    // RenderWindow.
    RenderWindow* win = reinterpret_cast<RenderWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    // Messages before WM_CREATE, or of a window this engine no longer keeps.
    if (!win || std::find(windows().begin(), windows().end(), win) == windows().end())
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);

    switch (uMsg)
    {
    case WM_ACTIVATE:
        win->setActive(LOWORD(wParam) != WA_INACTIVE);
        break;
    case WM_SIZE:
    case WM_MOVE:
    case WM_EXITSIZEMOVE:
        win->windowMovedOrResized();
        break;
    case WM_CLOSE:
        // The window is destroyed by its owner's destroy(), not by DefWindowProc.
        win->destroy();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

#else

void WindowEventUtilities::messagePump() {}

#endif

}
