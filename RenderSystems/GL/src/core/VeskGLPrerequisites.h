#ifndef VESK_GL_PREREQUISITES_H
#define VESK_GL_PREREQUISITES_H

#include "VeskPrerequisites.h"

// The window-system half of GL (GLX, WGL) belongs to the platform folders, which
// include it themselves; nothing here may depend on which one is built.
#include <GL/glew.h>

namespace Vesk {

class GLContext;
class GLPBuffer;
class GLRenderSystem;
class GLRTTManager;
class GLStateCache;
class GLSupport;

}

#endif
