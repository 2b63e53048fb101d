/*
 * Includes GLEW, which must precede system GL headers, and forward-declares classes that headers
 * use by pointer.
 */
#ifndef VESK_GL_PREREQUISITES_H
#define VESK_GL_PREREQUISITES_H

#include "VeskPrerequisites.h"

#include <GL/glew.h>
#if defined(_WIN32)
#   include <GL/wglew.h>
#else
#   include <GL/glxew.h>
#endif

namespace Vesk {

class GLContext;
class GLPBuffer;
class GLRenderSystem;
class GLRTTManager;
class GLSupport;

}

#endif
