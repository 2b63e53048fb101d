#ifndef VESK_GL_ERRORS_H
#define VESK_GL_ERRORS_H

#include "core/VeskGLPrerequisites.h"

namespace Vesk {

// GL keeps one flag per error code, set by the first call that fails that way and
// cleared when glGetError reports it; nothing says which call set it. So a caller that
// wants the errors of one call empties the queue before it and reads it after it, and
// whoever reads errors takes them all, or the next reader gets errors that are not its
// own. Every reading of GL's errors in the plug-in goes through here.

/// gluErrorString's text for an error code; empty for a code it does not know.
String glErrorText(GLenum code);

/// What one drain took from GL's error queue, in the order GL reported it.
class GLErrorList
{
public:
    bool any() const { return mCount != 0; }
    bool contains(GLenum code) const;
    /// The errors' texts (glErrorText), joined without a separator.
    String describe() const;

private:
    friend GLErrorList takeGLErrors();
    /// More than GL has error codes, each with one flag: a driver without a current
    /// context may answer an error on every call, and a drain must end.
    static constexpr unsigned kMaxErrors = 16;
    GLenum mCodes[kMaxErrors];
    unsigned mCount = 0;
};

/// Empties GL's error queue and returns what it held: the building block of the rest.
GLErrorList takeGLErrors();

/** Drops whatever GL has pending: before a call whose own errors are read next, and
    after a probe whose refusals are expected. True when there was an error, which is the
    answer of a probe that asks "did the call just made fail". */
bool discardGLErrors();

/** Takes GL's pending errors; when there were any, "GL Error : <errors> in <section>"
    is logged. */
void logGLErrors(const String& section);

/** Takes GL's pending errors; when there were any, their message (as logGLErrors has it)
    is logged and raised as RenderingAPIException from `where`: the log keeps the driver's
    account even when a caller catches the exception and goes on. */
void raiseGLErrors(const String& section, const String& where);

/// The debug check's drain: logGLErrors with "<function>, line <line>" as the section.
void checkGLErrorsAt(const char* function, int line);

}

/** After GL calls whose failure would otherwise go unseen until something else breaks
    (bring-up, creating buffers and textures), in debug builds only: logs what GL raised,
    naming the function and line. It logs rather than raises, so that a debug build fails
    the way a release build does (the texts callers and tests see stay the same), only
    with the driver's reason in the log. Not on the per-draw path; nothing in release. */
#ifndef NDEBUG
#   define VESK_GL_CHECK() ::Vesk::checkGLErrorsAt(__func__, __LINE__)
#else
#   define VESK_GL_CHECK() static_cast<void>(0)
#endif

#endif
