#ifndef VESK_GL_SUPPORT_H
#define VESK_GL_SUPPORT_H

#include "VeskConfigOptionMap.h"
#include "core/VeskGLPrerequisites.h"
#include "VeskMemoryAllocator.h"
#include "VeskPixelFormat.h"

namespace Vesk {

/** The platform layer of the GL render system: configuration options, windows,
    PBuffers, entry-point lookup, and what the driver says about itself. */
class GLSupport : public AllocatedObject
{
public:
    GLSupport() {}
    virtual ~GLSupport() {}

    /// Builds the configuration options.
    virtual void addConfig() = 0;
    /// Sets the current value of an existing option; unknown names are ignored.
    virtual void setConfigOption(const String& name, const String& value);
    /// Empty when the options are usable.
    virtual String validateConfig() = 0;
    virtual ConfigOptionMap& getConfigOptions() { return mOptions; }
    /// The option "Debug Output": contexts made from now on ask for debug contexts.
    bool debugOutputRequested() const;

    /// Creates the first window from the options when asked (through the render system).
    virtual RenderWindow* createWindow(bool autoCreateWindow, GLRenderSystem* renderSystem,
                                       const String& windowTitle) = 0;
    virtual RenderWindow* newWindow(const String& name, unsigned int width, unsigned int height,
                                    bool fullScreen, const NameValuePairList* miscParams = 0) = 0;

    virtual bool supportsPBuffers();
    /// Null when the platform has no PBuffers.
    virtual GLPBuffer* createPBuffer(PixelComponentType format, size_t width, size_t height);

    virtual void start() = 0;
    virtual void stop() = 0;

    /// Exact, case-sensitive test against the names the driver reported.
    virtual bool checkExtension(const String& ext) const;
    /// The platform's entry-point lookup; null when there is no such entry point.
    virtual void* getProcAddress(const String& procname) = 0;
    /// Reads version, vendor, renderer and extensions of the current context and logs them.
    virtual void initialiseExtensions();
    virtual unsigned int getDisplayMonitorCount() const { return 1; }

    const String& getGLVersion() const { return mVersion; }
    const String& getGLVendor() const { return mVendor; }
    const std::set<String>& getExtensionList() const { return mExtensionList; }

protected:
    /// The first window from the options (what createWindow does on every platform).
    RenderWindow* createWindowFromOptions(bool autoCreateWindow, GLRenderSystem* renderSystem,
                                          const String& windowTitle, const char* source);

    ConfigOptionMap mOptions;
    std::set<String> mExtensionList;
    String mVersion;
    String mVendor;
};

/// The platform's support object; each platform defines this once.
GLSupport* createGLSupport();

}

#endif
