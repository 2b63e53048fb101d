/*
 * Binds the platform-neutral half of windowing support to the shared display mode rules. The mode
 * list kept by buildConfig is what later option changes and refreshes work on, so buildConfig
 * comes before them.
 */
#include "platform/VeskGLWindowingSupport.h"

#include "VeskLogManager.h"
#include "VeskStringUtil.h"

namespace Vesk {

GLWindowingSupport::GLWindowingSupport(const char* source, const char* subsystem)
    : mSource(source), mSubsystem(subsystem), mInitialWindow(0), mHasMultisample(false), mHasHardwareGamma(false)
{
}

void GLWindowingSupport::start()
{
    LogManager::getSingleton().logMessage(String("*** Starting ") + mSubsystem + " Subsystem ***");
}

void GLWindowingSupport::stop()
{
    LogManager::getSingleton().logMessage(String("*** Stopping ") + mSubsystem + " Subsystem ***");
    // Only the pointer is dropped, the window is not deleted here; the next one createNewWindow
    // makes is then remembered as the first.
    mInitialWindow = 0;
}

void GLWindowingSupport::buildConfig(const DisplayModeList& offered)
{
    mDisplayModes = GLDisplayModeConfig::acceptModes(offered);
    // The sample counts are passed as they stand, so a platform fills mFSAALevels before calling
    // buildConfig.
    GLDisplayModeConfig::build(mOptions, mDisplayModes, mFSAALevels, mSource);
}

void GLWindowingSupport::refreshConfig() { GLDisplayModeConfig::refresh(mOptions, mDisplayModes, mSource); }

void GLWindowingSupport::setConfigOption(const String& name, const String& value)
{
    GLDisplayModeConfig::set(mOptions, mDisplayModes, name, value, mSource);
}

String GLWindowingSupport::validateConfig() { return StringUtil::BLANK; }

RenderWindow* GLWindowingSupport::createWindow(bool autoCreateWindow, GLRenderSystem* renderSystem,
                                               const String& windowTitle)
{
    return createWindowFromOptions(autoCreateWindow, renderSystem, windowTitle, mSource);
}

}
