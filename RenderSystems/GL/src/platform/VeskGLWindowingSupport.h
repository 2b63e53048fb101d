#ifndef VESK_GL_WINDOWING_SUPPORT_H
#define VESK_GL_WINDOWING_SUPPORT_H

#include "platform/VeskGLDisplayModeConfig.h"
#include "platform/VeskGLSupport.h"

namespace Vesk {

/** The support base of a platform with display modes and multisampled windows:
    the options follow the shared rules of GLDisplayModeConfig, so everything but
    finding the modes and sample counts is the same on every platform. */
class GLWindowingSupport : public GLSupport
{
public:
    void setConfigOption(const String& name, const String& value) override;
    String validateConfig() override;
    RenderWindow* createWindow(bool autoCreateWindow, GLRenderSystem* renderSystem,
                               const String& windowTitle) override;

    /// Logs the start of the platform's subsystem.
    void start() override;
    /// Logs its end and forgets the first window.
    void stop() override;

    /// Rebuilds the options that follow the chosen video mode.
    void refreshConfig();

    const DisplayModeList& getDisplayModes() const { return mDisplayModes; }
    const std::vector<int>& getFSAALevels() const { return mFSAALevels; }
    bool hasMultisample() const { return mHasMultisample; }
    bool hasHardwareGamma() const { return mHasHardwareGamma; }

protected:
    /// `source` is the platform's class as it appears in error sources, `subsystem`
    /// the name the start and stop lines give the platform.
    GLWindowingSupport(const char* source, const char* subsystem);

    /// Keeps the usable modes of those the platform offers and builds the options on them.
    void buildConfig(const DisplayModeList& offered);

    /// Creates the platform's new window, deleting it when that fails; the first
    /// window made is remembered until stop.
    template <typename Window>
    Window* createNewWindow(Window* window, const String& name, unsigned int width, unsigned int height,
                            bool fullScreen, const NameValuePairList* miscParams)
    {
        try
        {
            window->create(name, width, height, fullScreen, miscParams);
        }
        catch (...)
        {
            delete window;
            throw;
        }
        if (!mInitialWindow)
            mInitialWindow = window;
        return window;
    }

    const char* const mSource;
    const char* const mSubsystem;
    RenderWindow* mInitialWindow;
    DisplayModeList mDisplayModes;
    std::vector<int> mFSAALevels;
    bool mHasMultisample;
    bool mHasHardwareGamma;
};

}

#endif
