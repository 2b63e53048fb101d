/*
 * Drains GL's error flags into a fixed-size list and builds logging, raising and probing on that
 * one drain. Reading an error clears it in GL, so the message is made once from the list and
 * handed on, never read again.
 */
#include "core/VeskGLErrors.h"

#include "VeskException.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"

#include <GL/glu.h>

#include <algorithm>

namespace Vesk {

String glErrorText(GLenum code)
{
    const GLubyte* text = gluErrorString(code);
    return text ? String(reinterpret_cast<const char*>(text)) : String();
}

// Searches only the first mCount entries; the rest of the array is uninitialised.
bool GLErrorList::contains(GLenum code) const { return std::find(mCodes, mCodes + mCount, code) != mCodes + mCount; }

String GLErrorList::describe() const
{
    String text;
    for (unsigned i = 0; i < mCount; ++i)
        text += glErrorText(mCodes[i]);
    return text;
}

GLErrorList takeGLErrors()
{
    GLErrorList errors;
    // The room check comes before glGetError, so a full list stops the loop without taking, and
    // losing, a further error.
    for (GLenum code; errors.mCount < GLErrorList::kMaxErrors && (code = glGetError()) != GL_NO_ERROR;)
        errors.mCodes[errors.mCount++] = code;
    return errors;
}

bool discardGLErrors() { return takeGLErrors().any(); }

namespace {

/// The message of errors GL raised, logged; empty when there were none.
String logTakenGLErrors(const String& section)
{
    const GLErrorList errors = takeGLErrors();
    if (!errors.any())
        return String();
    const String message = "GL Error : " + errors.describe() + " in " + section;
    LogManager::getSingleton().logMessage(message, LML_NORMAL);
    return message;
}

}

void logGLErrors(const String& section) { logTakenGLErrors(section); }

void raiseGLErrors(const String& section, const String& where)
{
    const String message = logTakenGLErrors(section);
    // The message has a fixed prefix, so it is empty only when GL reported nothing, even if an
    // error code has no text.
    if (!message.empty())
        VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, message, where);
}

void checkGLErrorsAt(const char* function, int line)
{
    logGLErrors(String(function) + ", line " + StringConverter::toString(line));
}

}
