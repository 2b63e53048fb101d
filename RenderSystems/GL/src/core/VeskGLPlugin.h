/*
 * Declares the plug-in that creates and owns the GL render system.
 */
#ifndef VESK_GL_PLUGIN_H
#define VESK_GL_PLUGIN_H

#include "core/VeskGLPrerequisites.h"
#include "VeskPlugin.h"

namespace Vesk {

/// Installs the GL render system with the host.
class GLPlugin : public Plugin
{
public:
    GLPlugin();
    const String& getName() const override;
    void install() override;
    void initialise() override;
    void shutdown() override;
    void uninstall() override;

private:
    // Owned; null before install() and again after uninstall().
    GLRenderSystem* mRenderSystem;
};

}

#endif
