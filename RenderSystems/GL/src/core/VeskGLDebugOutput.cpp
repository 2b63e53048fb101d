#include "core/VeskGLDebugOutput.h"

#include "VeskLogManager.h"
#include "VeskStringConverter.h"

namespace Vesk {

// The KHR and ARB enumerants have the same values; the ARB names are used so that
// both paths read the same.

const char* glDebugSourceName(GLenum source)
{
    switch (source)
    {
    case GL_DEBUG_SOURCE_API_ARB: return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM_ARB: return "Window system";
    case GL_DEBUG_SOURCE_SHADER_COMPILER_ARB: return "Shader compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY_ARB: return "Third party";
    case GL_DEBUG_SOURCE_APPLICATION_ARB: return "Application";
    case GL_DEBUG_SOURCE_OTHER_ARB: return "Other";
    default: return "Unknown";
    }
}

const char* glDebugTypeName(GLenum type)
{
    switch (type)
    {
    case GL_DEBUG_TYPE_ERROR_ARB: return "Error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR_ARB: return "Deprecated behaviour";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR_ARB: return "Undefined behaviour";
    case GL_DEBUG_TYPE_PORTABILITY_ARB: return "Portability";
    case GL_DEBUG_TYPE_PERFORMANCE_ARB: return "Performance";
    case GL_DEBUG_TYPE_OTHER_ARB: return "Other";
    case GL_DEBUG_TYPE_MARKER: return "Marker";
    case GL_DEBUG_TYPE_PUSH_GROUP: return "Push group";
    case GL_DEBUG_TYPE_POP_GROUP: return "Pop group";
    default: return "Unknown";
    }
}

const char* glDebugSeverityName(GLenum severity)
{
    switch (severity)
    {
    case GL_DEBUG_SEVERITY_HIGH_ARB: return "High";
    case GL_DEBUG_SEVERITY_MEDIUM_ARB: return "Medium";
    case GL_DEBUG_SEVERITY_LOW_ARB: return "Low";
    case GL_DEBUG_SEVERITY_NOTIFICATION: return "Notification";
    default: return "Unknown";
    }
}

String formatGLDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, const char* message,
                            GLsizei length)
{
    String text = message ? (length < 0 ? String(message) : String(message, static_cast<size_t>(length))) : "";
    // Drivers end some messages with a line break; the log adds its own.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return String("GL debug: source ") + glDebugSourceName(source) + ", type " + glDebugTypeName(type) +
           ", severity " + glDebugSeverityName(severity) + ", id " + StringConverter::toString(id) + ": " + text;
}

namespace {

void GLAPIENTRY logDriverMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                 const GLchar* message, const void*)
{
    LogManager* log = LogManager::getSingletonPtr();
    if (!log)
        return;
    // Errors and high-severity messages are what someone reading the log looks for first.
    const bool critical = type == GL_DEBUG_TYPE_ERROR_ARB || severity == GL_DEBUG_SEVERITY_HIGH_ARB;
    log->logMessage(formatGLDebugMessage(source, type, id, severity, message, length),
                    critical ? LML_CRITICAL : LML_NORMAL);
}

}

String installGLDebugOutput()
{
    if (GLEW_KHR_debug && glDebugMessageCallback)
    {
        // Requires GL_KHR_debug. Debug contexts have the output on; others need it enabled.
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(logDriverMessage, 0);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, 0, GL_TRUE);
        return "GL_KHR_debug";
    }
    if (GLEW_ARB_debug_output && glDebugMessageCallbackARB)
    {
        // Requires GL_ARB_debug_output, which only debug contexts are obliged to honour.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
        glDebugMessageCallbackARB(logDriverMessage, 0);
        glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, 0, GL_TRUE);
        return "GL_ARB_debug_output";
    }
    return String();
}

}
