/*
 * Starts and stops the engine: it sets up the shared managers, runs plug-ins, holds the choice of
 * render system and draws frames through it. Render systems are added, one is chosen with
 * setRenderSystem(), and initialise() must then succeed before shutdown() has a renderer to stop.
 * The active renderer, the first window and mIsInitialised describe the running state that these
 * methods share. Teardown stops the renderer first, then the plug-ins, then the managers, and the
 * log last.
 */
#include "VeskRoot.h"

#include "VeskDynLib.h"
#include "VeskException.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLogManager.h"
#include "VeskPlugin.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"

#include <algorithm>

namespace Vesk {

template <> Root* Singleton<Root>::msSingleton = 0;
Root& Root::getSingleton() { assert(msSingleton); return *msSingleton; }
Root* Root::getSingletonPtr() { return msSingleton; }

typedef void (*DLL_START_PLUGIN)(void);
typedef void (*DLL_STOP_PLUGIN)(void);

Root::Root(const String& logFileName)
    : mLogManager(0), mOwnsLogManager(false), mResourceGroupManager(0), mHighLevelGpuProgramManager(0), mActiveRenderer(0), mAutoWindow(0),
      mIsInitialised(false)
{
    // An application may have made its own log manager first; otherwise the root owns one.
    mLogManager = LogManager::getSingletonPtr();
    if (!mLogManager)
    {
        mLogManager = new LogManager();
        mOwnsLogManager = true;
        mLogManager->createLog(logFileName, true, false);
    }
    mLogManager->logMessage("*-*-* VESK Initialising");
    // Likewise the resource groups, which texture managers register with.
    if (!ResourceGroupManager::getSingletonPtr())
        mResourceGroupManager = new ResourceGroupManager();
    // Render systems add their high-level language factories to it.
    mHighLevelGpuProgramManager = new HighLevelGpuProgramManager();
}

Root::~Root()
{
    // The renderer stops while the plug-in modules are still loaded, since its code may live in
    // one of them.
    shutdown();
    // Plug-ins loaded from modules stop in reverse order of loading, then the rest.
    while (!mPluginLibs.empty())
        unloadPlugin(mPluginLibs.back()->getName());
    // uninstallPlugin() erases the entry it is given, so the list shrinks on each pass and the
    // loop ends.
    while (!mPlugins.empty())
        uninstallPlugin(mPlugins.back());
    // Kept until the plug-ins have stopped, as they may still need to take out what they added.
    delete mHighLevelGpuProgramManager;
    mHighLevelGpuProgramManager = 0;
    // Null when another resource group manager existed before the root; deleting null does
    // nothing, so that one is left alone.
    delete mResourceGroupManager;
    mResourceGroupManager = 0;
    mLogManager->logMessage("*-*-* VESK Shutdown");
    if (mOwnsLogManager)
        delete mLogManager;
}

void Root::loadPlugin(const String& pluginName)
{
    // A module already in the list is not loaded or started a second time.
    for (DynLib* lib : mPluginLibs)
        if (lib->getName() == pluginName)
            return;
    DynLib* lib = new DynLib(pluginName);
    try
    {
        lib->load();
    }
    catch (...)
    {
        delete lib;
        throw;
    }
    DLL_START_PLUGIN start = reinterpret_cast<DLL_START_PLUGIN>(lib->getSymbol("dllStartPlugin"));
    if (!start)
    {
        // The error text is fetched before unload(), whose own system calls could replace it.
        String err = DynLib::dynlibError();
        lib->unload();
        delete lib;
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find symbol dllStartPlugin in library " + pluginName +
                        (err.empty() ? String() : ".  System Error: " + err),
                    "Root::loadPlugin");
    }
    // Listed before start() runs, so if that throws, unloadPlugin() or the destructor can still
    // stop and release the module.
    mPluginLibs.push_back(lib);
    start();
}

void Root::unloadPlugin(const String& pluginName)
{
    for (auto it = mPluginLibs.begin(); it != mPluginLibs.end(); ++it)
    {
        if ((*it)->getName() != pluginName)
            continue;
        DynLib* lib = *it;
        // The stop function lives in the module, so it has to be found and run before unload().
        DLL_STOP_PLUGIN stop = reinterpret_cast<DLL_STOP_PLUGIN>(lib->getSymbol("dllStopPlugin"));
        if (stop)
            stop();
        // The local pointer keeps the library reachable after the erase. The erase also
        // invalidates the iterator, so the method must return and not go on looping.
        mPluginLibs.erase(it);
        lib->unload();
        delete lib;
        return;
    }
}

