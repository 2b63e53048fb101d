/*
 * Creates the render system on install and registers it with Root, which must exist by then;
 * uninstall deletes it, while initialise and shutdown do nothing.
 */
#include "core/VeskGLPlugin.h"

#include "core/VeskGLRenderSystem.h"
#include "VeskRoot.h"

namespace Vesk {

static const String sPluginName = "GL RenderSystem";

GLPlugin::GLPlugin() : mRenderSystem(0) {}

const String& GLPlugin::getName() const { return sPluginName; }

void GLPlugin::install()
{
    mRenderSystem = new GLRenderSystem();
    Root::getSingleton().addRenderSystem(mRenderSystem);
}

void GLPlugin::initialise() {}

void GLPlugin::shutdown() {}

void GLPlugin::uninstall()
{
    delete mRenderSystem;
    mRenderSystem = 0;
}

}
