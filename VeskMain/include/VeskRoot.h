#ifndef VESK_ROOT_H
#define VESK_ROOT_H

#include "VeskMemoryAllocator.h"
#include "VeskSingleton.h"

namespace Vesk {

class DynLib;
class HighLevelGpuProgramManager;
class ResourceGroupManager;

typedef std::vector<RenderSystem*> RenderSystemList;

/** The engine's entry object: owns the log manager, loads plug-ins, holds the
    available render systems and the active one. */
class _VeskExport Root : public Singleton<Root>, public AllocatedObject
{
public:
    explicit Root(const String& logFileName = "Vesk.log");
    ~Root();

    /// Opens a plug-in module by name and calls its dllStartPlugin.
    void loadPlugin(const String& pluginName);
    /// Calls the module's dllStopPlugin, then closes it.
    void unloadPlugin(const String& pluginName);
    void installPlugin(Plugin* plugin);
    void uninstallPlugin(Plugin* plugin);
    const std::vector<Plugin*>& getInstalledPlugins() const { return mPlugins; }

    void addRenderSystem(RenderSystem* newRend);
    const RenderSystemList& getAvailableRenderers() const { return mRenderers; }
    RenderSystem* getRenderSystemByName(const String& name) const;
    void setRenderSystem(RenderSystem* system);
    RenderSystem* getRenderSystem() const { return mActiveRenderer; }

    /// Starts the active render system; returns the automatically created window or null.
    RenderWindow* initialise(bool autoCreateWindow, const String& windowTitle = "VESK Render Window");
    bool isInitialised() const { return mIsInitialised; }
    RenderWindow* getAutoCreatedWindow() const { return mAutoWindow; }
    RenderWindow* createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                     bool fullScreen, const NameValuePairList* miscParams = 0);
    /// Updates every render target and swaps their buffers.
    void renderOneFrame();
    void shutdown();

    /// Called by a render system that is being destroyed.
    void _renderSystemDestroyed(RenderSystem* rs);

    static Root& getSingleton();
    static Root* getSingletonPtr();

private:
    LogManager* mLogManager;
    bool mOwnsLogManager;
    ResourceGroupManager* mResourceGroupManager;
    HighLevelGpuProgramManager* mHighLevelGpuProgramManager;
    std::vector<DynLib*> mPluginLibs;
    std::vector<Plugin*> mPlugins;
    RenderSystemList mRenderers;
    RenderSystem* mActiveRenderer;
    RenderWindow* mAutoWindow;
    bool mIsInitialised;
};

}

#endif