void Root::installPlugin(Plugin* plugin)
{
    mLogManager->logMessage("Installing plugin: " + plugin->getName());
    // Listed before install() runs, so a plug-in that fails part way can still be found by
    // uninstallPlugin().
    mPlugins.push_back(plugin);
    plugin->install();
    plugin->initialise();
    mLogManager->logMessage("Plugin successfully installed");
}

void Root::uninstallPlugin(Plugin* plugin)
{
    mLogManager->logMessage("Uninstalling plugin: " + plugin->getName());
    auto it = std::find(mPlugins.begin(), mPlugins.end(), plugin);
    if (it != mPlugins.end())
    {
        // The plug-in may be deleting the active render system: stop it first.
        if (mIsInitialised && mActiveRenderer)
            shutdown();
        // The reverse of installPlugin(): what initialise() did is undone before what install()
        // did.
        plugin->shutdown();
        plugin->uninstall();
        // Searched again because the calls above may have changed mPlugins, which would make the
        // earlier iterator invalid.
        mPlugins.erase(std::find(mPlugins.begin(), mPlugins.end(), plugin));
    }
    mLogManager->logMessage("Plugin successfully uninstalled");
}

void Root::addRenderSystem(RenderSystem* newRend)
{
    mRenderers.push_back(newRend);
}

RenderSystem* Root::getRenderSystemByName(const String& name) const
{
    for (RenderSystem* rs : mRenderers)
        if (rs->getName() == name)
            return rs;
    return 0;
}

void Root::setRenderSystem(RenderSystem* system)
{
    // Choosing the same system again does not stop it. Null is accepted and leaves no system
    // active.
    if (mActiveRenderer && mActiveRenderer != system)
        mActiveRenderer->shutdown();
    mActiveRenderer = system;
}

RenderWindow* Root::initialise(bool autoCreateWindow, const String& windowTitle)
{
    if (!mActiveRenderer)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot initialise - no render system has been selected.",
                    "Root::initialise");
    // An empty string means the options can be used; other text is the reason and goes into the
    // exception.
    String problem = mActiveRenderer->validateConfigOptions();
    if (!problem.empty())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Invalid render system configuration: " + problem,
                    "Root::initialise");
    mAutoWindow = mActiveRenderer->_initialise(autoCreateWindow, windowTitle);
    // Can be null, for instance when no window was asked for; callers of initialise() must expect
    // that too.
    if (mAutoWindow)
        mAutoWindow->_setPrimary();
    mIsInitialised = true;
    return mAutoWindow;
}

RenderWindow* Root::createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                       bool fullScreen, const NameValuePairList* miscParams)
{
    if (!mActiveRenderer)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE, "Cannot create window - no render system has been selected.",
                    "Root::createRenderWindow");
    RenderWindow* w = mActiveRenderer->_createRenderWindow(name, width, height, fullScreen, miscParams);
    // If initialise() made no window, the first one created here becomes the primary one; later
    // windows do not replace it.
    if (!mAutoWindow)
    {
        mAutoWindow = w;
        w->_setPrimary();
    }
    return w;
}

void Root::renderOneFrame()
{
    if (!mActiveRenderer)
        return;
    // The targets are updated first and their buffers swapped afterwards, so the swap shows what
    // this frame has drawn.
    mActiveRenderer->_updateAllRenderTargets(false);
    mActiveRenderer->_swapAllRenderTargetBuffers(mActiveRenderer->getWaitForVerticalBlank());
}

void Root::shutdown()
{
    // The flag makes a second call harmless. The renderer stays selected, so initialise() can be
    // called again.
    if (mActiveRenderer && mIsInitialised)
        mActiveRenderer->shutdown();
    mAutoWindow = 0;
    mIsInitialised = false;
}

void Root::_renderSystemDestroyed(RenderSystem* rs)
{
    // The list holds plain pointers, so a destroyed system must be taken out. The pointer is only
    // compared, not followed, because the object may already be partly destroyed.
    mRenderers.erase(std::remove(mRenderers.begin(), mRenderers.end(), rs), mRenderers.end());
    if (mActiveRenderer == rs)
    {
        mActiveRenderer = 0;
        mIsInitialised = false;
        mAutoWindow = 0;
    }
}

}
