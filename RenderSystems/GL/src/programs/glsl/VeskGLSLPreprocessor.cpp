/*
 * Runs the loop that turns shader text into output, and keeps the macro list and error reporting
 * that it relies on. Parse resets the state of a run, then ParseText pulls tokens from GetToken
 * and appends them to a single output token. Directives go to HandleDirective, which may change
 * macroList and the conditional bits; the loop rereads those bits afterwards to switch output on
 * or off. Line feeds lost with removed text are counted and put back later. An error token ends
 * the run at once.
 */
#include "programs/glsl/VeskGLSLPreprocessorText.h"

#include "VeskLogManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Vesk {

using namespace GLSLPreprocessorText;

// ---- CPreprocessor -----------------------------------------------------------------

CPreprocessor::ErrorHandlerFunc CPreprocessor::ErrorHandler = CPreprocessor::DefaultError;

CPreprocessor::CPreprocessor()
    : source(0), sourceEnd(0), line(1), atLineStart(true), enableOutput(1), macroList(0), errorData(0),
      elseSeen(0), branchTaken(0), directives(true), ownsMacros(true), outerMacros(0), nesting(0),
      argumentDepth(0),
      budget(&ownBudget)
{
    ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
}

CPreprocessor::CPreprocessor(const Token& text, int lineNumber)
    : source(text.text), sourceEnd(text.text + text.length), line(lineNumber), atLineStart(true), enableOutput(1),
      macroList(0), errorData(0), elseSeen(0), branchTaken(0), directives(true), ownsMacros(true), outerMacros(0),
      nesting(0), argumentDepth(0), budget(&ownBudget)
{
    ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
}

// The nesting depth is copied, so a child's own changes to it end with the child, while the budget
// is shared by pointer, so what a child spends counts against the whole run.
CPreprocessor::CPreprocessor(const Token& text, int lineNumber, CPreprocessor& parent)
    : source(text.text), sourceEnd(text.text + text.length), line(lineNumber), atLineStart(false), enableOutput(1),
      macroList(parent.macroList), errorData(parent.errorData), elseSeen(0), branchTaken(0), directives(false),
      ownsMacros(false), outerMacros(parent.GlobalMacros()), nesting(parent.nesting), argumentDepth(0),
      budget(parent.budget)
{
    ownBudget.bytesLeft = 0;
}

CPreprocessor::~CPreprocessor()
{
    // A private preprocessor points at its parent's list; deleting it here would free macros that
    // are still in use.
    if (ownsMacros)
        delete macroList;
}

void CPreprocessor::Define(const char* macroName, size_t macroNameLength, const char* macroValue,
                           size_t macroValueLength)
{
    Macro* m = new Macro(Token(Token::TK_KEYWORD, macroName, macroNameLength));
    m->value = Token(Token::TK_TEXT, macroValue, macroValueLength);
    m->next = macroList;
    macroList = m;
}

void CPreprocessor::Define(const char* macroName, size_t macroNameLength, long macroValue)
{
    Macro* m = new Macro(Token(Token::TK_KEYWORD, macroName, macroNameLength));
    m->value.SetValue(macroValue);
    m->next = macroList;
    macroList = m;
}

bool CPreprocessor::Undef(const char* macroName, size_t macroNameLength)
{
    for (Macro** link = &macroList; *link; link = &(*link)->next)
    {
        if ((*link)->name.Is(macroName, macroNameLength))
        {
            Macro* m = *link;
            *link = m->next;
            // ~Macro deletes everything behind it, so the link is cut first; otherwise removing
            // one macro would free all the older ones.
            m->next = 0;
            delete m;
            return true;
        }
    }
    return false;
}

void CPreprocessor::DefaultError(void*, int errLine, const char* error, const char* token, size_t tokenLength)
{
    char buffer[1000];
    if (token)
        std::snprintf(buffer, sizeof buffer, "line %d: %s: `%.*s'\n", errLine, error, int(tokenLength), token);
    else
        std::snprintf(buffer, sizeof buffer, "line %d: %s\n", errLine, error);
    if (LogManager* log = LogManager::getSingletonPtr())
        log->logMessage(buffer);
    else
        std::fputs(buffer, stderr);
}

void CPreprocessor::Error(int errLine, const char* error, const Token* token)
{
    if (!ErrorHandler)
        return;
    if (token && token->text)
        ErrorHandler(errorData, errLine, error, token->text, token->length);
    else
        ErrorHandler(errorData, errLine, error, 0, 0);
}

Token CPreprocessor::ErrorToken(int errLine, const char* error, const Token* token)
{
    Error(errLine, error, token);
    return Token(Token::TK_ERROR);
}

// ---- the main loop ------------------------------------------------------------------

