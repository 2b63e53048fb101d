/*
 * Holds the platform-independent part of GL support: simple access to the options, creation of the
 * first window from them, and the record of what the driver reports. initialiseExtensions() needs
 * a current GL context and fills the set that checkExtension() searches.
 */
#include "platform/VeskGLSupport.h"

#include "platform/VeskGLDisplayModeConfig.h"
#include "core/VeskGLRenderSystem.h"

#include "VeskLogManager.h"
#include "VeskStringUtil.h"

namespace Vesk {

namespace {

String glString(GLenum name)
{
    // glGetString returns null on failure, for instance without a current context, and a String
    // must not be built from null.
    const GLubyte* s = glGetString(name);
    return s ? String(reinterpret_cast<const char*>(s)) : String();
}

/// Text up to the first blank: "2.1.2 NVIDIA 169.12" gives "2.1.2".
String firstWord(const String& text)
{
    // Without a blank, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find(' '));
}

}

// Changes the value alone: an unknown name is ignored and dependent options are not refreshed,
// unlike GLDisplayModeConfig::set.
void GLSupport::setConfigOption(const String& name, const String& value)
{
    ConfigOptionMap::iterator it = mOptions.find(name);
    if (it != mOptions.end())
        it->second.currentValue = value;
}

RenderWindow* GLSupport::createWindowFromOptions(bool autoCreateWindow, GLRenderSystem* renderSystem,
                                                 const String& windowTitle, const char* source)
{
    if (!autoCreateWindow)
        return 0;
    GLDisplayModeConfig::WindowRequest req = GLDisplayModeConfig::windowRequest(mOptions, source);
    renderSystem->setWaitForVerticalBlank(req.vsync);
    // The params belong to the local request, so the pointer is valid only during this call.
    return renderSystem->_createRenderWindow(windowTitle, req.width, req.height, req.fullScreen, &req.params);
}

bool GLSupport::debugOutputRequested() const
{
    ConfigOptionMap::const_iterator it = mOptions.find("Debug Output");
    return it != mOptions.end() && it->second.currentValue == "Yes";
}

bool GLSupport::supportsPBuffers()
{
    return GLEW_ARB_pixel_buffer_object || GLEW_EXT_pixel_buffer_object;
}

GLPBuffer* GLSupport::createPBuffer(PixelComponentType, size_t, size_t)
{
    return 0;
}

bool GLSupport::checkExtension(const String& ext) const
{
    // Matches whole names only, so part of an extension's name is not found.
    return mExtensionList.find(ext) != mExtensionList.end();
}

void GLSupport::initialiseExtensions()
{
    LogManager& log = LogManager::getSingleton();

    String version = glString(GL_VERSION);
    log.logMessage("GL_VERSION = " + version);
    // The version and vendor are replaced on each call, unlike the extension set.
    mVersion = firstWord(version);

    String vendor = glString(GL_VENDOR);
    log.logMessage("GL_VENDOR = " + vendor);
    mVendor = firstWord(vendor);

    log.logMessage("GL_RENDERER = " + glString(GL_RENDERER));

    // Names of an earlier bring-up stay: the set only grows.
    String extensions = glString(GL_EXTENSIONS);
    log.logMessage("GL_EXTENSIONS = " + extensions);
    for (const String& ext : StringUtil::split(extensions))
        mExtensionList.insert(ext);
}

}
