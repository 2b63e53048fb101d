/*
 * Cuts shader text into tokens that are views of the source, without copying. GetToken takes one
 * character, picks the kind of token from it and at most one character of lookahead, and lets one
 * lexing step move source to the token's end. The steps share source, line and atLineStart with
 * the preprocessor, so each has to leave all three right for the next call. Each call consumes at
 * least one character until the end, after which TK_EOS is returned every time.
 */
#include "programs/glsl/VeskGLSLPreprocessorText.h"

namespace Vesk {

using namespace GLSLPreprocessorText;

// ---- lexer --------------------------------------------------------------------------

namespace {

// One step per kind of token. Each is entered with the source just past the token's c
// character (at begin), moves it past the token and returns the token as a view of it.

Token lexNewline(CPreprocessor& cpp, const char* begin, char c)
{
    // GetToken passes '\r' here only when '\n' follows, so the step stays inside the text and the
    // pair counts as one line.
    if (c == '\r')
        ++cpp.source;
    ++cpp.line;
    cpp.atLineStart = true;
    return Token(Token::TK_NEWLINE, begin, size_t(cpp.source - begin));
}

// Leaves atLineStart alone, so that an indented "  #if" is still a directive.
Token lexBlanks(CPreprocessor& cpp, const char* begin)
{
    // A lone CR is a blank; the run stops before any line end.
    const char*& source = cpp.source;
    while (source < cpp.sourceEnd && *source != '\r' && *source != '\n' && isSpace(*source))
        ++source;
    return Token(Token::TK_WHITESPACE, begin, size_t(source - begin));
}

// Takes whole digits only: "1.5" becomes 1, '.' and 5, whose views adjoin in the source.
Token lexNumber(CPreprocessor& cpp, const char* begin, char c)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    if (c == '0' && source < cpp.sourceEnd && *source == 'x')
    {
        ++source;
        while (source < cpp.sourceEnd && isXDigit(*source))
            ++source;
    }
    else
        while (source < cpp.sourceEnd && isDigit(*source))
            ++source;
    return Token(Token::TK_NUMBER, begin, size_t(source - begin));
}

// The first character was checked by GetToken to be a letter or '_', so digits may follow freely.
// Language words and macro names get the same kind; ExpandMacro tells them apart by lookup.
Token lexIdentifier(CPreprocessor& cpp, const char* begin)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    while (source < cpp.sourceEnd && isIdent(*source))
        ++source;
    return Token(Token::TK_KEYWORD, begin, size_t(source - begin));
}

// Ends at the same quote character that opened it, or at the end of the source if none follows.
Token lexQuoted(CPreprocessor& cpp, const char* begin, char c)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    while (source < cpp.sourceEnd)
    {
        char d = *source++;
        if (d == c)
            break;
        // The character after a backslash is taken without the quote test, so \" does not close
        // the string, while an escaped line feed is still counted below.
        if (d == '\\' && source < cpp.sourceEnd)
            d = *source++;
        if (d == '\n')
            ++cpp.line;
    }
    return Token(Token::TK_STRING, begin, size_t(source - begin));
}

Token lexDirective(CPreprocessor& cpp, const char* begin)
{
    // The blanks after '#' stay on its line (a '#' alone is a null directive), and the
    // directive word is an identifier, so that "#if(X)" is an #if.
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    // The blanks become part of the token: "#  define" is one view, and whoever wants the word has
    // to step over '#' and the blanks.
    while (source < cpp.sourceEnd && isSpace(*source) && *source != '\n' && *source != '\r')
        ++source;
    while (source < cpp.sourceEnd && isIdent(*source))
        ++source;
    return Token(Token::TK_DIRECTIVE, begin, size_t(source - begin));
}

// Stops before the line end, so that lexNewline counts the line and sets atLineStart again.
Token lexLineComment(CPreprocessor& cpp, const char* begin)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    while (source < cpp.sourceEnd && *source != '\r' && *source != '\n')
        ++source;
    return Token(Token::TK_LINECOMMENT, begin, size_t(source - begin));
}

Token lexBlockComment(CPreprocessor& cpp, const char* begin)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    ++source;
    for (;;)
    {
        if (source >= cpp.sourceEnd)
            break;
        char d = *source++;
        if (d == '\n')
            ++cpp.line;
        else if (d == '*' && source < cpp.sourceEnd && *source == '/')
        {
            ++source;
            break;
        }
    }
    return Token(Token::TK_COMMENT, begin, size_t(source - begin));
}

Token lexContinuation(CPreprocessor& cpp, const char* begin)
{
    const char*& source = cpp.source;
    // GetToken saw '\r' or '\n' at source, so reading it needs no bounds check; a CR LF pair is
    // swallowed whole.
    if (*source == '\r' && source + 1 < cpp.sourceEnd && source[1] == '\n')
        ++source;
    ++source;
    ++cpp.line;
    cpp.atLineStart = true;
    return Token(Token::TK_LINECONT, begin, size_t(source - begin));
}

// Joins two characters just for <=, >=, <<, >>, ==, !=, &&, || and ^^. Others stay single, so "+="
// arrives as '+' and '='.
Token lexPunctuation(CPreprocessor& cpp, const char* begin, char c)
{
    const char*& source = cpp.source;
    cpp.atLineStart = false;
    if (source < cpp.sourceEnd)
    {
        char d = *source;
        if (((c == '>' || c == '<') && (d == '=' || d == c)) || ((c == '!' || c == '=') && d == '=') ||
            ((c == '&' || c == '|' || c == '^') && d == c))
            ++source;
    }
    return Token(Token::TK_PUNCTUATION, begin, size_t(source - begin));
}

}

Token CPreprocessor::GetToken(bool expand)
{
    if (source >= sourceEnd)
        return Token(Token::TK_EOS);

    const char* begin = source;
    char c = *source++;

    // Has to come before the isSpace test, which accepts line ends too. A '\r' without '\n' falls
    // through to the blanks.
    if (c == '\n' || (c == '\r' && source < sourceEnd && *source == '\n'))
        return lexNewline(*this, begin, c);
    if (isSpace(c))
        return lexBlanks(*this, begin);
    if (isDigit(c))
        return lexNumber(*this, begin, c);
    if (isAlpha(c) || c == '_')
    {
        // With expand set, the result may be replacement text or an error instead of the name, and
        // source may have moved past an argument list.
        Token keyword = lexIdentifier(*this, begin);
        return expand ? ExpandMacro(keyword) : keyword;
    }
    if (c == '"' || c == '\'')
        return lexQuoted(*this, begin, c);
    // A '#' later in a line, or with directives switched off, is plain punctuation.
    if (c == '#' && atLineStart && directives)
        return lexDirective(*this, begin);
    if (c == '/' && source < sourceEnd && *source == '/')
        return lexLineComment(*this, begin);
    if (c == '/' && source < sourceEnd && *source == '*')
        return lexBlockComment(*this, begin);
    if (c == '\\' && source < sourceEnd && (*source == '\n' || *source == '\r'))
        return lexContinuation(*this, begin);
    return lexPunctuation(*this, begin, c);
}

}