bool CPreprocessor::OutputEnabled() const
{
    // If every bit below the sentinel is 1, adding 1 carries past them all and leaves no common
    // bit: 0b111 & 0b1000 is 0, so output is on. A cleared bit stops the carry: 0b110 & 0b111 is
    // 0b110, so output is off.
    return (enableOutput & (enableOutput + 1)) == 0;
}

bool CPreprocessor::LevelParentEnabled() const
{
    uint32_t parent = enableOutput >> 1;
    return (parent & (parent + 1)) == 0;
}

const char* CPreprocessor::Parse(const char* text, size_t length, size_t& outLength)
{
    outLength = 0;
    if (!text || length == 0)
        return 0;
    Token out = Parse(Token(Token::TK_TEXT, text, length));
    if (out.kind == Token::TK_ERROR || out.length == 0)
        return 0;
    outLength = out.length;
    if (!out.allocated && inside(out.text, text, text + length))
        return out.text;
    return out.Release();
}

Token CPreprocessor::Parse(const Token& text)
{
    // Only a preprocessor with its own budget starts afresh, which makes MAX_EXPANSION_BYTES a
    // limit per run and not per object.
    if (budget == &ownBudget)
    {
        ownBudget.bytesLeft = MAX_EXPANSION_BYTES;
        nesting = 0;
        argumentDepth = 0;
    }
    // Set here and not in ParseText, because ParseText also runs over #if conditions in private
    // preprocessors, where directives must stay off.
    atLineStart = true;
    directives = true;
    // The driver reads a shader's text up to its first NUL: whatever follows one would
    // be dropped without a word, so a NUL anywhere is an error on its line.
    if (const char* nul = text.text ? static_cast<const char*>(std::memchr(text.text, 0, text.length)) : 0)
        return ErrorToken(1 + int(std::count(text.text, nul, '\n')), "Null character in source");
    return ParseText(text, 1);
}

Token CPreprocessor::ParseText(const Token& text, int firstLine)
{
    source = text.text;
    sourceEnd = text.text + text.length;
    line = firstLine;
    enableOutput = 1;
    elseSeen = 0;
    branchTaken = 0;

    Token output(Token::TK_TEXT);
    bool outputEnabled = true;
    int offLine = 0;
    int pendingContinuations = 0;

    for (;;)
    {
        int tokenLine = line;
        // Disabled branches are only scanned: their macros are not expanded.
        Token t = GetToken(outputEnabled);
    dispatch:
        switch (t.kind)
        {
        case Token::TK_EOS:
            if (enableOutput != 1)
                return ErrorToken(line, "Unclosed #if at end of source");
            // A continuation on the last line still ends a line.
            if (outputEnabled)
                output.AppendNL(pendingContinuations);
            // The output may borrow only the text it was made from; anything else (a
            // value given to Define, a run of line feeds, an argument) is copied.
            if (!output.allocated && output.text && !inside(output.text, text.text, text.text + text.length) &&
                !inside(output.text, kNewlines, kNewlines + kNewlinesLength))
                output.Own();
            return output;
        case Token::TK_ERROR:
            return t;
        case Token::TK_COMMENT:
            if (outputEnabled)
            {
                // A comment still separates the tokens around it, so a blank takes its place; one
                // that spans three lines also gives back its two line feeds.
                output.Append(" ", 1);
                output.AppendNL(t.CountNL());
            }
            break;
        case Token::TK_LINECOMMENT:
            break;
        case Token::TK_LINECONT:
            // The line feed is held back until the joined line ends: "a \" followed by "b" comes
            // out as "a b" and then two line feeds.
            ++pendingContinuations;
            break;
        case Token::TK_NEWLINE:
            if (pendingContinuations > 0)
            {
                if (outputEnabled)
                    output.AppendNL(pendingContinuations);
                pendingContinuations = 0;
            }
            if (outputEnabled)
                output.Append(t);
            break;
        case Token::TK_DIRECTIVE:
        {
            // A continuation just before (which makes this line a directive) ended a line
            // of its own.
            if (outputEnabled)
                output.AppendNL(pendingContinuations);
            pendingContinuations = 0;
            Token next = HandleDirective(t, tokenLine);
            if (next.kind == Token::TK_ERROR)
                return next;
            bool enabled = OutputEnabled();
            if (enabled != outputEnabled)
            {
                outputEnabled = enabled;
                if (enabled)
                    output.AppendNL(tokenLine - offLine);
                else
                    offLine = tokenLine;
            }
            if (outputEnabled)
                output.AppendNL(line - tokenLine - next.CountNL());
            // This token has already been read, so it goes through the switch without another
            // GetToken; an end of text thus still gets the check for an unclosed #if.
            t = std::move(next);
            goto dispatch;
        }
        default:
            if (outputEnabled)
                output.Append(std::move(t));
            break;
        }
    }
}

}
