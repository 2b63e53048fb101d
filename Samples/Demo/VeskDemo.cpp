// The demo drives the GL render system exactly as an engine would: it loads the
// plug-in module by name, picks the render system, sets options, initialises,
// renders a few frames and writes a screenshot and the log.

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskRoot.h"
#include "VeskViewport.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Vesk;

int main(int argc, char** argv)
{
    String outDir = ".";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outDir = argv[++i];
    const String logFile = outDir + "/VeskDemo.log";
    const String shotFile = outDir + "/VeskDemo.png";

    try
    {
        std::unique_ptr<Root> root(new Root(logFile));
        root->loadPlugin("RenderSystem_GL");

        RenderSystem* rs = root->getRenderSystemByName("OpenGL Rendering Subsystem");
        if (!rs)
        {
            std::fprintf(stderr, "The GL render system did not register itself\n");
            return 1;
        }
        root->setRenderSystem(rs);
        rs->setConfigOption("Full Screen", "No");
        rs->setConfigOption("VSync", "No");

        root->initialise(false);
        NameValuePairList params;
        params["title"] = "Vesk demo";
        RenderWindow* window = root->createRenderWindow("Vesk demo", 640, 480, false, &params);

        Viewport* vp = window->addViewport();
        // A slow ramp over the frames ends on the colour the screenshot shows.
        const int frames = 30;
        for (int f = 1; f <= frames; ++f)
        {
            Real t = static_cast<Real>(f) / frames;
            vp->setBackgroundColour(ColourValue(0.1f * t, 0.4f * t, 0.7f * t));
            root->renderOneFrame();
        }
        // The last frame is in the front buffer now: render once more without swapping to read it back.
        rs->_updateAllRenderTargets(false);
        window->writeContentsToFile(shotFile);

        root.reset();
        std::printf("screenshot: %s\nlog: %s\n", shotFile.c_str(), logFile.c_str());
        return 0;
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "%s\n", e.getFullDescription().c_str());
        return 1;
    }
}
