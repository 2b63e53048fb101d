// Fuzzes the window creation parameters ("miscParams") the way every platform's window
// reads them before it opens anything: GLWindow::create's shared steps (the size check,
// GLWindowParams::read, the numbers, flags and handles as text) over a window whose
// platform steps do nothing. The input: a byte whose low bit asks for full screen, the
// width and height (16 bits each, low byte first), then NAME \0 VALUE \0 NAME \0 ...
// (a last name without a value gets an empty one).
//
// Beyond the sanitizers it checks what the parameters promise: a windowed window never
// asks for more colour depth than the desktop has, the title is the one given (or the
// window's name), and the pixel-format tries are the request first, then the request
// without FSAA, without sRGB, without both, each once.

#include "platform/VeskGLWindow.h"

#include "VeskException.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vesk;

namespace {

const unsigned int kDesktopDepth = 24;
// Below the 16-bit sizes of the input, so that sizes beyond it are refused too.
const unsigned int kLargestSide = 32767;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

unsigned long long parseHandle(const String& text)
{
    return std::strtoull(text.c_str(), 0, 10);
}

/// A window with no native side: only the shared steps of creation run.
class ParamsWindow : public GLWindow
{
public:
    ParamsWindow() : GLWindow("FuzzWindow", parseHandle, kLargestSide) {}
    unsigned int colourDepth() const { return mColourDepth; }
    /// What the platform's first step was given.
    bool opened = false;
    String title;
    unsigned int fsaa = 0;
    bool gamma = false;
    std::vector<GLWindowParams::PixelFormatTry> tries;

    void reposition(int, int) override {}
    bool requiresTextureFlipping() const override { return false; }

protected:
    bool hasNativeWindow() const override { return false; }
    unsigned int desktopColourDepth() const override { return kDesktopDepth; }
    void openWindow(const CreationParams& p, unsigned int, unsigned int, const NameValuePairList*) override
    {
        opened = true;
        title = p.title;
        fsaa = p.fsaa;
        gamma = p.gamma;
        tries = p.pixelFormatTries();
    }
    void createContext(const CreationParams&) override {}
    GLContext* detachGLContext() override { return 0; }
    void closeWindow() override {}
    void enterFullScreen(unsigned int, unsigned int) override {}
    void leaveFullScreen(unsigned int, unsigned int) override {}
    void restoreDisplayMode() override {}
    void resizeWindow(unsigned int, unsigned int) override {}
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const bool fullScreen = data[0] & 1;
    const unsigned int width = data[1] | unsigned(data[2]) << 8;
    const unsigned int height = data[3] | unsigned(data[4]) << 8;
    const std::string text(reinterpret_cast<const char*>(data) + 5, size - 5);

    NameValuePairList params;
    for (size_t pos = 0; pos < text.size();)
    {
        size_t nameEnd = text.find('\0', pos);
        if (nameEnd == std::string::npos)
            nameEnd = text.size();
        const std::string name = text.substr(pos, nameEnd - pos);
        pos = nameEnd + 1;
        std::string value;
        if (pos < text.size())
        {
            size_t valueEnd = text.find('\0', pos);
            if (valueEnd == std::string::npos)
                valueEnd = text.size();
            value = text.substr(pos, valueEnd - pos);
            pos = valueEnd + 1;
        }
        params[name] = value;
    }

    ParamsWindow window;
    try
    {
        window.create("fuzz window", width, height, fullScreen, &params);
    }
    catch (const Exception&)
    {
        // A size refused before anything is opened.
        check(!window.opened);
        return 0;
    }
    check(window.opened);

    auto title = params.find("title");
    check(window.title == (title == params.end() ? String("fuzz window") : title->second));
    if (!fullScreen)
        check(window.colourDepth() <= kDesktopDepth);

    const std::vector<GLWindowParams::PixelFormatTry>& tries = window.tries;
    const size_t expected = 1 + (window.fsaa ? 1 : 0) + (window.gamma ? 1 : 0) + (window.fsaa && window.gamma ? 1 : 0);
    check(tries.size() == expected);
    check(tries[0].fsaa == window.fsaa && tries[0].gamma == window.gamma);
    for (size_t i = 0; i < tries.size(); ++i)
        for (size_t j = i + 1; j < tries.size(); ++j)
            check(tries[i].fsaa != tries[j].fsaa || tries[i].gamma != tries[j].gamma);
    return 0;
}
