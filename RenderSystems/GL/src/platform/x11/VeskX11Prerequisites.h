#ifndef VESK_X11_PREREQUISITES_H
#define VESK_X11_PREREQUISITES_H

// What every file of the X11 platform needs: GL, then GLX's entry points and
// extension flags through GLEW (glxew must follow glew), then Xlib.
#include "core/VeskGLPrerequisites.h"

#include <GL/glxew.h>
#include <X11/Xlib.h>

#endif
