#ifndef VESK_GLSL_PREPROCESSOR_TEXT_H
#define VESK_GLSL_PREPROCESSOR_TEXT_H

// What the preprocessor's files share: character classes, the run of line feeds that
// short runs are views of, and the guard that counts nesting. Internal to the preprocessor.

#include "programs/glsl/VeskGLSLPreprocessor.h"

namespace Vesk {
namespace GLSLPreprocessorText {

// Character classes of the C locale, on bytes (the C library's take int and misbehave
// on negative chars).
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isXDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isIdent(char c) { return isAlpha(c) || isDigit(c) || c == '_'; }

// Runs of line feeds are views of this, so short runs need no buffer. One array for the
// whole program: the main loop tells such views from borrowed source by their address.
inline constexpr char kNewlines[] = "\n\n\n\n\n\n\n\n";
const int kNewlinesLength = 8;

inline bool inside(const char* p, const char* begin, const char* end) { return p >= begin && p < end; }

typedef CPreprocessor::Token Token;

/// Counts one level of nesting for as long as it lives.
struct NestingGuard
{
    int& depth;
    explicit NestingGuard(int& d) : depth(d) { ++depth; }
    ~NestingGuard() { --depth; }
};

}
}

#endif
