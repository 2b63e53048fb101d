#include "VeskWindowEventUtilities.h"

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
    if (std::find(windows().begin(), windows().end(), window) == windows().end())
        windows().push_back(window);
}

void WindowEventUtilities::_removeRenderWindow(RenderWindow* window)
{
    windows().erase(std::remove(windows().begin(), windows().end(), window), windows().end());
}

const std::vector<RenderWindow*>& WindowEventUtilities::getRenderWindows() { return windows(); }

void WindowEventUtilities::messagePump() {}

}
