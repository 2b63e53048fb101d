// Brings the GL render system up from the installed package, clears a window to a
// colour and reads it back: proof that headers, library and plug-in fit together.

#include "VeskException.h"
#include "VeskPixelFormat.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskViewport.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace Vesk;
    // The plug-in as the package names it, unless given (a cross build run elsewhere).
    const char* plugin = argc > 1 ? argv[1] : VESK_GL_PLUGIN;
    const char* log = "vesk-installed-app.log";
    try
    {
        Root root(log);
        root.loadPlugin(plugin);
        RenderSystem* rs = root.getRenderSystemByName("OpenGL Rendering Subsystem");
        if (!rs)
        {
            std::fprintf(stderr, "no GL render system in %s\n", plugin);
            return 1;
        }
        root.setRenderSystem(rs);
        rs->setConfigOption("Full Screen", "No");
        root.initialise(false);
        NameValuePairList params;
        params["border"] = "none";
        RenderWindow* window = root.createRenderWindow("installed app", 32, 32, false, &params);
        window->addViewport()->setBackgroundColour(ColourValue(1.0f, 0.5f, 0.0f, 1.0f));
        rs->_updateAllRenderTargets(false);

        unsigned char pixels[32 * 32 * 4];
        window->copyContentsToMemory(PixelBox(32, 32, 1, PF_BYTE_RGBA, pixels));
        const unsigned char* p = pixels + (16 * 32 + 16) * 4;
        std::printf("vesk-installed-app: %s, centre pixel %d %d %d\n",
                    rs->getCapabilities()->getDeviceName().c_str(), p[0], p[1], p[2]);
        if (p[0] != 255 || std::abs(p[1] - 128) > 1 || p[2] != 0)
        {
            std::fprintf(stderr, "expected 255 128 0\n");
            return 1;
        }
        return 0;
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "%s\n", e.getFullDescription().c_str());
        return 1;
    }
}
