// The demo drives the GL render system exactly as an engine would: it loads the
// plug-in module by name, picks the render system, sets options, initialises,
// renders a few frames of each scene through the engine's frame loop and writes
// a screenshot per scene and the log.
//   VeskDemo [--out DIR] [--scene NAME] [--rtt FBO|PBuffer|Copy]
// --rtt sets "RTT Preferred Mode": how render textures are drawn (a driver that cannot
// serve the mode falls back, as the log says).

#include "VeskDemoMedia.h"
#include "VeskDemoScene.h"

#include "VeskException.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskRoot.h"
#include "VeskViewport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace Vesk;
using namespace VeskDemo;

int main(int argc, char** argv)
{
    String outDir = ".";
    const char* only = 0;
    const char* rttMode = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            outDir = argv[++i];
        else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--rtt") == 0 && i + 1 < argc)
            rttMode = argv[++i];
    }
    std::vector<const DemoSceneEntry*> scenes;
    for (const DemoSceneEntry& entry : demoScenes())
        if (!only || std::strcmp(only, entry.name) == 0)
            scenes.push_back(&entry);
    if (scenes.empty())
    {
        std::fprintf(stderr, "No scene called %s; the scenes are:", only);
        for (const DemoSceneEntry& entry : demoScenes())
            std::fprintf(stderr, " %s", entry.name);
        std::fprintf(stderr, "\n");
        return 1;
    }

    const String logFile = outDir + "/VeskDemo.log";
    const String mediaDir = outDir + "/media";

    std::error_code ec;
    std::filesystem::create_directories(mediaDir, ec);
    if (ec)
    {
        std::fprintf(stderr, "Cannot create %s: %s\n", mediaDir.c_str(), ec.message().c_str());
        return 1;
    }

    try
    {
        writeMedia(mediaDir);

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
        if (rttMode)
            rs->setConfigOption("RTT Preferred Mode", rttMode);

        root->initialise(false);
        NameValuePairList params;
        params["title"] = "Vesk demo";
        RenderWindow* window = root->createRenderWindow("Vesk demo", 640, 480, false, &params);
        ResourceGroupManager::getSingleton().addResourceLocation(mediaDir, "FileSystem", kMediaGroup);
        Viewport* vp = window->addViewport();

        std::vector<String> shots;
        for (const DemoSceneEntry* entry : scenes)
        {
            std::unique_ptr<DemoScene> scene = entry->create(rs);
            vp->setBackgroundColour(scene->backgroundColour());
            window->addListener(scene.get());
            const int frames = 30;
            for (int f = 0; f < frames; ++f)
            {
                scene->time = 0.05f * f;
                root->renderOneFrame();
            }
            // Render the last frame again without swapping, and read it back.
            rs->_updateAllRenderTargets(false);
            shots.push_back(outDir + "/" + entry->screenshot);
            window->writeContentsToFile(shots.back());
            window->removeListener(scene.get());
        }

        root.reset();
        for (const String& shot : shots)
            std::printf("screenshot: %s\n", shot.c_str());
        std::printf("log: %s\n", logFile.c_str());
        return 0;
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "%s\n", e.getFullDescription().c_str());
        return 1;
    }
}
