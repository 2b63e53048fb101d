#ifndef VESK_RENDER_SYSTEM_H
#define VESK_RENDER_SYSTEM_H

#include "VeskColourValue.h"
#include "VeskCommon.h"
#include "VeskConfigOptionMap.h"
#include "VeskMemoryAllocator.h"
#include "VeskRenderSystemCapabilities.h"

#include <list>

namespace Vesk {

/** The engine's abstract renderer. The host keeps the render targets, the
    capabilities and the frame bookkeeping; a render-system plug-in implements
    the device-specific operations. */
class _VeskExport RenderSystem : public AllocatedObject
{
public:
    typedef std::map<String, RenderTarget*> RenderTargetMap;
    typedef std::list<HardwareOcclusionQuery*> HardwareOcclusionQueryList;

    /// Told of render-system events ("DeviceLost", ...).
    class _VeskExport Listener
    {
    public:
        virtual ~Listener() {}
        virtual void eventOccurred(const String& eventName, const NameValuePairList* parameters) = 0;
    };

    RenderSystem();
    virtual ~RenderSystem();

    virtual const String& getName() const = 0;
    virtual ConfigOptionMap& getConfigOptions() = 0;
    virtual void setConfigOption(const String& name, const String& value) = 0;
    /// A new occlusion query, kept in the list of queries until destroyed.
    virtual HardwareOcclusionQuery* createHardwareOcclusionQuery() = 0;
    /// Deletes a query made by createHardwareOcclusionQuery; unknown pointers are ignored.
    virtual void destroyHardwareOcclusionQuery(HardwareOcclusionQuery* hq);
    /// Empty when the configuration is usable, else the reason.
    virtual String validateConfigOptions() = 0;

    /// Starts the render system; returns the automatically created window or null.
    virtual RenderWindow* _initialise(bool autoCreateWindow, const String& windowTitle = "VESK Render Window");
    virtual RenderSystemCapabilities* createRenderSystemCapabilities() const = 0;
    /// Uses capabilities given by the application instead of the detected ones; call before the first window.
    virtual void useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities);
    virtual void reinitialise() = 0;
    /// Destroys every render target and forgets the detected capabilities.
    virtual void shutdown();

    virtual RenderWindow* _createRenderWindow(const String& name, unsigned int width, unsigned int height,
                                              bool fullScreen, const NameValuePairList* miscParams = 0) = 0;
    /// Checks the descriptions (names unique, at most one full-screen request per window set);
    /// the implementation then creates the windows.
    virtual bool _createRenderWindows(const RenderWindowDescriptionList& renderWindowDescriptions,
                                      RenderWindowList& createdWindows);
    virtual MultiRenderTarget* createMultiRenderTarget(const String& name) = 0;

    virtual void destroyRenderWindow(const String& name);
    virtual void destroyRenderTexture(const String& name);
    virtual void destroyRenderTarget(const String& name);
    virtual void attachRenderTarget(RenderTarget& target);
    virtual RenderTarget* getRenderTarget(const String& name);
    /// Removes the target from the map without deleting it; null when there is none of that name.
    virtual RenderTarget* detachRenderTarget(const String& name);
    const RenderTargetMap& getRenderTargets() const { return mRenderTargets; }

    /// Error text of a device error number.
    virtual String getErrorDescription(long errorNumber) const = 0;

    virtual void _beginFrame() = 0;
    virtual void _endFrame() = 0;
    virtual void _setViewport(Viewport* vp) = 0;
    virtual Viewport* _getViewport() { return mActiveViewport; }
    /// Forgets the viewport if it is the active one.
    void _notifyViewportDestroyed(Viewport* vp)
    {
        if (mActiveViewport == vp)
            mActiveViewport = 0;
    }
    virtual void setScissorTest(bool enabled, size_t left = 0, size_t top = 0, size_t right = 800,
                                size_t bottom = 600) = 0;
    virtual void clearFrameBuffer(unsigned int buffers, const ColourValue& colour = ColourValue::Black,
                                  Real depth = 1.0f, unsigned short stencil = 0) = 0;

    const DriverVersion& getDriverVersion() const { return mDriverVersion; }
    /// The capabilities in use (detected or custom); null before the first window.
    const RenderSystemCapabilities* getCapabilities() const { return mCurrentCapabilities; }
    /// What the device reported, whatever is in use.
    const RenderSystemCapabilities* getRealCapabilities() const { return mRealCapabilities; }

    /// Updates every auto-updated active target.
    virtual void _updateAllRenderTargets(bool swapBuffers = true);
    virtual void _swapAllRenderTargetBuffers(bool waitForVsync = true);

    void setWaitForVerticalBlank(bool enabled) { mVSync = enabled; }
    bool getWaitForVerticalBlank() const { return mVSync; }

    virtual void _setRenderTarget(RenderTarget* target) = 0;

    virtual void addListener(Listener* l);
    virtual void removeListener(Listener* l);

    virtual void preExtraThreadsStarted() = 0;
    virtual void postExtraThreadsStarted() = 0;
    virtual void registerThread() = 0;
    virtual void unregisterThread() = 0;
    virtual unsigned int getDisplayMonitorCount() const = 0;

    virtual void initialiseFromRenderSystemCapabilities(RenderSystemCapabilities* caps,
                                                        RenderTarget* primary) = 0;

protected:
    virtual void fireEvent(const String& name, const NameValuePairList* params = 0);

    RenderTargetMap mRenderTargets;
    RenderTarget* mActiveRenderTarget;
    Viewport* mActiveViewport;
    TextureManager* mTextureManager;
    RenderSystemCapabilities* mRealCapabilities;
    RenderSystemCapabilities* mCurrentCapabilities;
    bool mUseCustomCapabilities;
    DriverVersion mDriverVersion;
    bool mVSync;
    std::vector<Listener*> mEventListeners;
    HardwareOcclusionQueryList mHwOcclusionQueries;
};

}

#endif
