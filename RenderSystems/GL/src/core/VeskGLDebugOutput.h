#ifndef VESK_GL_DEBUG_OUTPUT_H
#define VESK_GL_DEBUG_OUTPUT_H

#include "core/VeskGLPrerequisites.h"

namespace Vesk {

/// The names a debug message's source, type and severity are logged with.
const char* glDebugSourceName(GLenum source);
const char* glDebugTypeName(GLenum type);
const char* glDebugSeverityName(GLenum severity);

/** The log line of one driver message: "GL debug: source API, type Error, severity High,
    id 1280: " and the driver's text (`length` < 0: the text ends with a null). */
String formatGLDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, const char* message,
                            GLsizei length);

/** Routes the current context's driver messages into the engine log, synchronously, so
    that each message is written while the call that caused it is still running.
    Requires GL_KHR_debug (GL 4.3) or GL_ARB_debug_output; returns the extension used,
    or an empty text when the driver has neither. */
String installGLDebugOutput();

}

#endif
